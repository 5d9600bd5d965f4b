// What differs between the systems the host runs on, behind one interface: loading libraries
// and finding the running program. Kept free of system headers (windows.h would clash with the
// SDK's types).
#pragma once

#include <string>

namespace host::platform {

// Loads the library at path (dlopen, LoadLibrary); null on failure, lastLoadError says why.
void* openLibrary(const std::string& path);
void* findSymbol(void* library, const char* name);
void closeLibrary(void* library);
std::string lastLoadError();

// Makes stdout and stderr write their bytes as they are: no CR before each LF on Windows, so
// the program's output is the same on every system.
void binaryStandardStreams();

// The full path of the running program's file; "" when the system does not tell.
std::string executablePath();

}  // namespace host::platform
