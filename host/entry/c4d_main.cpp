// The SDK part that is compiled into every plug-in: the entry c4d_main and the plug-in's resource.
#include "c4d.h"

// Serves the host's calls through one function that switches on an action code. The first
// successful initialisation keeps the plug-in's folder, which GeGetPluginPath and resource loading
// then use. Start and message calls go on to PluginStart and PluginMessage, and the end call that
// balances the initialisations tears the state down.
GeResource resource;

namespace {

#ifdef API_R12
const LONG kMinimumHostVersion = 12000;
const LONG kVersionAnswer = 5;
#else
const LONG kMinimumHostVersion = 11000;
const LONG kVersionAnswer = 3;
#endif

LONG initCalls = 0;
LONG endCalls = 0;
String* pluginFolder = nullptr;

}  // namespace

const String& GeGetPluginPath() {
  static const String none;
  return pluginFolder ? *pluginFolder : none;
}

String GeLoadString(LONG id) { return resource.LoadString(id); }

Bool GeResource::Init() { return Init(GeGetPluginPath()); }

// The library's only export.
#ifdef _WIN32
#define TESSARY_EXPORT __declspec(dllexport)
#else
#define TESSARY_EXPORT __attribute__((visibility("default")))
#endif

extern "C" TESSARY_EXPORT LONG c4d_main(LONG action, void* p1, void* p2, void* p3) {
  (void)p3;
  switch (action) {
    case C4DPL_INIT_SYS: {
      if (initCalls > 0) {  // later initialisations are only counted
        ++initCalls;
        return 1;
      }
      const C4D_HostTable* table = static_cast<const C4D_HostTable*>(p1);
      const char* folder = static_cast<const char*>(p2);
      // A refusal here leaves initCalls at 0, so a later initialisation runs in full and an end
      // call has nothing to undo.
      if (!table || table->version < kMinimumHostVersion || !folder || !*folder) return -3;
      pluginFolder = NewObj<String>(folder);
      if (!pluginFolder) return -3;
      initCalls = 1;
      endCalls = 0;
      return 1;
    }
    case C4DPL_START:
      return PluginStart() ? 1 : 0;
    case C4DPL_END:
      if (initCalls == 0) return 1;
      // With two initialisations the first end only counts; the second reaches 2 == 2 and tears
      // down. PluginEnd goes first, while resource and folder still exist.
      if (++endCalls == initCalls) {
        PluginEnd();
        resource.Free();
        DeleteObj(pluginFolder);
        initCalls = 0;
        endCalls = 0;
      }
      return 1;
    case C4DPL_INIT_VERSION:
      return kVersionAnswer;
    case C4DPL_MESSAGE:
      return PluginMessage(LONG(reinterpret_cast<intptr_t>(p1)), p2) ? 1 : -1;
    default:
      return -1;
  }
}
