// One entry per reader of the host that takes a user's file: each runs one input through it as
// the host program would and says how it went. The fuzzing targets (fuzz/*_fuzzer.cpp) call
// them with libFuzzer's inputs; the `fuzz` tests call them with the inputs kept from findings.
#pragma once

#include <string>
#include <string_view>

namespace fuzzing {

struct Outcome {
  bool accepted = false;  // the reader took the input
  std::string error;      // its error when it did not
  // Non-empty when the input broke a rule every reader keeps: an error that names no file, or
  // one that echoes the input at length; a file the host wrote that it cannot read back.
  std::string broken;
};

// The OBJ reader; an accepted mesh is also written and read back.
Outcome readObjInput(std::string_view data);
// The world preferences reader; accepted preferences are also saved and read back.
Outcome readPreferencesInput(std::string_view data);

// The resource parsers, each given the input in place of one file of the plug-in's res/ folder
// (the others are the plug-in's own) and loading the whole folder as the host does at start-up.
// A header: as res/c4d_symbols.h, then as the description's .h.
Outcome readHeaderInput(std::string_view data);
// A string table: as res/strings_us/c4d_strings.str, then as the description's and the dialog's.
Outcome readStringTableInput(std::string_view data);
// The dialog resource res/dialogs/dlg_uvmaptool.res.
Outcome readDialogInput(std::string_view data);
// The description resource res/description/TuvwObj.res.
Outcome readDescriptionInput(std::string_view data);

// Runs the input as a script on a new document with the plug-in started (once per process) in
// it; its paths are confined to a scratch folder that holds the example meshes as data/. The
// interpreter prints its error itself ("fuzz.script:LINE: reason" on stderr).
Outcome runScriptInput(std::string_view data);

// The folder this process works in (made on first use, removed at exit).
const std::string& scratchFolder();

}  // namespace fuzzing
