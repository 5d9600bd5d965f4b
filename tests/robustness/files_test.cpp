// Special files as inputs and outputs, and what a write may touch: only its target and a
// temporary of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "c4d.h"
#include "file_size_limit.h"
#include "files.h"
#include "host_prefs.h"
#include "hostile_files.h"
#include "mesh_io.h"
#include "program_runner.h"
#include "portable.h"

namespace {

namespace fs = std::filesystem;

// Built from the source folder because the save test runs the program inside a temporary folder,
// where a path relative to the sources would not resolve.
const std::string kCrate = std::string(TESSARY_SOURCE_DIR) + "/examples/data/crate.obj";

// Each reader refuses a FIFO, a device and a folder at once, naming what it is.
TEST(SpecialInputs, EveryReaderRefusesThemWithoutWaitingOrGrowing) {
  SKIP_ON_WINDOWS("no FIFOs, no /dev/zero");
  const TempFolder temp;
  makeFifo(temp.path() / "fifo");
  fs::create_directory(temp.path() / "folder");
  const struct {
    std::string path, kind;
  } inputs[] = {{(temp.path() / "fifo").string(), "a FIFO"},
                {"/dev/zero", "a character device"},
                {(temp.path() / "folder").string(), "a folder"}};
  for (const auto& in : inputs) {
    SCOPED_TRACE(in.path);
    // The expected text stops right after the kind and leaves the bracket open, so whatever a
    // reader adds behind it is not pinned down.
    const std::string said = in.path + ": cannot read file (it is " + in.kind;
    // The word in text is a marker: a refused read must leave the caller's string as it was,
    // neither cleared nor partly filled.
    std::string text = "kept", error;
    EXPECT_FALSE(host::readRegularFile(in.path, text, error));
    EXPECT_EQ(text, "kept");
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test; the path must open the message, with nothing in front of it.
    EXPECT_EQ(error.rfind(said, 0), 0u) << error;

    host::MeshData mesh;
    EXPECT_FALSE(host::readObj(in.path, mesh, error));
    EXPECT_EQ(error.rfind(said, 0), 0u) << error;

    EXPECT_EQ(host::readWorldContainer(in.path, error), host::WorldFile::Unreadable);
    EXPECT_EQ(error.rfind(said, 0), 0u) << error;
  }
}

TEST(SpecialInputs, TheHostProgramRefusesThemAsMeshScriptAndPreferences) {
  SKIP_ON_WINDOWS("no FIFOs, no /dev/zero");
  const TempFolder temp;
  const fs::path fifo = makeFifo(temp.path() / "fifo.obj");
  const fs::path script = temp.write("load.script", "load fifo.obj\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    ProgramEnv env;
    std::string said;
  } cases[] = {
      {"load a FIFO", {script.string()}, {}, script.string() + ":1: cannot load the mesh: " + fifo.string() + ": cannot read file (it is a FIFO"},
      {"load /dev/zero", {temp.write("zero.script", "load /dev/zero\n").string()}, {}, "/dev/zero: cannot read file (it is a character device"},
      {"preferences from /dev/zero", {temp.write("ok.script", "echo hi\n").string()}, {{"TESSARY_PREFS", "/dev/zero"}},
       "preferences: /dev/zero: cannot read file (it is a character device"},
      {"preferences from a FIFO", {temp.write("ok2.script", "echo hi\n").string()}, {{"TESSARY_PREFS", fifo.string()}},
       "preferences: " + fifo.string() + ": cannot read file (it is a FIFO"},
      {"a script that is a FIFO", {makeFifo(temp.path() / "fifo.script").string()}, {},
       (temp.path() / "fifo.script").string() + ": cannot read file (it is a FIFO"},
      {"a script that is a folder", {(temp.path() / "sub.script").string()}, {},
       (temp.path() / "sub.script").string() + ": cannot read file (it is a folder"},
  };
  // The table holds only the path of this folder as text, so it is enough to create it here,
  // before the first program run.
  fs::create_directory(temp.path() / "sub.script");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult r = runHostProgram(c.args, temp.path(), c.env);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// Pieces are whole lines that put together make the file, however long a line is and however
// the file ends; a reader that has seen enough stops the reading.
TEST(PieceReads, GiveWholeLinesThatMakeTheFile) {
  const TempFolder temp;
  const std::string longLine(size_t(3) << 20, 'x');
  // The cases cover an empty file, a missing final line end, a lone \r that must not count as a
  // line end, thousands of empty lines, and lines of 3 MiB (3 << 20 = 3145728 bytes) both inside
  // the file and at its unfinished end.
  const std::string texts[] = {"", "one line, no end", "a\r\nb\rc\n", std::string(5000, '\n'),
                               "short\n" + longLine + "\r\nshort\nno end " + longLine};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    const std::string path = temp.write("pieces.txt", text).string();
    std::string together, error;
    size_t pieces = 0;
    auto take = [&](std::string_view lines, size_t fileSize) {
      EXPECT_EQ(fileSize, text.size());
      together += lines;
      // The piece is appended first, so equal sizes mark the last one. Only that piece may lack a
      // final \n: the 16 bytes of "one line, no end" arrive complete and pass, while an earlier
      // piece cut inside a line would fail.
      const bool last = together.size() == text.size();
      EXPECT_TRUE(last || lines.back() == '\n');
      ++pieces;
      return true;
    };
    ASSERT_TRUE(host::readRegularFileInPieces(path, take, error)) << error;
    EXPECT_EQ(together, text);
    // Only the last text is longer than longLine (6291477 bytes), so it alone has to arrive in
    // several pieces; the others may come in one.
    if (text.size() > longLine.size()) {
      EXPECT_GT(pieces, 1u);
    }

    pieces = 0;
    // The comma counts the call and then returns false, which asks for a stop. Stopping is not an
    // error, so the read still returns true after exactly one piece; for an empty file the
    // callback is not called at all.
    ASSERT_TRUE(host::readRegularFileInPieces(path, [&](std::string_view, size_t) { return ++pieces, false; }, error));
    EXPECT_EQ(pieces, text.empty() ? 0u : 1u);
  }
}

// The state of a folder's entries: name and what kind of file each is, with a file's content.
std::string entries(const fs::path& dir) {
  std::string out;
  for (const std::string& name : fileNames(dir)) {
    const fs::path p = dir / name;
    // The link test comes first because is_regular_file follows links and would list a link to a
    // file as that file's content. Folders, FIFOs and devices are only marked, since reading a
    // FIFO here could block the test.
    out += name + (fs::is_symlink(p) ? " -> " + fs::read_symlink(p).string()
                                     : fs::is_regular_file(p) ? " = " + readFile(p) : " (special)") + "\n";
  }
  return out;
}

TEST(AtomicWrites, OnlyTheTargetChangesAndSpecialTargetsAreRefused) {
  SKIP_ON_WINDOWS("no FIFOs, no /dev/null, links need privileges");
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; each gets the folder
    // of its own case as an argument.
    void (*make)(const fs::path& dir);
    const char* target;
    const char* reason;  // "" when the write succeeds
    const char* after;   // the folder afterwards, as entries() lists it
  } cases[] = {
      {"a user's file named like a temporary", [](const fs::path& d) { std::ofstream(d / "x.obj.tmp") << "mine"; }, "x.obj", "",
       "x.obj = new\nx.obj.tmp = mine\n"},
      {"a link named like a temporary",
       [](const fs::path& d) {
         std::ofstream(d / "victim") << "mine";
         fs::create_symlink("victim", d / "x.obj.tmp");
       },
       "x.obj", "", "victim = mine\nx.obj = new\nx.obj.tmp -> victim\n"},
      {"a link as the target is written through",
       [](const fs::path& d) {
         // The temporary stream closes at the end of this statement, so the old content is on disk
         // before the write under test begins.
         std::ofstream(d / "real.obj") << "old";
         fs::create_symlink("real.obj", d / "x.obj");
       },
       "x.obj", "", "real.obj = new\nx.obj -> real.obj\n"},
      {"a FIFO", [](const fs::path& d) { makeFifo(d / "x.obj"); }, "x.obj", "it is a FIFO, not a regular file", "x.obj (special)\n"},
      {"a link to a device", [](const fs::path& d) { fs::create_symlink("/dev/null", d / "x.obj"); }, "x.obj",
       "it is a character device, not a regular file", "x.obj -> /dev/null\n"},
      {"a folder", [](const fs::path& d) { fs::create_directory(d / "sub"); }, "sub", "it is a folder, not a file", "sub (special)\n"},
      {"the folder itself", [](const fs::path&) {}, ".", "it is a folder, not a file", ""},
      {"a file as its folder", [](const fs::path& d) { std::ofstream(d / "x.obj") << "mine"; }, "x.obj/y.obj",
       "Not a directory", "x.obj = mine\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps files of one case out of the listing of the next.
    const TempFolder temp;
    c.make(temp.path());
    std::string reason;
    const bool ok = host::writeFileAtomically((temp.path() / c.target).string(), std::string("new"), reason);
    EXPECT_EQ(ok, *c.reason == 0) << reason;
    EXPECT_EQ(reason, c.reason);
    // Comparing the whole listing also catches a leftover temporary, a changed neighbour, or a
    // link replaced by a regular file.
    EXPECT_EQ(entries(temp.path()), c.after);
  }
}

TEST(AtomicWrites, AFullDiskSaysWhyAndKeepsTheOldFile) {
  SKIP_ON_WINDOWS("no file size limit to make a disk look full");
  const TempFolder temp;
  const fs::path target = temp.write("x.obj", "old");
  temp.write("x.obj.tmp", "mine");  // the failure removes its own temporary only
  std::string reason;
  {
    // The 16-byte limit makes the 4096-byte write fail partway. The inner block ends the limit's
    // lifetime before the checks, and both existing files were written before it began.
    const FileSizeLimit full(16);
    EXPECT_FALSE(host::writeFileAtomically(target.string(), std::string(4096, 'n'), reason));
  }
  EXPECT_EQ(reason, "File too large");
  EXPECT_EQ(fileNames(temp.path()), (std::vector<std::string>{"x.obj", "x.obj.tmp"}));
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(readFile(temp.path() / "x.obj.tmp"), "mine");
}

TEST(AtomicWrites, ANewFileGetsTheUsualModeAReplacedOneKeepsItsOwn) {
  SKIP_ON_WINDOWS("no file modes beyond read-only");
  const TempFolder temp;
  const fs::path made = temp.path() / "new.obj", kept = temp.write("kept.obj", "old");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The mask belongs to the whole process, so it is set to a known value and put back before the
  // modes are checked. With 022 a new file gets 0666 without the write bits of group and others,
  // which is 0644. The checks in between do not abort the test, so the mask is restored even if a
  // write fails.
  const mode_t mask = umask(022);
  std::string reason;
  EXPECT_TRUE(host::writeFileAtomically(made.string(), std::string("a"), reason)) << reason;
  EXPECT_TRUE(host::writeFileAtomically(kept.string(), std::string("b"), reason)) << reason;
  umask(mask);
  EXPECT_EQ(fs::status(made).permissions(), fs::perms(0644));
  // 0640 differs from the 0644 of a new file, so a replacement that took the default mode would
  // show here.
  EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0640));
}

