// The host's reader for a plug-in's res/ folder (symbols, string tables, descriptions, dialogs)
// and for its TIFF icons. Errors come back as "<path>:<line>: <reason>".
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace host {

// Property values as written: identifiers and numbers as their text, strings unescaped.
// A flag such as `LINE;` is a key with no values.
using ResourceProps = std::map<std::string, std::vector<std::string>>;

// ---- Descriptions (res/description/<Name>.res + .h, res/strings_us/description/<Name>.str) --
struct DescCycleEntry {
  int value = 0;
  std::string symbol;  // as written in the .res ("" when given as a number)
  std::string label;   // from the .str, "" when it has none
};

struct DescParam {
  int id = -1;           // -1 for a GROUP or SEPARATOR written without an ID
  std::string symbol;    // "" when written as a number or without an ID
  std::string kind;      // BOOL, LONG, REAL, VECTOR, COLOR, STRING, LINK, BUTTON, SEPARATOR, GROUP
  std::string label;     // from the .str, "" when it has none
  std::vector<DescCycleEntry> cycle;  // LONG with CYCLE, in written order
  std::vector<int> accept;            // LINK with ACCEPT, resolved
  ResourceProps props;   // every property; CYCLE and ACCEPT also appear here as symbol names
  int parent = -1;       // index of the enclosing GROUP in Description::params, -1 at the top
  int depth = 0;         // 0 for elements directly in the CONTAINER
  int line = 0;          // line in the .res
};

struct Description {
  std::string name;                   // equals the file's base name
  std::string label;                  // the .str entry named like the description
  std::vector<std::string> includes;  // INCLUDE names, e.g. "Tbase"
  ResourceProps props;                // other CONTAINER-level properties
  std::vector<DescParam> params;      // flattened in written order, groups included
  std::map<std::string, int> symbols; // the description's .h
  std::string path;                   // the .res file
  const DescParam* find(int id) const;
};

// ---- Dialogs (res/dialogs/<name>.res + res/strings_us/dialogs/<name>.str) -------------------
struct DialogItem {
  std::string kind;      // DIALOG for the root, else GROUP, STATICTEXT, EDITNUMBER, ...
  int id = -1;           // -1 when written without an ID
  std::string symbol;    // "" when written as a number or without an ID
  std::string text;      // resolved NAME, "" when none
  ResourceProps props;   // every property as written (NAME too); CHILDS is in `childs`
  std::vector<std::pair<int, std::string>> childs;  // COMBOBOX entries: value, resolved text
  std::vector<DialogItem> children;
  int line = 0;
  const DialogItem* find(int id) const;  // this item or a descendant
};

struct DialogResource {
  std::string name;                   // the file's base name
  std::string path;                   // the .res file
  DialogItem root;                    // kind DIALOG; root.text is the title
  std::map<int, std::string> strings; // the dialog's DIALOGSTRINGS
};

// ---- The whole res/ folder -----------------------------------------------------------------
struct PluginResources {
  std::string folder;                          // the res/ folder read
  std::map<std::string, int> symbols;          // res/c4d_symbols.h
  std::map<int, std::string> strings;          // res/strings_us/c4d_strings.str
  std::map<std::string, Description> descriptions;  // by name
  std::map<int, DialogResource> dialogs;       // by dialog ID
  // What is read but cannot be meant ("path:line: reason": a MIN above its MAX, a value that is
  // not a finite number): the host reports these at start-up; they fail nothing.
  std::vector<std::string> warnings;
  const std::string* findString(int id) const;
  const Description* findDescription(const std::string& name) const;
  const DialogResource* findDialog(int id) const;
};

// Names the host itself defines for descriptions (ID_TAGPROPERTIES, Tbase, Obase, Opolygon,
// Tuvw). A description's .h takes precedence over them.
const std::map<std::string, int>& hostSymbols();

// Reads `<pluginFolder>/res`. res/, c4d_symbols.h and strings_us/c4d_strings.str are required;
// description/ and dialogs/ are optional. Each description/<N>.res needs <N>.h beside it and
// strings_us/description/<N>.str; a dialog's strings_us/dialogs/<n>.str is optional. On failure
// `out` is left as it was and `error` names the file and line.
bool loadPluginResources(const std::string& pluginFolder, PluginResources& out, std::string& error);

// The resources of the plug-in that is starting or running (set by GeResource::Init), or null.
const PluginResources* startedResources();

// The largest image side loadImageRGBA reads: an icon is far smaller; a header claiming more is
// refused before anything is allocated for its pixels.
constexpr unsigned kMaxImageSide = 1024;

// Reads the first image of a TIFF file (a regular file) as 8-bit RGBA rows, top row first,
// straight (not premultiplied) alpha; at most kMaxImageSide pixels a side. On failure the
// outputs are left as they were and error reads "path: reason".
bool loadImageRGBA(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgba,
                   std::string& error);

}  // namespace host
