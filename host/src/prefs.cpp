// The preferences file of the host program.
#include "host_prefs.h"

#include <cstdlib>
#include <cerrno>
#include <filesystem>
#include <vector>


#include "files.h"
#include "host.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// What the file holds as far as this run knows; when `replace` is set the file is written at
// exit even if nothing changed (its content was broken). When `backUp` is set the file holds
// more than this run understood, so it is kept beside before anything replaces it.
BaseContainer kept;
bool replace = false;
bool backUp = false;

// Keeps the file as PATH.bak, or the first free PATH.bak.N: a hard link where the file system
// has them (the rename that replaces the file leaves the link with the old content), else a copy.
bool keepBackup(const std::string& path, std::string& backup, std::string& error) {
  std::string target, reason;
  if (!resolveWriteTarget(path, target, reason)) {
    error = path + ": cannot keep a backup: " + reason;
    return false;
  }
  std::error_code ec;
  if (!fs::is_regular_file(target, ec)) return true;  // nothing there to lose
  for (int n = 0; n < 1000; ++n) {
    backup = target + ".bak" + (n ? "." + std::to_string(n) : "");
    fs::create_hard_link(target, backup, ec);
    if (!ec) return true;
    if (ec == std::errc::file_exists) continue;
    fs::copy_file(target, backup, fs::copy_options::none, ec);
    if (!ec) return true;
    if (ec == std::errc::file_exists) continue;
    error = backup + ": cannot keep a backup: " + ec.message();
    return false;
  }
  error = target + ": cannot keep a backup: too many backups beside it";
  return false;
}

}  // namespace
std::string preferencesPath() {
  if (const char* own = std::getenv("TESSARY_PREFS")) return own;
#ifdef _WIN32
  const char* appData = std::getenv("APPDATA");
  if (appData && *appData) return std::string(appData) + "\\tessary\\world.prefs";
#else
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/tessary/world.prefs";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/tessary/world.prefs";
#endif
  return "";
}

bool loadPreferences() {
  resetWorldContainer();
  kept = BaseContainer();
  replace = false;
  backUp = false;
  const std::string path = preferencesPath();
  if (path.empty()) return true;
  std::error_code ec;
  const bool present = fs::exists(path, ec);
  if (ec) {
    diagnose("preferences: " + path + ": cannot check: " + ec.message() + "; using the defaults");
    return false;
  }
  if (!present) return true;
  std::string error;
  std::vector<std::string> skipped;
  switch (readWorldContainer(path, error, &skipped)) {
    case WorldFile::Loaded:
      kept = GetWorldContainer();
      for (const std::string& s : skipped) diagnose("preferences: " + s);
      backUp = !skipped.empty();
      return true;
    case WorldFile::Unreadable:
      // What the file holds is unknown, not wrong: it is only written over when this run changes
      // the preferences, and kept beside first (a file this user may not read is still theirs).
      backUp = true;
      diagnose("preferences: " + error + "; using the defaults");
      return false;
    case WorldFile::Broken: break;
  }
  // A broken file must not stop the host: the defaults replace it at exit, a backup keeps it.
  replace = true;
  backUp = true;
  diagnose("preferences: " + error + "; using the defaults");
  return false;
}

bool savePreferences() {
  const std::string path = preferencesPath();
  const BaseContainer now = GetWorldContainer();
  const bool changed = !(now == kept);
  if (path.empty() || (!replace && !changed)) return true;
  // The folder is made where the file goes: beside the link's target when the path is a link.
  std::string target, error, backup;
  if (!resolveWriteTarget(path, target, error)) target = path;
  std::error_code ec;
  const fs::path folder = fs::path(target).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  if (backUp) {
    if (!keepBackup(path, backup, error)) {
      diagnose("preferences: " + error + "; not replaced");
      return !changed;
    }
    if (!backup.empty()) diagnose("preferences: " + path + ": its old content is kept in " + backup);
  }
  if (!saveWorldContainer(path, error)) {
    diagnose("preferences: " + error);
    return !changed;
  }
  kept = now;
  replace = false;
  backUp = false;
  return true;
}

}  // namespace host
