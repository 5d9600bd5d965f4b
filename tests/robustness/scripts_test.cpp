// Script files: every line end counts, so no line is lost in a longer one; no line is so long
// that splitting it takes memory without bound.
#include <gtest/gtest.h>

#include <string>

#include "program_runner.h"

namespace {

TEST(ScriptLineEnds, CrLfAndCrlfAllEndALine) {
  for (const std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CRLF");
    const TempFolder temp;
    // A comment first: read as one line, nothing would run and the script would pass.
    const auto script = temp.write("ends.script", "# says hello, then fails" + end + "echo hello" + end +
                                                      "expect objects 5" + end + "echo never" + end);
    const ProgramResult r = runHostProgram({script.string()}, temp.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("hello\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(script.string() + ":3: "), std::string::npos) << r.err;
  }
}

TEST(ScriptLines, ALineBeyondAMebibyteIsRefusedAtItsLine) {
  const TempFolder temp;
  const size_t limit = size_t(1) << 20;
  // The longest line runs; one byte more is refused before anything of it runs.
  const std::string longest = "echo " + std::string(limit - 5, 'a');
  const auto script = temp.write("long.script", longest + "\n" + longest + "a\necho never\n");
  const ProgramResult r = runHostProgram({script.string()}, temp.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find(std::string(limit - 5, 'a') + "\n"), std::string::npos);
  EXPECT_EQ(r.out.find("never"), std::string::npos);
  EXPECT_NE(r.err.find(script.string() + ":2: line of " + std::to_string(limit + 1) + " bytes refused (at most " +
                       std::to_string(limit) + ")"),
            std::string::npos)
      << r.err.substr(0, 300);
}

TEST(ScriptLines, ANulByteIsRefusedAtItsLine) {
  const struct {
    const char* name;
    std::string text;
    int line;
  } cases[] = {{"a NUL in a word", std::string("echo ok\necho a\0b\necho never\n", 28), 2},
               {"UTF-16", std::string("\xff\xfe" "e\0c\0h\0o\0\n\0", 12) + "echo never\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder temp;
    const auto script = temp.write("with-nul.script", c.text);  // NUL.* names a device on Windows
    const ProgramResult r = runHostProgram({script.string()}, temp.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("never"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(script.string() + ":" + std::to_string(c.line) +
                         ": unexpected NUL byte; scripts are ASCII or UTF-8 text (UTF-16 is not supported)"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
