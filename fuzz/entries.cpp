// The fuzzing entries: scratch files, the plug-in started once per process, the checks on what
// each reader answers.
#include "entries.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <stdexcept>

#include "c4d.h"
#include "files.h"
#include "host.h"
#include "host_panel.h"
#include "host_prefs.h"
#include "host_resource.h"
#include "mesh_io.h"
#include "script.h"

namespace fs = std::filesystem;

namespace fuzzing {
namespace {

// Longer errors echo the input instead of saying what is wrong with it.
constexpr size_t kLongestError = 1024;

// Truncating matters because each entry reuses one path for all its inputs: a short input after a
// long one must not keep the old tail. A failed write throws instead of filling an Outcome, so
// trouble with the disk is never taken for the reader's answer.
void writeInput(const std::string& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
  // Flushed by hand because the stream's destructor would drop a write error silently, and the
  // reader would then run on a cut-off file.
  if (!out.flush()) throw std::runtime_error("cannot write the input to " + path);
}

// The rules every reader's error keeps: it names the file (PATH: or PATH:LINE:) and is short.
std::string checkError(const std::string& error, const std::string& pathPrefix) {
  // rfind from position 0 can only match at the very start, so this is a starts-with test; a path
  // further on in the message does not count.
  if (error.rfind(pathPrefix, 0) != 0) return "the error does not name the file: " + error.substr(0, 200);
  // A message of exactly 1024 bytes passes, one of 1025 is reported. The report quotes only the
  // first 200 bytes, so it stays short itself.
  if (error.size() > kLongestError)
    return "an error of " + std::to_string(error.size()) + " bytes: " + error.substr(0, 200) + "...";
  return "";
}

// An existing folder is no error here, so callers may ask for the same name twice, as the OBJ and
// preferences entries do.
std::string folderIn(const std::string& name) {
  const std::string folder = scratchFolder() + "/" + name;
  fs::create_directories(folder);
  return folder;
}

}  // namespace

const std::string& scratchFolder() {
  static const std::string folder = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    // create_directory answers false when the name is taken: then another name.
    std::mt19937_64 random{std::random_device{}()};
    // Static so that the exit handler, a lambda without captures, can read it. The handler is
    // registered after this string is built and so runs before it is destroyed; the outer folder
    // string is finished later and is already gone by then.
    static std::string made;
    for (int attempt = 0; attempt < 100 && made.empty(); ++attempt) {
      const fs::path p = base / ("tessary-fuzz-" + std::to_string(random() % 1000000000u));
      if (fs::create_directory(p, ec)) made = p.string();
      else if (ec) throw std::runtime_error("cannot make a scratch folder " + p.string() + ": " + ec.message());
    }
    if (made.empty()) throw std::runtime_error("cannot make a scratch folder in " + base.string());
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(made, ignored);
    });
    return made;
  }();
  return folder;
}

// ---- OBJ ---------------------------------------------------------------------------------------

Outcome readObjInput(std::string_view data) {
  static const std::string path = folderIn("obj") + "/input.obj";
  static const std::string copy = folderIn("obj") + "/written.obj";
  writeInput(path, data);
  Outcome o;
  host::MeshData mesh;
  o.accepted = host::readObj(path, mesh, o.error);
  // A refusal is judged by its message alone; the round trip below needs a mesh.
  if (!o.accepted) {
    o.broken = checkError(o.error, path + ":");
    return o;
  }
  std::string error;
  host::MeshData again;
  // Each step needs the one before it, so the chain stops at the first failure. The last step
  // compares the numbers of points and polygons, not coordinates or indices.
  if (!host::writeObj(copy, mesh, error)) o.broken = "the mesh read cannot be written: " + error;
  else if (!host::readObj(copy, again, error)) o.broken = "the mesh written cannot be read back: " + error;
  else if (again.points.size() != mesh.points.size() || again.polygons.size() != mesh.polygons.size())
    o.broken = "the mesh read back has " + std::to_string(again.points.size()) + " points and " +
               std::to_string(again.polygons.size()) + " polygons instead of " + std::to_string(mesh.points.size()) +
               " and " + std::to_string(mesh.polygons.size());
  return o;
}

// ---- Preferences -------------------------------------------------------------------------------

Outcome readPreferencesInput(std::string_view data) {
  static const std::string path = folderIn("prefs") + "/world.prefs";
  static const std::string copy = folderIn("prefs") + "/saved.prefs";
  writeInput(path, data);
  // The world container is shared by the whole process, so values from an earlier input would
  // otherwise mix with this one's.
  host::resetWorldContainer();
  Outcome o;
  std::vector<std::string> skipped;
  o.accepted = host::readWorldContainer(path, o.error, &skipped) == host::WorldFile::Loaded;
  if (!o.accepted) {
    o.broken = checkError(o.error, path + ":");
  } else {
    // A file can load with some entries skipped. Their messages keep the same rules as errors, and
    // the first one that breaks them is kept.
    for (const std::string& s : skipped)
      if (o.broken.empty()) o.broken = checkError(s, path + ":");
    const BaseContainer read = GetWorldContainer();
    std::string error;
    if (!host::saveWorldContainer(copy, error)) {
      o.broken = "the preferences read cannot be saved: " + error;
    } else {
      // Emptied first, so that a value missing from the saved file shows up as a difference
      // instead of surviving in memory.
      host::resetWorldContainer();
      if (host::readWorldContainer(copy, error) != host::WorldFile::Loaded)
        o.broken = "the preferences saved cannot be read back: " + error;
      else if (!(GetWorldContainer() == read))
        o.broken = "the preferences read back differ from those saved";
    }
  }
  host::resetWorldContainer();
  return o;
}

