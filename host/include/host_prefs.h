// The host program's preferences file: the world preferences kept from one run to the next.
#pragma once

#include <string>

namespace host {

// $TESSARY_PREFS when set (set but empty: no file, nothing is kept), else
// $XDG_CONFIG_HOME/tessary/world.prefs, else $HOME/.config/tessary/world.prefs; "" when none.
std::string preferencesPath();
// At start: reads the file into the world preferences. A missing file leaves the defaults. A
// file that cannot be checked, opened or read is reported (diagnose), the defaults are used and
// the file is written at exit only when the preferences change; a file whose content is broken
// is reported, the defaults are used and replace it at exit. Both answer false.
bool loadPreferences();
// At exit: writes the world preferences to the file atomically, making its folder, unless they
// are what the file was read with; a failure is reported (diagnose) and answers false.
bool savePreferences();

// How reading a world preferences file went: read into the world preferences; not read at all
// (cannot be opened or read); or read but its content is broken ("path:line: reason"). On either
// failure the world preferences are left as they were and `error` names the file.
enum class WorldFile { Loaded, Unreadable, Broken };
WorldFile readWorldContainer(const std::string& path, std::string& error);

}  // namespace host
