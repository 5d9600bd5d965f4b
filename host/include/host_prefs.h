// The host program's preferences file: the world preferences kept from one run to the next.
#pragma once

#include <string>

namespace host {

// $TESSARY_PREFS when set (set but empty: no file, nothing is kept), else
// $XDG_CONFIG_HOME/tessary/world.prefs, else $HOME/.config/tessary/world.prefs; "" when none.
std::string preferencesPath();
// At start: reads the file into the world preferences. A missing file leaves the defaults; a
// broken or unreadable one is reported (diagnose) and the defaults are used, answering false.
bool loadPreferences();
// At exit: writes the world preferences to the file atomically, making its folder, unless they
// are what the file was read with; a failure is reported (diagnose) and answers false.
bool savePreferences();

}  // namespace host
