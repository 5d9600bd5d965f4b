// The host program's preferences file: the world preferences kept from one run to the next.
#pragma once

#include <string>
#include <vector>

namespace host {

// $TESSARY_PREFS when set (set but empty: no file, nothing is kept), else
// $XDG_CONFIG_HOME/tessary/world.prefs, else $HOME/.config/tessary/world.prefs (on Windows
// %APPDATA%\tessary\world.prefs); "" when none.
std::string preferencesPath();
// At start: reads the file into the world preferences. A missing file leaves the defaults. A
// file that cannot be checked, opened or read (a folder, a FIFO, a device are not read) is
// reported (diagnose), the defaults are used and the file is written at exit only when the
// preferences change; a file whose content is broken is reported, the defaults are used and
// replace it at exit. Both answer false. Entries of an unknown type are skipped, each reported.
bool loadPreferences();
// At exit: writes the world preferences to the file atomically (through a link, to its
// target), making its folder, unless they are what the file was read with. A file that was not
// wholly understood (broken, or with skipped entries) is first kept beside as PATH.bak (or
// PATH.bak.1, ...: an earlier backup is never replaced). A failure is reported (diagnose); it
// answers false when preferences that changed in this run could not be saved.
bool savePreferences();

// How reading a world preferences file went: read into the world preferences; not read at all
// (cannot be opened or read); or read but its content is broken ("path:line: reason"). On either
// failure the world preferences are left as they were and `error` names the file.
enum class WorldFile { Loaded, Unreadable, Broken };
// Entries of an unknown type are left out of the world preferences; `skipped` (when given) gets a
// "path:line: ..." text for each.
WorldFile readWorldContainer(const std::string& path, std::string& error, std::vector<std::string>* skipped = nullptr);

}  // namespace host
