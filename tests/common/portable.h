// What the tests need of the system, on POSIX systems and on Windows alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Sets an environment variable, or removes it when value is null. Windows' C runtime keeps no
// variable set to "": there an empty value removes it too.
inline void setEnvironment(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value ? value : "");
#else
  if (value) setenv(name, value, 1);
  else unsetenv(name);
#endif
}

// A path as the host writes the paths it makes of pieces (host::joinPath): as it is on POSIX
// systems, with every separator a '\\' on Windows.
inline std::string nativePath(const std::filesystem::path& path) {
  return std::filesystem::path(path).make_preferred().string();
}

// A test of what only POSIX systems have (FIFOs, /dev, file modes, file size limits, links any
// user may make) is skipped on Windows, saying why.
#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << "not on Windows: " << why
#else
#define SKIP_ON_WINDOWS(why) (void)0
#endif
