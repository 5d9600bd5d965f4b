// The inputs kept from fuzzing findings (tests/fuzz/inputs/<target>/, one file each) run
// through their target's entry in the normal build: each ends in success or in a clean error
// that names the file, and breaks none of the rules the fuzzing targets check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entries.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

struct Target {
  const char* name;  // the fuzzing target's name, and its folder of inputs
  fuzzing::Outcome (*entry)(std::string_view);
};

const Target kTargets[] = {
    {"obj", fuzzing::readObjInput},
    {"prefs", fuzzing::readPreferencesInput},
    {"script", fuzzing::runScriptInput},
    {"res_header", fuzzing::readHeaderInput},
    {"res_strings", fuzzing::readStringTableInput},
    {"res_dialog", fuzzing::readDialogInput},
    {"res_description", fuzzing::readDescriptionInput},
};

std::vector<fs::path> keptInputs(const std::string& target) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(TESSARY_SOURCE_DIR) / "tests" / "fuzz" / "inputs" / target;
  std::error_code ec;
  if (fs::is_directory(dir, ec))
    for (const std::string& name : fileNames(dir)) files.push_back(dir / name);
  return files;
}

class KeptInputs : public testing::TestWithParam<Target> {};

TEST_P(KeptInputs, EndInSuccessOrACleanError) {
  const Target& target = GetParam();
  const bool script = std::string(target.name) == "script";
  for (const fs::path& file : keptInputs(target.name)) {
    SCOPED_TRACE(file.string());
    const std::string data = readFile(file);
    // The interpreter prints its own error; the other readers hand theirs back.
    if (script) testing::internal::CaptureStderr();
    const fuzzing::Outcome o = target.entry(data);
    const std::string printed = script ? testing::internal::GetCapturedStderr() : "";
    EXPECT_EQ(o.broken, "");
    if (o.accepted) continue;
    if (script) EXPECT_EQ(printed.rfind("fuzz.script:", 0), 0u) << printed;
    else EXPECT_NE(o.error, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, KeptInputs, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
