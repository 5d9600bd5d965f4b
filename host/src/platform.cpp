// The system calls behind platform.h.
#include "platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace host::platform {

#ifdef _WIN32

// Loads shared libraries, looks up symbols in them and finds the running program's own file, with
// one set of Win32 calls and one of POSIX calls, of which a build takes one. A library handle
// travels as a plain void*, so callers need no system header: openLibrary yields it, findSymbol
// and closeLibrary take it back. After a failed load, ask lastLoadError before making other system
// calls, which may replace the stored reason.
void* openLibrary(const std::string& path) { return reinterpret_cast<void*>(LoadLibraryA(path.c_str())); }

void* findSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

std::string lastLoadError() {
  const DWORD code = GetLastError();
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) text[--n] = 0;
  // System texts end in a full stop and a line break, which the loop strips; a code without a
  // text, say 126, gives "error 126".
  return n > 0 ? std::string(text) : "error " + std::to_string(code);
}

void binaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

std::string executablePath() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, &path[0], DWORD(path.size()));
    if (n == 0) return "";
    // A path that was cut short fills the buffer, so only a smaller n means a complete one.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // cut short: a longer path
  }
}

#else

void* openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

std::string lastLoadError() {
  // dlerror clears the error as it returns it, so a second call in a row gives "unknown error".
  const char* why = dlerror();
  return why ? why : "unknown error";
}

void binaryStandardStreams() {}

std::string executablePath() {
  char buf[PATH_MAX];
  // readlink writes no terminator; the string is built from the returned length instead.
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

#endif

}  // namespace host::platform
