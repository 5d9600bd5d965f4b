// The stand-in host program: loads its level's plug-in and lets a person use it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "host.h"

namespace {

// The plug-in folder lies beside the program's bin/ folder: ../plugins/<name>/.
std::string defaultPluginFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, size_t(n)) : std::string(".");
  std::string dir = exe.substr(0, exe.find_last_of('/'));
  return dir + "/../plugins/" TESSARY_PLUGIN_FOLDER;
}

void printPlugins() {
  std::printf("Registered plug-ins:\n");
  for (const host::RegisteredPlugin& p : host::registeredPlugins())
    std::printf("  %-7s %d  %-16s  %s\n", host::kindName(p.kind), p.id, p.name.c_str(), p.help.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc, (void)argv;
  std::string folder = defaultPluginFolder();
  std::string library = folder + "/" TESSARY_PLUGIN_FILE;
  host::echoConsole(true);
  host::LoadedPlugin plugin;
  std::string error;
  if (!plugin.load(library, folder, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("Loaded %s\n", library.c_str());
  bool started = plugin.start();
  std::printf("Console: %zu line(s)\n", host::consoleLines().size());
  printPlugins();
  plugin.unload();
  return started ? 0 : 1;
}
