// Runs the level's host program as a user does, from a shell, and captures what it answers.
#pragma once

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "temp_folder.h"

#ifdef _WIN32
// s in double quotes for cmd.exe and the C runtime's reading of a command line.
inline std::string shellQuote(const std::string& s) {
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\\\"") : std::string(1, c);
  return q + "\"";
}
#else
// s in single quotes for the shell, with its own single quotes kept.
inline std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
#endif

// Runs cmd in the system's shell; the exit status, -1 when the program did not exit by itself.
inline int runShell(const std::string& cmd) {
#ifdef _WIN32
  // cmd.exe /c drops the first and the last quote of a line that starts with one: one pair more.
  return std::system(("\"" + cmd + "\"").c_str());
#else
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

struct ProgramResult {
  int code = -1;  // the exit status; -1 when the program did not exit by itself
  std::string out, err;
};

// Environment variables set for one run only: name, value.
using ProgramEnv = std::vector<std::pair<std::string, std::string>>;

// Runs program with args in workDir. Its output is captured in a folder of its own, so workDir
// holds only what the program writes.
inline ProgramResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                                const std::filesystem::path& workDir, const ProgramEnv& env = {}) {
  const TempFolder capture("tessary-run");
  const std::filesystem::path out = capture.path() / "stdout", err = capture.path() / "stderr";
#ifdef _WIN32
  std::string cmd = "cd /d " + shellQuote(workDir.string()) + " &&";
  for (const auto& [name, value] : env) cmd += " set " + shellQuote(name + "=" + value) + " &&";
#else
  std::string cmd = "cd " + shellQuote(workDir.string()) + " &&";
  for (const auto& [name, value] : env) cmd += " " + name + "=" + shellQuote(value);
#endif
  cmd += " " + shellQuote(program.string());
  for (const std::string& a : args) cmd += " " + shellQuote(a);
  cmd += " >" + shellQuote(out.string()) + " 2>" + shellQuote(err.string());
  ProgramResult r;
  r.code = runShell(cmd);
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

// Runs TESSARY_HOST_PROGRAM, this level's host program, as runProgram does.
inline ProgramResult runHostProgram(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                                    const ProgramEnv& env = {}) {
  return runProgram(TESSARY_HOST_PROGRAM, args, workDir, env);
}
