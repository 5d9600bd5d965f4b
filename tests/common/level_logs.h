// One script run by both levels' host programs, and the drawing calls that `print draw-calls`
// reported, so that both levels' drawings can be compared in world space.
#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program_runner.h"

// The calls of every `print draw-calls` of an output, as their kind and numbers; the drawing matrix
// calls, which only level 12 makes, are left out (the index that starts each line too).
struct PrintedCall {
  std::string kind;
  std::vector<double> numbers;
};
inline std::vector<PrintedCall> printedCalls(const std::string& out) {
  static const std::regex line(R"(^  \d+ (\w+)(.*)$)");
  static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?)");
  std::vector<PrintedCall> calls;
  std::istringstream in(out);
  std::smatch m;
  for (std::string text; std::getline(in, text);) {
    if (!std::regex_match(text, m, line) || m[1] == "matrix") continue;
    PrintedCall c{m[1], {}};
    const std::string rest = m[2];
    for (std::sregex_iterator i(rest.begin(), rest.end(), number), e; i != e; ++i) c.numbers.push_back(std::stod(i->str()));
    calls.push_back(c);
  }
  return calls;
}

// The host program of level "12" or "115".
inline std::filesystem::path levelProgram(const std::string& level) {
#ifdef _WIN32
  const std::string suffix = ".exe";
#else
  const std::string suffix;
#endif
  return std::filesystem::path(TESSARY_BINARY_DIR) / "bin" / ("tessary-host" + level + suffix);
}

// Runs script (in work) with the host program of level "12" or "115", outputs into work/<level>.
inline ProgramResult runLevel(const std::string& level, const std::filesystem::path& work, const std::string& script) {
  return runProgram(levelProgram(level), {"-o", (work / level).string(), script}, work);
}

// Runs the script in work at both levels and expects the same calls, in order, at the same numbers
// within what a float holds (print draw-calls shows six significant digits); at least minCalls.
inline void expectBothLevelsDrawAlike(const std::filesystem::path& work, const std::string& script, size_t minCalls) {
  for (const char* level : {"12", "115"})
    ASSERT_TRUE(std::filesystem::exists(levelProgram(level))) << "build both levels' host programs";
  const ProgramResult r12 = runLevel("12", work, script);
  const ProgramResult r115 = runLevel("115", work, script);
  ASSERT_EQ(r12.code, 0) << r12.err;
  ASSERT_EQ(r115.code, 0) << r115.err;
  const std::vector<PrintedCall> a = printedCalls(r12.out), b = printedCalls(r115.out);
  ASSERT_GE(a.size(), minCalls);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].kind, b[i].kind) << "call " << i;
    ASSERT_EQ(a[i].numbers.size(), b[i].numbers.size()) << "call " << i;
    for (size_t k = 0; k < a[i].numbers.size(); ++k)
      ASSERT_NEAR(a[i].numbers[k], b[i].numbers[k], 2e-5 * std::max(1.0, std::fabs(a[i].numbers[k])))
          << "call " << i << " (" << a[i].kind << ") number " << k;
  }
}
