// The stand-in host program: loads its level's plug-in and runs a script of user actions on it,
// or, without a script, the built-in demo.
#include <cstdio>
#include <filesystem>
#include <string>

#include "files.h"
#include "host.h"
#include "host_panel.h"
#include "host_prefs.h"
#include "host_resource.h"
#include "platform.h"
#include "script.h"

namespace fs = std::filesystem;

namespace {

#if TESSARY_API == 12
const char* const kLevel = "12";
#else
const char* const kLevel = "115";
#endif

// The plug-in folder lies beside the program's bin/ folder: ../plugins/<name>/.
std::string defaultPluginFolder() {
  const std::string exe = host::platform::executablePath();
  const fs::path dir = exe.empty() ? fs::path(".") : fs::path(exe).parent_path();
  return (dir / ".." / "plugins" / TESSARY_PLUGIN_FOLDER).string();
}

// The demo's mesh is in the source tree this program was built from.
std::string demoDataFolder() { return fs::path(TESSARY_DEMO_DATA).make_preferred().string(); }

void usage(std::FILE* to) {
  std::fprintf(to,
               "usage: tessary-host%s [-o DIR] [SCRIPT.script]\n"
               "  Runs the script's actions on the Tessary plug-in; without a script, the built-in demo.\n"
               "  -o DIR   folder for the outputs (default: ./tessary-output)\n"
               "  -h       this help and the list of script actions\n",
               kLevel);
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The demo: the plug-ins start-up registered (with an empty console); then the crate becomes a
// UVW object, one UV point moves, the document is evaluated (the UVW Object Tag writes the moved
// point back into the crate's UVW tag) and both are saved.
std::string demoScript(const std::string& crate, const std::string& uvw) {
  return "print plugins\n"
         "expect console-lines 0\n"
         "load crate.obj\n"
         "command \"UVW Object\"\n"
         "expect active Crate.uvw\n"
         "echo Moving corner a of polygon 0 (UVW object point 0) by (0.125, -0.0625) in UV space.\n"
         "move Crate.uvw 0.125 -0.0625 0 0\n"
         "evaluate\n"
         "print uvs Crate\n"
         "save Crate " + crate + "\n"
         "save Crate.uvw " + uvw + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  host::platform::binaryStandardStreams();
  std::string scriptPath, outputDir = "tessary-output";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      usage(stdout);
      std::printf("\nscript actions:\n");
      for (const script::ActionInfo* a : script::allActions())
        std::printf("  %s\n      %s\n", a->usage.c_str(), a->help.c_str());
      return 0;
    }
    if (arg == "-o") {
      if (++i == argc) {
        usage(stderr);
        return 2;
      }
      outputDir = argv[i];
    } else if (!arg.empty() && arg[0] == '-') {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      usage(stderr);
      return 2;
    } else if (scriptPath.empty()) {
      scriptPath = arg;
    } else {
      std::fprintf(stderr, "only one script can run at a time\n");
      usage(stderr);
      return 2;
    }
  }
  if (!scriptPath.empty() && !endsWith(scriptPath, ".script")) {
    std::fprintf(stderr, "%s: a script's name ends in .script\n", scriptPath.c_str());
    return 2;
  }
  if (!scriptPath.empty()) {
    // Refused before the plug-in starts, with the reason: missing, a folder, a FIFO, a device.
    std::string why;
    const int fd = host::openRegularFile(scriptPath, why);
    if (fd < 0) {
      std::fprintf(stderr, "%s\n", why.c_str());
      return 1;
    }
    host::closeFile(fd);
  }

  const std::string folder = defaultPluginFolder();
  const std::string library = host::joinPath(folder, TESSARY_PLUGIN_FILE);
  host::PluginResources resources;
  std::string error;
  if (!host::loadPluginResources(folder, resources, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  host::echoConsole(true);
  host::LoadedPlugin plugin;
  if (!plugin.load(library, folder, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!plugin.start()) {
    std::fprintf(stderr, "%s: the plug-in did not start\n", library.c_str());
    return 1;
  }
  std::printf("Tessary (level %s) loaded from %s\n", kLevel, library.c_str());

  host::loadPreferences();
  BaseDocument* doc = BaseDocument::Alloc();
  host::setActiveDocument(doc);
  script::Context ctx;
  ctx.doc = doc;
  ctx.resources = &resources;
  ctx.outputDir = outputDir;

  bool ok;
  std::string crate, uvw;
  if (scriptPath.empty()) {
    crate = std::string("demo-crate-") + kLevel + ".obj";
    uvw = std::string("demo-crate-uvw-") + kLevel + ".obj";
    ctx.baseDir = demoDataFolder();
    std::printf("No script given: running the built-in demo on %s/crate.obj\n", ctx.baseDir.c_str());
    ok = script::runText(demoScript(crate, uvw), "demo", ctx);
  } else {
    ctx.scriptPath = scriptPath;
    ctx.baseDir = fs::path(scriptPath).parent_path().string();
    ok = script::runFile(scriptPath, ctx);
  }

  if (ok && scriptPath.empty()) {
    std::printf("\nDemo outputs:\n");
    std::printf("  the crate with its UVs after the edit:    %s\n", fs::absolute(ctx.outputPath(crate)).string().c_str());
    std::printf("  the UVW object (its points are the UVs):  %s\n", fs::absolute(ctx.outputPath(uvw)).string().c_str());
  } else if (!ctx.outputs.empty()) {
    std::printf("\nOutputs:\n");
    for (const std::string& out : ctx.outputs) std::printf("  %s\n", fs::absolute(out).string().c_str());
  }

  // The tool's panel and the document's plug-in tags must go while the plug-in is still loaded.
  host::closePanel();
  // Preferences changed in this run that could not be kept fail the run.
  const bool saved = host::savePreferences();
  host::setActiveDocument(nullptr);
  BaseDocument::Free(doc);
  plugin.unload();
  return ok && saved ? 0 : 1;
}
