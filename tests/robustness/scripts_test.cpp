// Script files: every line end counts, so no line is lost in a longer one.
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

}  // namespace