// The script's save: the same rules, in the script's own message form.
TEST(AtomicWrites, SaveInAScriptRefusesFoldersAndSpecialFiles) {
  SKIP_ON_WINDOWS("no FIFOs");
  const TempFolder temp;
  fs::create_directories(temp.path() / "out");
  makeFifo(temp.path() / "out" / "fifo.obj");
  std::ofstream(temp.path() / "out" / "x.obj.tmp") << "mine";
  // The order matters because the cases share one out folder: saving x.obj creates the regular
  // file that makes x.obj/y.obj fail with "Not a directory". The absolute /dev/full is reported
  // without the out/ prefix.
  const struct {
    std::string target, said;
  } cases[] = {
      {".", "cannot write out/.: it is a folder, not a file"},
      {"fifo.obj", "cannot write out/fifo.obj: it is a FIFO, not a regular file"},
      {"x.obj", ""},
      {"x.obj/y.obj", "cannot write out/x.obj/y.obj: Not a directory"},
      {"/dev/full", "cannot write /dev/full: it is a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The script is rewritten for each case and lies beside out, not in it, so it stays out of the
    // final listing. The save is its second line, hence the ":2: " expected below.
    const fs::path script = temp.write("save.script", "load \"" + kCrate + "\"\nsave Crate " + c.target + "\n");
    const ProgramResult r = runHostProgram({"-o", "out", script.string()}, temp.path());
    EXPECT_EQ(r.code, c.said.empty() ? 0 : 1) << r.err;
    if (!c.said.empty()) {
      EXPECT_NE(r.err.find(script.string() + ":2: " + c.said), std::string::npos) << r.err;
    }
  }
  EXPECT_EQ(readFile(temp.path() / "out" / "x.obj.tmp"), "mine");
  EXPECT_EQ(fileNames(temp.path() / "out"), (std::vector<std::string>{"fifo.obj", "x.obj", "x.obj.tmp"}));
}

}  // namespace
