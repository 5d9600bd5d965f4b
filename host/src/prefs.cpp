// The preferences file of the host program.
#include "host_prefs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// What the file holds as far as this run knows; a file that may differ is written at exit.
BaseContainer kept;
bool stale = true;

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
  stale = false;
  const std::string path = preferencesPath();
  std::error_code ec;
  if (path.empty() || !fs::exists(path, ec)) return true;
  std::string error;
  if (loadWorldContainer(path, error)) {
    kept = GetWorldContainer();
    return true;
  }
  // A broken file must not stop the host: the defaults replace it at exit.
  resetWorldContainer();
  stale = true;
  diagnose("preferences: " + error + "; using the defaults");
  return false;
}

bool savePreferences() {
  const std::string path = preferencesPath();
  const BaseContainer now = GetWorldContainer();
  if (path.empty() || (!stale && now == kept)) return true;
  std::error_code ec;
  const fs::path folder = fs::path(path).parent_path();
  if (!folder.empty()) fs::create_directories(folder, ec);
  // A file of this process's own first, so that programs ending together each replace the file
  // whole.
  const std::string own = path + "." + std::to_string(getpid());
  std::string error;
  if (!saveWorldContainer(own, error)) {
    diagnose("preferences: " + error);
    return false;
  }
  if (std::rename(own.c_str(), path.c_str()) != 0) {
    diagnose("preferences: " + path + ": cannot replace: " + std::strerror(errno));
    std::remove(own.c_str());
    return false;
  }
  kept = now;
  stale = false;
  return true;
}

}  // namespace host
