// The host's preferences file, and the panel's two options kept from one run of the host
// program to the next.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "host_prefs.h"
#include "portable.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

// The key of the tool's own container inside the world container. The preference files written out
// as text below use the same number.
const LONG kTool = 1019890;

// Sets an environment variable for the test's life, restoring the one before.
class ScopedEnv {
 public:
  // The name is kept as a pointer and not copied, so it must outlive this object; the tests pass
  // literals. A null value removes the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because the pointer from getenv may no longer be
    // valid once the environment is modified.
    if (const char* old = std::getenv(name)) old_ = old;
    setEnvironment(name, value);
  }
  // A variable that was not set before is removed again, which differs from setting it to an empty
  // text.
  ~ScopedEnv() { setEnvironment(name_, old_ ? old_->c_str() : nullptr); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The world container is shared by the whole process, so it is emptied before and after each test
// to keep options from leaking between them.
class Preferences : public ::testing::Test {
 protected:
  void SetUp() override { host::resetWorldContainer(); }
  void TearDown() override { host::resetWorldContainer(); }
  // World preferences with the tool's two options.
  static void setOptions(bool live, bool menu) {
    BaseContainer world, sub;
    sub.SetBool(12023, live);
    sub.SetBool(12024, menu);
    world.SetContainer(kTool, sub);
    SetWorldContainer(world);
  }
  // The result points into the container passed in and is null when the tool has no entry there.
  static const BaseContainer* options(const BaseContainer& world) { return world.GetContainerInstance(kTool); }

  TempFolder temp_{"tessary-prefs"};
  // Members are initialised in the order they are declared, so temp_ has to stay above dir_.
  const fs::path dir_ = temp_.path();
};

// TESSARY_PREFS comes first, then the platform's configuration folder. Empty values differ: an
// empty TESSARY_PREFS switches the file off, while an empty XDG_CONFIG_HOME counts as unset and
// HOME is used.
TEST_F(Preferences, PathComesFromTheEnvironment) {
  struct Case {
    const char* prefs;
    const char* xdg;
    const char* home;
    std::string path;
  };
#ifdef _WIN32
  // Windows: the user's application data, whatever XDG_CONFIG_HOME and HOME say.
  const Case cases[] = {
      {"C:\\x\\p.prefs", "/cfg", "/home/u", "C:\\x\\p.prefs"},
      {nullptr, "/cfg", "C:\\Users\\u\\AppData", "C:\\Users\\u\\AppData\\tessary\\world.prefs"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv a("TESSARY_PREFS", c.prefs), b("XDG_CONFIG_HOME", c.xdg), h("APPDATA", c.home);
    EXPECT_EQ(host::preferencesPath(), c.path);
  }
#else
  const Case cases[] = {
      {"/x/p.prefs", "/cfg", "/home/u", "/x/p.prefs"},
      {"", "/cfg", "/home/u", ""},  // set but empty: nothing is kept
      {nullptr, "/cfg", "/home/u", "/cfg/tessary/world.prefs"},
      {nullptr, "", "/home/u", "/home/u/.config/tessary/world.prefs"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv a("TESSARY_PREFS", c.prefs), b("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
    EXPECT_EQ(host::preferencesPath(), c.path);
  }
#endif
}

TEST_F(Preferences, SavedOnceAndLoadedAtTheNextStart) {
  // The folder sub does not exist yet, so the save has to create it.
  const fs::path file = dir_ / "sub" / "world.prefs";
  ScopedEnv env("TESSARY_PREFS", file.string().c_str());
  ASSERT_TRUE(host::loadPreferences());
  setOptions(false, true);
  ASSERT_TRUE(host::savePreferences());
  EXPECT_EQ(fileNames(file.parent_path()), std::vector<std::string>{"world.prefs"});  // no file left beside it

  // Emptying the container in memory makes sure that the options checked below came from the file.
  host::resetWorldContainer();
  EXPECT_TRUE(host::loadPreferences());
  const BaseContainer world = GetWorldContainer();
  ASSERT_TRUE(options(world));
  EXPECT_FALSE(options(world)->GetBool(12023, true));
  EXPECT_TRUE(options(world)->GetBool(12024, false));

  // A run that changes nothing leaves the file alone.
  fs::remove(file);
  // Saving compares the container with what was last loaded or saved. With no difference it
  // succeeds without writing, so the removed file does not come back until an option changes.
  EXPECT_TRUE(host::savePreferences());
  EXPECT_FALSE(fs::exists(file));
  setOptions(true, true);
  EXPECT_TRUE(host::savePreferences());
  EXPECT_TRUE(fs::exists(file));
}

TEST_F(Preferences, AMissingFileGivesTheDefaults) {
  ScopedEnv env("TESSARY_PREFS", (dir_ / "none.prefs").string().c_str());
  // Options are set first to show that loading replaces what is in memory even when there is no
  // file to read. A missing file is the normal first start and counts as success.
  setOptions(false, false);
  EXPECT_TRUE(host::loadPreferences());
  EXPECT_EQ(GetWorldContainer().GetCount(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "none.prefs"));
}

TEST_F(Preferences, ABrokenFileIsReportedAndReplacedByTheDefaults) {
  const fs::path file = dir_ / "world.prefs";
  ScopedEnv env("TESSARY_PREFS", file.string().c_str());
  // The texts are an empty file, a wrong first line, a container that ends inside an entry without
  // its value, and raw bytes that are not text.
  for (const char* text : {"", "not prefs\n", "tessary-world 1\ncontainer 0\n  bool 12023\n", "\x01\x02\xff"}) {
    SCOPED_TRACE(text);
    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is loaded.
    std::ofstream(file, std::ios::binary) << text;
    setOptions(false, false);
    const size_t reported = host::diagnostics().size();
    EXPECT_FALSE(host::loadPreferences());
    EXPECT_EQ(GetWorldContainer().GetCount(), 0);
    ASSERT_EQ(host::diagnostics().size(), reported + 1);
    // Searching backwards from position 0 can match at the start alone, so this checks the
    // message's prefix: the file's path, then a colon for the details.
    EXPECT_EQ(host::diagnostics().back().rfind("preferences: " + file.string() + ":", 0), 0u) << host::diagnostics().back();
  }
  // The next save replaces it.
  ASSERT_TRUE(host::savePreferences());
  // No option was changed since the failed load, yet the save wrote a readable file. A broken file
  // is thus replaced even by a run that changes nothing.
  EXPECT_TRUE(host::loadPreferences());
}

// A file that is there but cannot be checked or read holds what it holds: the defaults are used,
// and it is written over only when this run changes the preferences.
TEST_F(Preferences, AnUnreadableFileIsReportedAndLeftAlone) {
  SKIP_ON_WINDOWS("symbolic links need privileges");
  const fs::path file = dir_ / "world.prefs";
  ScopedEnv env("TESSARY_PREFS", file.string().c_str());
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    const char* reason;
    bool replaceable;  // a save over it can succeed
  };
  // This is a vector because the permission case is added at run time, for users other than root.
  std::vector<Case> cases = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "cannot read", false},
      // A link is written through, to its target: a loop of links has none.
      {"a symbolic link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, "cannot check", false},
  };
#ifndef _WIN32
  // Root reads whatever the permissions say; Windows has no unreadable mode (only read-only).
  if (geteuid() != 0)
    cases.push_back({"a file without read permission",
                     [](const fs::path& p) {
                       std::ofstream(p) << "tessary-world 1\ncontainer 0\nend\n";
                       fs::permissions(p, fs::perms::none);
                     },
                     "cannot open", true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(file);
    c.make(file);
    // symlink_status looks at the link itself. Following it, as status does, would fail on the
    // loop.
    const fs::file_status made = fs::symlink_status(file);
    setOptions(false, false);
    const size_t reported = host::diagnostics().size();
    EXPECT_FALSE(host::loadPreferences());
    EXPECT_EQ(GetWorldContainer().GetCount(), 0);
    ASSERT_EQ(host::diagnostics().size(), reported + 1);
    const std::string& message = host::diagnostics().back();
    EXPECT_EQ(message.rfind("preferences: " + file.string() + ": " + c.reason, 0), 0u) << message;

    // A run that changes nothing leaves it as it was.
    EXPECT_TRUE(host::savePreferences());
    // Unlike a broken file, an unreadable one is not touched by a run without changes, and the
    // save adds no second message.
    EXPECT_EQ(host::diagnostics().size(), reported + 1);
    EXPECT_EQ(fs::symlink_status(file).type(), made.type());
    EXPECT_EQ(fileNames(dir_), std::vector<std::string>{"world.prefs"});

    // A run that changes them writes them.
    setOptions(true, false);
    EXPECT_EQ(host::savePreferences(), c.replaceable);
    // One message came from the load. A save that fails adds its own, which makes two for the
    // folder and the link.
    EXPECT_EQ(host::diagnostics().size(), reported + (c.replaceable ? 1 : 2));
    if (c.replaceable) {
      EXPECT_TRUE(host::loadPreferences());
      ASSERT_TRUE(options(GetWorldContainer()));
      EXPECT_TRUE(options(GetWorldContainer())->GetBool(12023, false));
    }
  }
}

// A plain file stands where the parent folder should be. Loading treats the preferences as missing
// and succeeds, but a changed option cannot be saved, which gives one message.
TEST_F(Preferences, AnUnwritableFileIsReported) {
  ScopedEnv env("TESSARY_PREFS", (dir_ / "file" / "world.prefs").string().c_str());
  std::ofstream(dir_ / "file") << "a file where the folder should be";
  EXPECT_TRUE(host::loadPreferences());
  setOptions(true, false);
  const size_t reported = host::diagnostics().size();
  EXPECT_FALSE(host::savePreferences());
  EXPECT_EQ(host::diagnostics().size(), reported + 1);
}

// ---- The host program --------------------------------------------------------------------------

class Restart : public Preferences {
 protected:
  // Each call starts a new process in the temporary folder, so the preferences file is the one
  // thing that carries options from run to run.
  ProgramResult run(const std::string& script) const {
    const fs::path file = temp_.write("run.script", script);
    return runHostProgram({"-o", "out", file.string()}, dir_, {{"TESSARY_PREFS", prefs().string()}});
  }
  fs::path prefs() const { return dir_ / "world.prefs"; }
  // The text ends with a line break, so the tests can append their own commands directly.
  const std::string crate = std::string("load \"") + TESSARY_SOURCE_DIR + "/examples/data/crate.obj\"\nuvmap activate\n";
};

// The first run switches both options off, the second finds them off and switches one on again,
// and the third must see that change and the other option still off. The projection picked in the
// first run is back at 0 in the second.
TEST_F(Restart, BothOptionsSurviveARestartOfTheHostProgram) {
  ProgramResult first = run(crate +
                  "panel open\n"
                  "panel tick IDC_UVMAP_LIVE_DIALOG off\n"
                  "panel tick 12024 off\n"
                  "panel pick 12011 Cubic\n");
  ASSERT_EQ(first.code, 0) << first.out << first.err;
  // The script has no save command; the program writes the file itself as it ends.
  ASSERT_TRUE(fs::exists(prefs()));

  ProgramResult second = run(crate +
                   "expect uvmap-setting 12023 off\n"
                   "expect uvmap-setting 12024 off\n"
                   "expect uvmap-setting 12011 0\n"
                   "panel open\n"
                   "expect panel 12023 off\n"
                   "expect panel 12024 off\n"
                   "panel tick 12024 on\n");
  ASSERT_EQ(second.code, 0) << second.out << second.err;

  ProgramResult third = run(crate + "expect uvmap-setting 12023 off\nexpect uvmap-setting 12024 on\n");
  EXPECT_EQ(third.code, 0) << third.out << third.err;
}

TEST_F(Restart, ABrokenFileLeavesTheDefaults) {
  std::string deep = "tessary-world 1\ncontainer 0\n";
  for (int i = 0; i < 300000; ++i) deep += "container 1019890 0\n";
  const struct {
    const char* name;
    std::string text, reason;
  } cases[] = {
      {"cut short", "tessary-world 1\ncontainer 0\n  container 1019890 0\n    long 12023", ":4: bad integer value"},
      {"nested too deeply", deep, ":66: containers nested too deeply"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(prefs(), std::ios::binary | std::ios::trunc) << c.text;
    ProgramResult r = run(crate + "expect uvmap-setting 12023 on\nexpect uvmap-setting 12024 on\n");
    // Broken preferences are reported on the error stream but do not fail the run, which goes on
    // with both options at their default, on.
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("preferences: " + prefs().string() + c.reason), std::string::npos) << r.err;
    // The run ends by writing sound preferences over it.
    BaseContainer before = GetWorldContainer();
    std::string error;
    // This loads into the test's own world container, so the one from before is put back
    // afterwards.
    EXPECT_TRUE(host::loadWorldContainer(prefs().string(), error)) << error;
    SetWorldContainer(before);
  }
}

}  // namespace
