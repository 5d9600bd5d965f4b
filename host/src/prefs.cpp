// The preferences file of the host program.
#include "host_prefs.h"

#include <cstdlib>
#include <filesystem>

#include "host.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// What the file holds as far as this run knows; when `replace` is set the file is written at
// exit even if nothing changed (its content was broken).
BaseContainer kept;
bool replace = false;

}  // namespace

std::string preferencesPath() {
  if (const char* own = std::getenv("TESSARY_PREFS")) return own;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/tessary/world.prefs";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/tessary/world.prefs";
  return "";
}

bool loadPreferences() {
  resetWorldContainer();
  kept = BaseContainer();
  replace = false;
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
  switch (readWorldContainer(path, error)) {
    case WorldFile::Loaded: kept = GetWorldContainer(); return true;
    case WorldFile::Unreadable:
      // What the file holds is unknown, not wrong: it is only written over when this run changes
      // the preferences.
      diagnose("preferences: " + error + "; using the defaults");
      return false;
    case WorldFile::Broken: break;
  }
  // A broken file must not stop the host: the defaults replace it at exit.
  replace = true;
  diagnose("preferences: " + error + "; using the defaults");
  return false;
}

bool savePreferences() {
  const std::string path = preferencesPath();
  const BaseContainer now = GetWorldContainer();
  if (path.empty() || (!replace && now == kept)) return true;
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  std::string error;
  if (!saveWorldContainer(path, error)) {
    diagnose("preferences: " + error);
    return false;
  }
  kept = now;
  replace = false;
  return true;
}

}  // namespace host