// ---- Resources ---------------------------------------------------------------------------------

namespace {

// A plug-in folder holding a copy of the plug-in's res/.
const std::string& pluginCopy() {
  // Made once, in the scratch folder, because loadWith overwrites files in it; the source tree's
  // res/ is only read.
  static const std::string folder = [] {
    const std::string plugin = folderIn("plugin");
    fs::copy(fs::path(TESSARY_SOURCE_DIR) / "res", fs::path(plugin) / "res", fs::copy_options::recursive);
    return plugin;
  }();
  return folder;
}

// Loads the folder with data in place of the file rel; the file gets its own content back after.
void loadWith(const std::string& rel, std::string_view data, Outcome& o) {
  const std::string res = pluginCopy() + "/res";
  const std::string path = res + "/" + rel;
  const std::string original = (fs::path(TESSARY_SOURCE_DIR) / "res" / rel).string();
  writeInput(path, data);
  host::PluginResources loaded;
  std::string error;
  const bool accepted = host::loadPluginResources(pluginCopy(), loaded, error);
  // Put back before the result is looked at, whether the load passed or not, so the next load
  // again has a single replaced file.
  fs::copy_file(original, path, fs::copy_options::overwrite_existing);
  if (!accepted) {
    o.accepted = false;
    if (o.error.empty()) o.error = error;
    // The prefix is the res folder and not the replaced file, so an error that names another file
    // of the folder also passes.
    if (o.broken.empty()) o.broken = checkError(error, res + "/");
  }
}

// Each file in turn; the outcome is the first refusal's.
Outcome loadEach(std::initializer_list<const char*> files, std::string_view data) {
  Outcome o;
  // Starts true because loadWith only ever clears it. With two files, the first taken and the
  // second refused, the outcome is refused with the second's error; a refusal does not stop the
  // remaining loads.
  o.accepted = true;
  for (const char* rel : files) loadWith(rel, data, o);
  return o;
}

}  // namespace

Outcome readHeaderInput(std::string_view data) { return loadEach({"c4d_symbols.h", "description/TuvwObj.h"}, data); }

Outcome readStringTableInput(std::string_view data) {
  return loadEach({"strings_us/c4d_strings.str", "strings_us/description/TuvwObj.str",
                   "strings_us/dialogs/dlg_uvmaptool.str"},
                  data);
}

Outcome readDialogInput(std::string_view data) { return loadEach({"dialogs/dlg_uvmaptool.res"}, data); }

Outcome readDescriptionInput(std::string_view data) { return loadEach({"description/TuvwObj.res"}, data); }

// ---- Scripts -----------------------------------------------------------------------------------

namespace {

LONG hostVersion() {
#ifdef API_R12
  return 12000;
#else
  return 11500;
#endif
}

// Resources, host table and plug-in folder are set before the first c4d_main call, and the start
// message is sent only if the initialisation succeeded. If the constructor throws, the destructor
// does not run and the next script input tries again.
struct StartedPlugin {
  StartedPlugin() {
    const std::string folder = TESSARY_SOURCE_DIR;
    std::string error;
    if (!host::loadPluginResources(folder, resources, error)) throw std::runtime_error(error);
    table.version = hostVersion();
    table.hostName = "fuzz";
    host::setCurrentPluginFolder(folder);
    if (!c4d_main(C4DPL_INIT_SYS, &table, const_cast<char*>(folder.c_str()), nullptr) ||
        !c4d_main(C4DPL_START, nullptr, nullptr, nullptr))
      throw std::runtime_error("the plug-in did not start");
    host::clearRecords();
  }
  // At exit, as the host ends: the plug-in frees what it made, the host forgets its plug-ins.
  ~StartedPlugin() {
    c4d_main(C4DPL_END, nullptr, nullptr, nullptr);
    host::unregisterAll();
    host::setCurrentPluginFolder("");
  }
  // A member because c4d_main is given its address; it outlives the end message sent in the
  // destructor.
  C4D_HostTable table{};
  host::PluginResources resources;
};

const std::string& scriptFolder() {
  static const std::string folder = [] {
    const std::string f = folderIn("script");
    fs::copy(fs::path(TESSARY_SOURCE_DIR) / "examples" / "data", fs::path(f) / "data", fs::copy_options::recursive);
    return f;
  }();
  return folder;
}

}  // namespace

Outcome runScriptInput(std::string_view data) {
  // Built before the document, and kept until exit because the context points at its resources.
  static StartedPlugin plugin;
  const std::string outputs = scriptFolder() + "/out";
  BaseDocument* doc = BaseDocument::Alloc();
  host::setActiveDocument(doc);
  script::Context ctx;
  ctx.doc = doc;
  ctx.resources = &plugin.resources;
  ctx.baseDir = scriptFolder();
  ctx.outputDir = outputs;
  ctx.confined = true;
  Outcome o;
  o.accepted = script::runText(std::string(data), "fuzz.script", ctx);
  // As the host program ends a run: the panel and the document go while the plug-in is loaded.
  host::closePanel();
  // Detached before it is freed, so the host does not keep a freed document as the active one.
  host::setActiveDocument(nullptr);
  BaseDocument::Free(doc);
  host::clearRecords();
  host::resetWorldContainer();
  // A script may write nothing; a missing output folder is no error, and a failed removal does not
  // throw.
  std::error_code ignored;
  fs::remove_all(outputs, ignored);
  return o;
}

}  // namespace fuzzing
