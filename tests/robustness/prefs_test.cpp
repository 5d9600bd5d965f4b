// The preferences file when it holds what this host does not understand, is a link, or can't be
// written: nothing of it is lost, and a failed save fails the run.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "c4d.h"
#include "host.h"
#include "host_prefs.h"
#include "program_runner.h"
#include "portable.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeader = "tessary-world 1\ncontainer 0\n";
// Another plug-in's settings and the tool's, with one entry of a type this host doesn't know.
const std::string kWithUnknown = kHeader +
                                 "  container 777 0\n    long 1 5\n    link 3 7\n    string 2 \"other plug-in\"\n  end\n"
                                 "  container 1019890 0\n    long 12023 1\n  end\nend\n";

// Each test runs the host as a separate program whose TESSARY_PREFS names a file in the test's
// folder, then inspects what the run left there.
class PreferencesFile : public ::testing::Test {
 protected:
  ProgramResult run(const std::string& script, const fs::path& prefs) const {
    const fs::path file = temp_.write("run.script", script);
    return runHostProgram({"-o", "out", file.string()}, temp_.path(), {{"TESSARY_PREFS", prefs.string()}});
  }
  // A run that changes the tool's live-panel option.
  ProgramResult change(const fs::path& prefs) const {
    // Switching the option off is what gives the run something to save. It appears in the file as
    // `long 12023 0`, which the tests below search for; kWithUnknown holds 1 there, so it is a
    // real change for that file too.
    return run(std::string("load \"") + TESSARY_SOURCE_DIR +
                   "/examples/data/crate.obj\"\nuvmap activate\npanel open\npanel tick IDC_UVMAP_LIVE_DIALOG off\n",
               prefs);
  }
  TempFolder temp_{"tessary-prefs"};
  // Built from temp_, so it must stay declared after it.
  const fs::path prefs_ = temp_.path() / "world.prefs";
};

TEST_F(PreferencesFile, AnUnknownEntryIsSkippedAndTheRestKept) {
  temp_.write("world.prefs", kWithUnknown);
  const ProgramResult same = run("echo unchanged\n", prefs_);
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_NE(same.err.find("preferences: " + prefs_.string() + ":5: unknown entry type \"link\" skipped"), std::string::npos)
      << same.err;
  EXPECT_EQ(readFile(prefs_), kWithUnknown);  // a run that changes nothing writes nothing

  // Now the file is rewritten, and the text with the entry the host skipped has to survive byte
  // for byte in .bak.
  const ProgramResult changed = change(prefs_);
  EXPECT_EQ(changed.code, 0) << changed.err;
  EXPECT_EQ(readFile(prefs_.string() + ".bak"), kWithUnknown);
  std::string error;
  // Loads the result into this test process's own world container, which is why the test resets it
  // at the end: later tests would otherwise see these settings.
  ASSERT_EQ(host::readWorldContainer(prefs_.string(), error), host::WorldFile::Loaded) << error;
  const BaseContainer world = GetWorldContainer();
  ASSERT_NE(world.GetContainerInstance(777), nullptr);
  EXPECT_EQ(world.GetContainerInstance(777)->GetLong(1), 5);
  EXPECT_EQ(world.GetContainerInstance(777)->GetString(2).str(), "other plug-in");
  // The default is true, so a lost entry would fail here; only a stored 0 gives false.
  EXPECT_FALSE(world.GetContainerInstance(1019890)->GetBool(12023, true));
  host::resetWorldContainer();
}

TEST_F(PreferencesFile, ABrokenFileIsKeptBesideBeforeItIsReplaced) {
  const std::string broken[] = {kHeader + "  long 1 oops\nend\n", kHeader + "  container 3 0\n"};
  // The first text has a malformed value, the second never closes its containers. The second
  // backup must not overwrite the first, so it goes to .bak.1.
  for (const std::string& text : broken) temp_.write("world.prefs", text), change(prefs_);
  EXPECT_EQ(readFile(prefs_.string() + ".bak"), broken[0]);
  EXPECT_EQ(readFile(prefs_.string() + ".bak.1"), broken[1]);
  std::string error;
  EXPECT_EQ(host::readWorldContainer(prefs_.string(), error), host::WorldFile::Loaded) << error;
  host::resetWorldContainer();
}

TEST_F(PreferencesFile, AFileThatCantBeReadIsKeptBesideBeforeItIsReplaced) {
  SKIP_ON_WINDOWS("no unreadable mode (only read-only)");
#ifndef _WIN32
  // Root ignores permission bits, so mode none would not make the read fail.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
#endif
  const std::string theirs = kHeader + "  long 1 5\nend\n";
  temp_.write("world.prefs", theirs);
  fs::permissions(prefs_, fs::perms::none);
  const ProgramResult r = change(prefs_);
  EXPECT_EQ(r.code, 0) << r.err;
  // Both keep the file's own mode, which is none.
  fs::permissions(prefs_.string() + ".bak", fs::perms::owner_read);
  // Read permission has to come back before readFile can check either file.
  fs::permissions(prefs_, fs::perms::owner_read);
  EXPECT_EQ(readFile(prefs_.string() + ".bak"), theirs);
  EXPECT_NE(readFile(prefs_).find("long 12023 0"), std::string::npos);
}

TEST_F(PreferencesFile, ALinkIsWrittenThroughToItsTarget) {
  SKIP_ON_WINDOWS("symbolic links need privileges");
  fs::create_directory(temp_.path() / "dotfiles");
  const fs::path real = temp_.write("dotfiles/world.prefs", kHeader + "end\n");
  // A relative target is resolved from the link's own folder, not from the working folder.
  fs::create_symlink("dotfiles/world.prefs", prefs_);
  const ProgramResult r = change(prefs_);
  EXPECT_EQ(r.code, 0) << r.err;
  // A save that renamed a new file over the link would leave a regular file here and the target
  // unchanged.
  EXPECT_TRUE(fs::is_symlink(prefs_));
  EXPECT_NE(readFile(real).find("long 12023 0"), std::string::npos) << readFile(real);

  // A link whose target is not made yet: the target's folder is made, as for a plain path.
  fs::remove(prefs_);
  // The old link had to go first, since creating one over an existing name fails.
  fs::create_symlink("dotfiles/new/world.prefs", prefs_);
  const ProgramResult dangling = change(prefs_);
  EXPECT_EQ(dangling.code, 0) << dangling.err;
  EXPECT_TRUE(fs::is_symlink(prefs_));
  EXPECT_NE(readFile(temp_.path() / "dotfiles/new/world.prefs").find("long 12023 0"), std::string::npos);
}

// A regular file stands where the folder is needed, so creating the folder fails for root too. The
// unchanged run still passes, as it has nothing to save.
TEST_F(PreferencesFile, ChangedPreferencesThatCannotBeSavedFailTheRun) {
  temp_.write("file", "a file where the preferences' folder should be");
  const fs::path nowhere = temp_.path() / "file" / "world.prefs";
  EXPECT_EQ(run("echo unchanged\n", nowhere).code, 0);
  const ProgramResult r = change(nowhere);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("preferences: " + nowhere.string() + ": cannot write: "), std::string::npos) << r.err;
}

}  // namespace
