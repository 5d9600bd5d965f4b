// Start-up with broken or hostile resource files: clean errors naming file and line, no crash,
// and what the host leaves out said on its diagnostics.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hostile_files.h"
#include "host.h"
#include "host_resource.h"
#include "plugin_fixture.h"
#include "portable.h"

namespace {

namespace fs = std::filesystem;

// `depth` GROUPs inside one another, each opening on a line of its own after the first two lines.
std::string nestedGroups(const std::string& head, int depth) {
  std::string text = head + "\n{\n";
  for (int i = 0; i < depth; ++i) text += "GROUP\n{\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text + "}\n";
}

TEST(ResourceNesting, DeepGroupsAreRefusedAtTheirLine) {
  const struct {
    const char* file;
    const char* head;
  } cases[] = {{"description/TuvwObj.res", "CONTAINER TuvwObj"}, {"dialogs/dlg_uvmaptool.res", "DIALOG DLG_UVMAPTOOL"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const PluginFolderCopy plugin;
    plugin.put("strings_us/description/TuvwObj.str", "STRINGTABLE TuvwObj { TuvwObj \"Tag\"; }\n");
    // 63 groups and their container are read; the 64th group (line 3 + 2 * 63) is refused.
    plugin.put(c.file, nestedGroups(c.head, 63));
    host::PluginResources res;
    std::string error;
    EXPECT_TRUE(host::loadPluginResources(plugin.folder(), res, error)) << error;

    const fs::path file = plugin.put(c.file, nestedGroups(c.head, 200000));
    EXPECT_FALSE(host::loadPluginResources(plugin.folder(), res, error));
    EXPECT_EQ(error, nativePath(file) + ":129: groups nested too deeply (at most 64 levels)");
  }
}

TEST(ResourceFiles, SpecialFilesAreRefusedWithoutWaiting) {
  SKIP_ON_WINDOWS("no FIFOs, no /dev/zero");
  const struct {
    const char* file;
    const char* kind;
  } cases[] = {{"c4d_symbols.h", "a FIFO"}, {"strings_us/c4d_strings.str", "a character device"},
               {"description/TuvwObj.res", "a FIFO"}, {"dialogs/dlg_uvmaptool.res", "a folder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const PluginFolderCopy plugin;
    const fs::path file = plugin.res() / c.file;
    fs::remove(file);
    if (std::string(c.kind) == "a FIFO") makeFifo(file);
    else if (std::string(c.kind) == "a folder") fs::create_directory(file);
    else fs::create_symlink("/dev/zero", file);
    host::PluginResources res;
    std::string error;
    EXPECT_FALSE(host::loadPluginResources(plugin.folder(), res, error));
    EXPECT_EQ(error.rfind(file.string() + ": cannot read file (it is " + c.kind, 0), 0u) << error;
  }
}

TEST(Icons, AHeaderClaimingAHugeImageIsRefusedBeforeItsPixels) {
  const TempFolder temp;
  const fs::path icon = temp.write("huge.tif", tiffClaiming(16384, 16384));
  ASSERT_LT(fs::file_size(icon), 2000u);
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  std::string error;
  EXPECT_FALSE(host::loadImageRGBA(icon.string(), w, h, rgba, error));
  EXPECT_EQ(error, icon.string() + ": image of 16384x16384 pixels refused (at most 1024x1024)");
  EXPECT_TRUE(rgba.empty());
  // The bound allows real icons: 1024 a side is read.
  const fs::path big = temp.write("big.tif", tiffClaiming(1024, 1));
  EXPECT_TRUE(host::loadImageRGBA(big.string(), w, h, rgba, error)) << error;
  EXPECT_EQ(w, 1024);
}

// What a broken res/ folder lets start: everything it can, each fault named on the diagnostics.
TEST(StartupDiagnostics, WhatIsLeftOutIsReportedNamingTheFile) {
  const struct {
    const char* name;
    const char* file;  // in res/; "" removes the description files
    std::string text;
    std::string said;  // the diagnostic, after the res/ folder's path
    std::string from, to;  // an edit of the file, when from is given
  } cases[] = {
      {"a missing description", "", "", "/description/TuvwObj.res: not found; the tag plug-in 1018926 is registered without its description", "", ""},
      {"an empty menu name", "strings_us/c4d_strings.str", "",
       "/strings_us/c4d_strings.str: no name for the command plug-in 1018925 (empty string); it is registered without one",
       "\"UVW Object\";", "\"\";"},
      {"a corrupt icon", "UVMap.tif", "II*\0garbage", "/UVMap.tif: not a readable TIFF image", "", ""},
      {"a huge icon", "UVDraw.tif", tiffClaiming(16384, 16384), "/UVDraw.tif: image of 16384x16384 pixels refused", "", ""},
      {"MIN above MAX", "description/TuvwObj.res", "", "/description/TuvwObj.res:{LINE}: REAL UVWOBJ_DISTORTION_TRANSPARENCY: MIN 2.0 is above MAX 1.0",
       "MIN 0.0; MAX 1.0;", "MIN 2.0; MAX 1.0;"},
      {"DEFAULT nan", "description/TuvwObj.res", "", "/description/TuvwObj.res:{LINE}: REAL UVWOBJ_WELD_TOLERANCE: DEFAULT nan is not a finite number",
       "MIN 0.0; STEP 0.1;", "MIN 0.0; STEP 0.1; DEFAULT nan;"},
      {"DEFAULT below MIN", "description/TuvwObj.res", "", "/description/TuvwObj.res:{LINE}: REAL UVWOBJ_WELD_TOLERANCE: DEFAULT -1 is below MIN 0.0",
       "MIN 0.0; STEP 0.1;", "MIN 0.0; STEP 0.1; DEFAULT -1;"},
      {"STEP not above 0", "description/TuvwObj.res", "", "/description/TuvwObj.res:{LINE}: REAL UVWOBJ_WELD_TOLERANCE: STEP -0.1 is not above 0",
       "MIN 0.0; STEP 0.1;", "MIN 0.0; STEP -0.1;"},
      {"a fraction on a LONG", "description/TuvwObj.res", "",
       "/description/TuvwObj.res:{LINE}: LONG UVWOBJ_ARRANGE_COUNT: MIN 0.5 is not a whole number, as a LONG holds",
       "LONG UVWOBJ_ARRANGE_COUNT { MIN 0; }", "LONG UVWOBJ_ARRANGE_COUNT { MIN 0.5; }"},
      {"a number on a LINK", "description/TuvwObj.res", "",
       "/description/TuvwObj.res:{LINE}: LINK UVWOBJ_LINK_OBJECT: MAX given, but a LINK holds no number",
       "LINK UVWOBJ_LINK_OBJECT { ACCEPT { Opolygon; } }", "LINK UVWOBJ_LINK_OBJECT { ACCEPT { Opolygon; } MAX 3; }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PluginFolderCopy plugin;
    std::string said = c.said;  // the line of the edit replaces {LINE}
    if (!*c.file) {
      fs::remove(plugin.res() / "description/TuvwObj.res");
      fs::remove(plugin.res() / "description/TuvwObj.h");
      fs::remove(plugin.res() / "strings_us/description/TuvwObj.str");
    } else if (!c.from.empty()) {
      std::string text = readFile(plugin.res() / c.file);
      const size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos) << c.from;
      text.replace(at, c.from.size(), c.to);
      const size_t mark = said.find("{LINE}");
      if (mark != std::string::npos)
        said.replace(mark, 6, std::to_string(std::count(text.begin(), text.begin() + long(at), '\n') + 1));
      plugin.put(c.file, text);
    } else {
      plugin.put(c.file, c.text);
    }
    const size_t before = host::diagnostics().size();
    {
      InProcessPlugin started(plugin.folder().c_str());
      EXPECT_EQ(started.startAnswer, 1);
      EXPECT_EQ(host::registeredPlugins().size(), 4u);  // registration goes on
    }
    std::string diagnosed;
    for (size_t i = before; i < host::diagnostics().size(); ++i) diagnosed += host::diagnostics()[i] + "\n";
    // A file in res/ is named by its path as the host writes it, then ':' and the reason.
    const size_t colon = said.find(':');
    const std::string expected =
        said[0] == '/' ? nativePath(plugin.res() / said.substr(1, colon - 1)) + said.substr(colon) : said;
    EXPECT_NE(diagnosed.find(expected), std::string::npos) << diagnosed;
  }
}

}  // namespace
