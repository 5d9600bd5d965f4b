// Runs the plug-in inside the test process, linked statically, as the host would run it.
#pragma once

#include <gtest/gtest.h>

#include "c4d.h"
#include "host.h"

inline LONG hostVersion() {
#ifdef API_R12
  return 12000;
#else
  return 11500;
#endif
}

// Initialises and starts the statically linked plug-in with the built plug-in folder; ends it
// and destroys the registered objects afterwards.
class InProcessPlugin {
 public:
  explicit InProcessPlugin(const char* folder = TESSARY_PLUGIN_DIR, bool startNow = true) {
    table_.version = hostVersion();
    table_.hostName = "test";
    host::clearRecords();
    host::setCurrentPluginFolder(folder);
    initAnswer = c4d_main(C4DPL_INIT_SYS, &table_, const_cast<char*>(folder), nullptr);
    if (startNow) start();
  }
  void start() { startAnswer = c4d_main(C4DPL_START, nullptr, nullptr, nullptr); }
  ~InProcessPlugin() {
    c4d_main(C4DPL_END, nullptr, nullptr, nullptr);
    host::unregisterAll();
    host::clearRefusals();
    host::setCurrentPluginFolder("");
  }
  LONG initAnswer = 0, startAnswer = 0;

 private:
  C4D_HostTable table_{};
};

// A document that is the host's active document for the life of the fixture.
class ActiveDocument {
 public:
  ActiveDocument() : doc(BaseDocument::Alloc()) { host::setActiveDocument(doc); }
  ~ActiveDocument() {
    host::setActiveDocument(nullptr);
    BaseDocument::Free(doc);
  }
  BaseDocument* doc;
};
