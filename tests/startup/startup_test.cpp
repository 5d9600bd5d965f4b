
/*
 * Checks the plug-in from initialisation to its end: what it registers, what it prints when a
 * resource, an allocation or a registration fails, and when its resource goes. InProcessPlugin
 * runs it inside the test program, Library and host::LoadedPlugin go through the built library,
 * and runHostProgram starts a process of its own. The results are read back from the host's shared
 * lists of registrations and console lines, which a test that registers by hand has to empty
 * itself. Init calls must be balanced by end calls, because an initialised library counts a
 * further init without checking its arguments.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "platform.h"
#include "portable.h"
#include "plugin_fixture.h"
#include "program_runner.h"
#include "temp_folder.h"
#include "temp_folder.h"
#include "uvdraw.h"
#include "uvw.h"

namespace {

// Parallel to kIds: entry i is the message printed when the registration of kIds[i] fails. Both
// follow the order of registration, and the tests build their expected lists by index, so a new
// plug-in needs an entry at the same place in each.
const char* const kMessages[] = {"Error registering UVW Object Menu plugin.", "Error registering UV Draw Menu plugin.",
                                 "Error registering UV Map Tool plugin.", "Error registering UVW Object Tag plugin."};
const LONG kIds[] = {ID_UVWOBJMENU, ID_UVDRAWMENU, ID_UVMAPTOOL, ID_UVWOBJTAG};

// Keeps the host's own order, so comparing the result with kIds checks the order of registration
// as well as the set.
std::vector<LONG> registeredIds() {
  std::vector<LONG> ids;
  for (const host::RegisteredPlugin& p : host::registeredPlugins()) ids.push_back(p.id);
  return ids;
}

TEST(Startup, RegistersFourPluginsInOrderWithAnEmptyConsole) {
  InProcessPlugin plugin;
  EXPECT_EQ(plugin.initAnswer, 1);
  EXPECT_EQ(plugin.startAnswer, 1);
  EXPECT_TRUE(host::consoleLines().empty());
  // An ASSERT, because the loop below indexes four entries and the tag is read at index 3; a
  // shorter list would be read past its end.
  ASSERT_EQ(registeredIds(), std::vector<LONG>(std::begin(kIds), std::end(kIds)));
  struct Expect {
    host::PluginKind kind;
    LONG nameId, helpId, info;
    const char* icon;
  };
  // A helpId of -1 marks an entry without a help string to compare, so the loop leaves the help of
  // the tag unchecked.
  const Expect expected[] = {{host::PluginKind::Command, 10000, 10100, 0, "UVWObj.tif"},
                             {host::PluginKind::Command, 10002, 10102, 0, "UVDraw.tif"},
                             {host::PluginKind::Tool, 10001, 10101, 0, "UVMap.tif"},
                             {host::PluginKind::Tag, 10003, -1, 0x20000009, "UVWObjTag.tif"}};
  for (size_t i = 0; i < 4; ++i) {
    const host::RegisteredPlugin& p = host::registeredPlugins()[i];
    SCOPED_TRACE(p.id);
    EXPECT_EQ(p.kind, expected[i].kind);
    EXPECT_EQ(p.name, GeLoadString(expected[i].nameId).str());
    EXPECT_FALSE(p.name.empty());
    if (expected[i].helpId > 0) {
      EXPECT_EQ(p.help, GeLoadString(expected[i].helpId).str());
    }
    EXPECT_EQ(p.info, expected[i].info);
    EXPECT_EQ(p.icon, expected[i].icon);
    EXPECT_EQ(p.iconWidth, 32);
    EXPECT_EQ(p.iconHeight, 32);
  }
  const host::RegisteredPlugin& tag = host::registeredPlugins()[3];
  EXPECT_EQ(tag.description, "TuvwObj");
  EXPECT_EQ(tag.diskLevel, 0);
  EXPECT_EQ(tag.allocator, &UVWObjTag::Alloc);
}

TEST(Startup, MissingResourceFolderStopsStartUp) {
  InProcessPlugin plugin("/nonexistent/tessary");
  // A bad folder is not noticed at initialisation, which answers 1; the resources are read at
  // start, and that is the step that answers 0.
  EXPECT_EQ(plugin.initAnswer, 1);
  EXPECT_EQ(plugin.startAnswer, 0);
  EXPECT_EQ(host::consoleLines(), std::vector<std::string>{"Error initialising resources for Tessary plugin."});
  EXPECT_TRUE(host::registeredPlugins().empty());
}

// Refusing a set of registrations prints exactly their messages, in registration order.
TEST(Startup, RefusedRegistrationsPrintTheirMessagesAndStartUpGoesOn) {
  const std::vector<std::set<LONG>> cases = {
      {ID_UVDRAWMENU}, {ID_UVWOBJMENU, ID_UVWOBJTAG}, {ID_UVWOBJMENU, ID_UVDRAWMENU, ID_UVMAPTOOL, ID_UVWOBJTAG}};
  for (const std::set<LONG>& refused : cases) {
    // The refusals have to be in place before the plug-in object exists, since its constructor
    // already runs the start.
    for (LONG id : refused) host::refuseRegistration(id);
    InProcessPlugin plugin;
    EXPECT_EQ(plugin.startAnswer, 1);
    std::vector<std::string> lines;
    std::vector<LONG> ids;
    for (int i = 0; i < 4; ++i) {
      // Splits the four by index. Refusing ID_UVWOBJMENU and ID_UVWOBJTAG, for example, expects
      // messages 0 and 3 on the console and leaves kIds[1] and kIds[2] registered.
      if (refused.count(kIds[i])) lines.push_back(kMessages[i]);
      else ids.push_back(kIds[i]);
    }
    EXPECT_EQ(host::consoleLines(), lines);
    EXPECT_EQ(registeredIds(), ids);
  }
}

// Failing any single allocation of start-up costs at most that one registration, with its own
// message; refused objects are freed (the sanitizer build checks that nothing leaks).
TEST(Startup, FailedAllocationFailsOnlyItsRegistration) {
  // Collects the messages met over all the runs. Without it the loop would also pass if no skip
  // value ever hit one of the plug-in objects.
  std::set<std::string> seen;
  for (long skip = 0; skip < 30; ++skip) {
    // With false the constructor leaves the start to the call below, so that the failure is armed
    // after initialisation and hits an allocation of the start itself.
    InProcessPlugin plugin(TESSARY_PLUGIN_DIR, false);
    // Lets skip allocations succeed and fails the one after them; the call with (0, 0) switches
    // this off again before the checks allocate anything.
    host::failAllocations(skip, 1);
    plugin.start();
    host::failAllocations(0, 0);
    EXPECT_EQ(plugin.startAnswer, 1);
    ASSERT_LE(host::consoleLines().size(), 1u) << skip;
    std::vector<LONG> ids;
    for (int i = 0; i < 4; ++i) {
      // With an empty console every ID goes into the expected list, so a failed allocation that
      // prints nothing must not have cost a registration.
      if (host::consoleLines().size() == 1 && host::consoleLines()[0] == kMessages[i]) seen.insert(kMessages[i]);
      else ids.push_back(kIds[i]);
    }
    EXPECT_EQ(registeredIds(), ids) << skip;
  }
  // The three objects made at start-up can each fail this way.
  EXPECT_EQ(seen, (std::set<std::string>{kMessages[0], kMessages[1], kMessages[2]}));
}

// A resource folder whose string table is missing or malformed stops start-up like a missing folder.
TEST(Startup, BrokenStringTableStopsStartUp) {
  // The null entry stands for a table file that is not written at all; the other has a string
  // whose closing quote is missing.
  const char* tables[] = {nullptr, "STRINGTABLE\n{\n  IDS_X \"unterminated;\n}\n"};
  for (const char* table : tables) {
    const TempFolder temp("tessary-res");
    const std::string root = temp.path().string();
    // create_directories answers true when it has made a directory, so this also confirms that the
    // folder did not hold one already.
    ASSERT_TRUE(std::filesystem::create_directories(temp.path() / "res" / "strings_us"));
    // The symbol file is well formed in both cases, which leaves the string table as the one cause
    // of the failure.
    temp.write("res/c4d_symbols.h", "enum\n{\n  IDS_X = 10000,\n  _DUMMY_ELEMENT_\n};\n");
    if (table) temp.write("res/strings_us/c4d_strings.str", table);
    {
      InProcessPlugin plugin(root.c_str());
      EXPECT_EQ(plugin.startAnswer, 0);
      EXPECT_EQ(host::consoleLines(), std::vector<std::string>{"Error initialising resources for Tessary plugin."});
      EXPECT_TRUE(host::registeredPlugins().empty());
    }
  }
}

// The resource and the kept folder go with the last end call, not before.
TEST(Startup, ResourceIsFreedAtTheLastEndCall) {
  InProcessPlugin plugin;
  C4D_HostTable table{hostVersion(), "test"};
  char folder[] = TESSARY_PLUGIN_DIR;
  // The fixture has already initialised the plug-in once, so this call raises the count to 2. The
  // first end call takes it to 1, where strings and folder must still answer, and the second to 0,
  // where both come back empty.
  EXPECT_EQ(c4d_main(C4DPL_INIT_SYS, &table, folder, nullptr), 1);
  EXPECT_EQ(c4d_main(C4DPL_END, nullptr, nullptr, nullptr), 1);
  EXPECT_FALSE(GeLoadString(10000).str().empty());
  EXPECT_EQ(GeGetPluginPath(), String(TESSARY_PLUGIN_DIR));
  EXPECT_EQ(c4d_main(C4DPL_END, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(GeLoadString(10000).str().empty());
  EXPECT_TRUE(GeGetPluginPath().str().empty());
}

TEST(Startup, FreshObjectsStartInTheirInitialState) {
  InProcessPlugin plugin;
  // Goes through CommandData and then down to UVDrawMenu, so that the second cast applies any
  // offset between the base and the derived object.
  auto* draw = static_cast<UVDrawMenu*>(static_cast<CommandData*>(host::findPlugin(ID_UVDRAWMENU)->data));
  EXPECT_EQ(draw->width, 1000);
  EXPECT_EQ(draw->height, 1000);
  EXPECT_FALSE(draw->filled);
  auto* tool = static_cast<UVMapTool*>(host::findPlugin(ID_UVMAPTOOL)->data);
  const Matrix identity;
  EXPECT_EQ(tool->coord, identity);
  EXPECT_EQ(tool->axisMatrix, identity);
  EXPECT_EQ(tool->objMatrix, identity);
  EXPECT_EQ(tool->rad, Vector(0, 0, 0));
  EXPECT_EQ(tool->cylRad, Vector(0, 0, 0));
  EXPECT_EQ(tool->dlg, nullptr);
  EXPECT_EQ(tool->data, nullptr);
  EXPECT_EQ(tool->target, nullptr);
  EXPECT_EQ(tool->uvwTag, nullptr);
  EXPECT_EQ(tool->hover, -1);
  EXPECT_EQ(tool->size, 20);
}

TEST(Startup, PluginMessageAnswersOnlyMessageOne) {
  InProcessPlugin plugin;
  // The message number travels in the pointer argument itself; there is no object behind it.
  EXPECT_EQ(c4d_main(C4DPL_MESSAGE, reinterpret_cast<void*>(intptr_t(1)), nullptr, nullptr), 1);
  for (intptr_t id : {0, 2, 1000})
    EXPECT_EQ(c4d_main(C4DPL_MESSAGE, reinterpret_cast<void*>(id), nullptr, nullptr), -1) << id;
}

TEST(SharedConstants, Values) {
  EXPECT_EQ(zero, Vector(0, 0, 0));
  EXPECT_EQ(one, Vector(1, 1, 1));
  EXPECT_EQ(axisX, Vector(1, 0, 0));
  EXPECT_EQ(axisY, Vector(0, 1, 0));
  EXPECT_EQ(axisZ, Vector(0, 0, 1));
  // The expected components are converted to Real as well. 0.7 has no exact binary form, so a
  // plain double could differ from the stored value if Real is narrower.
  EXPECT_EQ(mapColor, Vector(Real(0.7), 0, Real(1.0)));
  EXPECT_EQ(handleColor, Vector(Real(1.0), Real(0.6), 0));
  EXPECT_EQ(selectColor, Vector(1, 1, 0));
  EXPECT_EQ(selectedColor, Vector(1, 0, 0));
}

TEST(SharedConstants, OrientTable) {
  // First, second and third axis of each entry; offsets are zero.
  const Vector axes[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
                             {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                             {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  const Vector directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Matrix& m = orient[i];
    EXPECT_EQ(m, Matrix(Vector(0, 0, 0), axes[i][0], axes[i][1], axes[i][2]));
    // With a zero offset, the image of (1, 0, 0) is the first axis, so entry i turns +X into
    // directions[i]: entry 3, for example, gives (0, -1, 0).
    EXPECT_EQ(m * Vector(1, 0, 0), directions[i]);
    // Together with the unit lengths and zero dot products below, a determinant of +1 makes each
    // entry a pure rotation; a mirrored one would give -1. Exact comparison works because the
    // components are 0, 1 or -1.
    EXPECT_EQ(Determinant(m), 1);
    for (const Vector* a : {&m.v1, &m.v2, &m.v3}) EXPECT_EQ(a->GetLength(), 1);
    EXPECT_EQ(Dot(m.v1, m.v2), 0);
    EXPECT_EQ(Dot(m.v2, m.v3), 0);
    EXPECT_EQ(Dot(m.v1, m.v3), 0);
  }
}

// Equality cannot see this, because -0 compares equal to 0; the sign bit can. Entry 0 is made of
// the plain axes and serves as the counter-check.
TEST(SharedConstants, OrientNegationsGiveNegativeZeros) {
  // Entry 1's first axis is -axisX: (-1, -0, -0).
  EXPECT_TRUE(std::signbit(orient[1].v1.y));
  EXPECT_TRUE(std::signbit(orient[1].v1.z));
  EXPECT_TRUE(std::signbit(orient[1].v3.x));
  EXPECT_TRUE(std::signbit(orient[2].v2.y));
  EXPECT_TRUE(std::signbit(orient[3].v1.x));
  EXPECT_TRUE(std::signbit(orient[4].v3.y));
  EXPECT_TRUE(std::signbit(orient[5].v1.y));
  EXPECT_FALSE(std::signbit(orient[0].v1.y));
}

// ---- The host's registration rules ----------------------------------------------------------

class ProbeCommand : public CommandData {};

TEST(Registration, NullDuplicateAndMissingIcon) {
  // No InProcessPlugin here, so the test sets the folder itself and has to undo both the
  // registration and the folder at its end.
  host::setCurrentPluginFolder(TESSARY_PLUGIN_DIR);
#ifdef API_R12
  // The type of the icon argument depends on the API: a bitmap pointer with API_R12, otherwise a
  // file name. Either way the calls below register without an icon.
  BaseBitmap* noIcon = nullptr;
#else
  String noIcon("NoSuchIcon.tif");
#endif
  EXPECT_FALSE(RegisterCommandPlugin(5000001, "null", 0, noIcon, "", nullptr));
  EXPECT_FALSE(RegisterToolPlugin(5000002, "null", 0, noIcon, "", nullptr));
  ProbeCommand* first = new (std::nothrow) ProbeCommand;
  // Once accepted, first is no longer deleted by the test, in contrast to again.
  ASSERT_TRUE(RegisterCommandPlugin(5000003, "probe", 0, noIcon, "help", first));
  ProbeCommand* again = new (std::nothrow) ProbeCommand;
  EXPECT_FALSE(RegisterCommandPlugin(5000003, "probe", 0, noIcon, "help", again));
  delete again;  // a refused object stays with the caller
  ASSERT_EQ(host::registeredPlugins().size(), 1u);
  // A missing icon does not refuse the registration; it leaves an icon of width 0.
  EXPECT_EQ(host::registeredPlugins()[0].iconWidth, 0);
  host::unregisterAll();
  host::setCurrentPluginFolder("");
}

// ---- c4d_main, action by action, on the built plug-in library ------------------------------

class Library {
 public:
  Library() : handle(host::platform::openLibrary(TESSARY_PLUGIN_PATH)) {
    // main stays null if the library or its entry cannot be found, and the call operator does not
    // test for it. Each test therefore asserts lib.main before its first call.
    if (handle) main = reinterpret_cast<LONG (*)(LONG, void*, void*, void*)>(host::platform::findSymbol(handle, "c4d_main"));
  }
  ~Library() {
    // Must come before the library is closed: the registered objects have their virtual functions
    // in the library's code, which is gone once it is unloaded.
    host::unregisterAll();
    if (handle) host::platform::closeLibrary(handle);
  }
  LONG operator()(LONG action, void* p1 = nullptr, void* p2 = nullptr) { return main(action, p1, p2, nullptr); }
  void* handle;
  LONG (*main)(LONG, void*, void*, void*) = nullptr;
};

TEST(Entry, InitialisationNeedsTheVersionAndAFolder) {
  Library lib;
  ASSERT_TRUE(lib.main);
  // A char array and not a literal, because the parameter is a plain void pointer, to which a
  // pointer to const does not convert.
  char folder[] = TESSARY_PLUGIN_DIR;
  // The lowest accepted version depends on the build: 11999 is refused on a 12000 host, 10999 on
  // the others.
  const LONG minimum = hostVersion() == 12000 ? 12000 : 11000;
  C4D_HostTable old{minimum - 1, "old"};
  EXPECT_EQ(lib(C4DPL_INIT_SYS, &old, folder), -3);
  C4D_HostTable lowest{minimum, "lowest"};
  EXPECT_EQ(lib(C4DPL_INIT_SYS, &lowest, folder), 1);
  // Ends the successful initialisation, so that the next one is a first call again. Otherwise the
  // bad arguments below would be counted and answered with 1 instead of -3.
  EXPECT_EQ(lib(C4DPL_END), 1);
  C4D_HostTable table{hostVersion(), "test"};
  EXPECT_EQ(lib(C4DPL_INIT_SYS, &table, nullptr), -3);
  char empty[] = "";
  EXPECT_EQ(lib(C4DPL_INIT_SYS, &table, empty), -3);
  EXPECT_EQ(lib(C4DPL_INIT_SYS, nullptr, folder), -3);
  EXPECT_EQ(lib(C4DPL_INIT_SYS, &table, folder), 1);
  EXPECT_EQ(lib(C4DPL_END), 1);
}

TEST(Entry, VersionAndUnknownActions) {
  Library lib;
  ASSERT_TRUE(lib.main);
#ifdef API_R12
  EXPECT_EQ(lib(C4DPL_INIT_VERSION), 5);
#else
  EXPECT_EQ(lib(C4DPL_INIT_VERSION), 3);
#endif
  for (LONG action : {0, 5, 7, -1, 100}) EXPECT_EQ(lib(action), -1) << action;
}

// The count runs 1, 2, then after the start 1, 2, 1, 0. Calls with a null table succeed while it
// is above 0 and fail once it is back at 0.
TEST(Entry, EndRunsOnceEndCallsMatchInitCalls) {
  Library lib;
  ASSERT_TRUE(lib.main);
  char folder[] = TESSARY_PLUGIN_DIR;
  C4D_HostTable table{hostVersion(), "test"};
  EXPECT_EQ(lib(C4DPL_INIT_SYS, &table, folder), 1);
  EXPECT_EQ(lib(C4DPL_INIT_SYS, nullptr, nullptr), 1);  // later calls are only counted
  EXPECT_EQ(lib(C4DPL_START), 1);
  EXPECT_EQ(host::registeredPlugins().size(), 4u);
  EXPECT_EQ(lib(C4DPL_END), 1);
  EXPECT_EQ(lib(C4DPL_INIT_SYS, nullptr, nullptr), 1);  // still initialised: counted again
  EXPECT_EQ(lib(C4DPL_END), 1);
  EXPECT_EQ(lib(C4DPL_END), 1);
  // Ended: the next initialisation is a first one again and needs a valid table.
  EXPECT_EQ(lib(C4DPL_INIT_SYS, nullptr, folder), -3);
}

TEST(Entry, LibraryExportsOnlyTheEntry) {
  SKIP_ON_WINDOWS("no nm there; tools/windows.sh checks the exports with the toolchain's objdump");
  std::string cmd = std::string("nm -D --defined-only '") + TESSARY_PLUGIN_PATH + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_TRUE(pipe);
  std::vector<std::string> names;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // nm prints the name as the last word of each line, after the address and the type letter.
    std::string::size_type space = s.find_last_of(' ');
    names.push_back(space == std::string::npos ? s : s.substr(space + 1));
  }
  // Checks the exit status of nm, so that a failing tool is reported as such and not as a wrong
  // list of names.
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(names, std::vector<std::string>{"c4d_main"});
}

TEST(Entry, HostLoadsTheLibraryAndListsTheFourPlugins) {
  // Drops what earlier tests left behind, as the console is expected to be empty further down.
  host::clearRecords();
  host::LoadedPlugin plugin;
  std::string error;
  ASSERT_TRUE(plugin.load(TESSARY_PLUGIN_PATH, TESSARY_PLUGIN_DIR, error)) << error;
  EXPECT_TRUE(plugin.start());
  EXPECT_EQ(registeredIds(), std::vector<LONG>(std::begin(kIds), std::end(kIds)));
  EXPECT_TRUE(host::consoleLines().empty());
  plugin.unload();
  EXPECT_TRUE(host::registeredPlugins().empty());
}

}  // namespace

namespace {

// The level's host program loads its own build, starts it and lists the four plug-ins with an
// empty console before it runs its demo.
TEST(HostProgram, ListsTheFourRegistrationsWithAnEmptyConsole) {
  TempFolder dir("tessary-program");
  ProgramResult r = runHostProgram({}, dir.path());
  ASSERT_EQ(r.code, 0) << r.err;
  // Looks for the decimal ID anywhere in the output, so this test does not check the order.
  for (LONG id : kIds) EXPECT_NE(r.out.find(std::to_string(id)), std::string::npos) << id;
  EXPECT_NE(r.out.find("registered plug-ins:"), std::string::npos);
  // Every entry of kMessages begins with this word, as does the message about the resources, so
  // one search covers them all.
  EXPECT_EQ(r.out.find("Error"), std::string::npos);
}

}  // namespace
