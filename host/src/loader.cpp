// Loading a plug-in library and driving it through c4d_main.
#include "files.h"
#include "host.h"
#include "platform.h"

namespace host {
namespace {

// Built on first use, so it is ready even for callers running during static initialisation.
std::string& folderInUse() {
  static std::string folder;
  return folder;
}
}  // namespace

const std::string& currentPluginFolder() { return folderInUse(); }
void setCurrentPluginFolder(const std::string& folder) { folderInUse() = folder; }
std::string pluginIconFile(const std::string& name) { return joinPath(folderInUse(), "res/" + name); }

LoadedPlugin::~LoadedPlugin() { unload(); }

bool LoadedPlugin::load(const std::string& libraryPath, const std::string& pluginFolder, std::string& error,
                        LONG interfaceVersion) {
  // Loading over a live plug-in ends the old one first, so its handle is not overwritten while
  // still open.
  unload();
  handle_ = platform::openLibrary(libraryPath);
  if (!handle_) {
    error = libraryPath + ": cannot load plug-in: " + platform::lastLoadError();
    return false;
  }
  main_ = reinterpret_cast<LONG (*)(LONG, void*, void*, void*)>(platform::findSymbol(handle_, "c4d_main"));
  if (!main_) {
    error = libraryPath + ": no c4d_main";
    platform::closeLibrary(handle_);
    handle_ = nullptr;
    return false;
  }
  table_.version = interfaceVersion;
  table_.hostName = "Tessary stand-in host";
  // Must precede the first call: call() makes folder_ current, and the plug-in receives a pointer
  // into this string.
  folder_ = pluginFolder;
  LONG answer = call(C4DPL_INIT_SYS, &table_, const_cast<char*>(folder_.c_str()));
  if (answer != 1) {
    error = libraryPath + ": plug-in refused initialisation (answer " + std::to_string(answer) + ")";
    platform::closeLibrary(handle_);
    handle_ = nullptr;
    main_ = nullptr;
    return false;
  }
  return true;
}

// Makes folder_ current during the call, then restores the previous one, so if plug-in A's call
// leads into B, A's folder is back once B answers. Without an entry point the answer is -1.
LONG LoadedPlugin::call(LONG action, void* p1, void* p2, void* p3) {
  if (!main_) return -1;
  std::string previous = folderInUse();
  folderInUse() = folder_;
  LONG answer = main_(action, p1, p2, p3);
  folderInUse() = previous;
  return answer;
}

bool LoadedPlugin::start() { return call(C4DPL_START) == 1; }

// Does nothing without a handle, so the destructor may follow an explicit unload. C4DPL_END must
// go out while main_ still points into the open library.
void LoadedPlugin::unload() {
  if (!handle_) return;
  call(C4DPL_END);
  // The registered objects' code lives in the library: destroy them before it goes.
  unregisterAll();
  platform::closeLibrary(handle_);
  handle_ = nullptr;
  main_ = nullptr;
}

}  // namespace host
