// The resource reader against the plug-in's real res/ folder and against small broken copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host_resource.h"
#include "portable.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using host::DescParam;
using host::Description;
using host::DialogItem;
using host::PluginResources;

namespace {

// The source folder comes in as a macro at build time, so the tests do not depend on the working
// directory.
const std::string kSource = TESSARY_SOURCE_DIR;

// Loads the real resources once and shares them between tests. The expectation runs on each call,
// so a failed load is reported in each test that asks for them and not just in the first.
const PluginResources& realResources() {
  static PluginResources res;
  static std::string error;
  // Must come after res and error, because its initialiser fills both.
  static bool ok = host::loadPluginResources(kSource, res, error);
  EXPECT_TRUE(ok) << error;
  return res;
}

// ---- The plug-in's own resources -------------------------------------------------------------
TEST(PluginResources, EveryStringIdHasText) {
  const PluginResources& res = realResources();
  EXPECT_EQ(res.folder, nativePath(kSource + "/res"));
  // Both ends are included, which makes 4 + 3 + 13 + 25 = 45 strings. IDs between the ranges are
  // not asked for.
  std::vector<std::pair<int, int>> ranges = {{10000, 10003}, {10100, 10102}, {11000, 11012}, {20000, 20024}};
  for (auto [first, last] : ranges) {
    for (int id = first; id <= last; ++id) {
      const std::string* text = res.findString(id);
      // Stops the test before the pointer is dereferenced on the next line.
      ASSERT_NE(text, nullptr) << "string " << id;
      EXPECT_FALSE(text->empty()) << "string " << id;
    }
  }
  EXPECT_EQ(*res.findString(10000), "UVW Object");
  EXPECT_EQ(*res.findString(11004), "Rest (polygons in no selection)");
  EXPECT_EQ(res.symbols.at("IDS_UVDRAW_TITLE"), 11000);
  EXPECT_EQ(res.symbols.at("IDS_HELP_APPLY"), 20024);
}

// What the description must say about one parameter. The defaults stand for a plain parameter, so
// a row names only what is special about it.
struct ParamRow {
  int id;
  const char* symbol;
  const char* kind;
  // The values in the order of the file. Empty means that the parameter must have no CYCLE
  // entries.
  std::vector<int> cycle = {};
  // Name of a host symbol. Null means that the accept list must be empty.
  const char* accept = nullptr;
  // Null leaves the unit unchecked.
  const char* unit = nullptr;
  // Only the keys listed here are compared; a further limit in the file does not fail the test.
  std::map<std::string, double> limits = {};
};

// The gaps at 2011, 2014, 2017, 2020, 2023 and 2026 are deliberate: TagGroupsUseOnlyTheFreeIds
// expects groups under those IDs. A parameter added to the description needs a row here, or the
// comparison of ID sets fails.
const std::vector<ParamRow>& uvwObjParams() {
  static const std::vector<ParamRow> rows = {
      {2000, "UVWOBJ_WELD_ALL", "BUTTON"},
      {2001, "UVWOBJ_WELD_SELECTED", "BUTTON"},
      {2002, "UVWOBJ_AUTOWELD", "BOOL"},
      {2003, "UVWOBJ_WELD_USETOLERANCE", "BOOL"},
      {2004, "UVWOBJ_WELD_TOLERANCE", "REAL", {}, nullptr, nullptr, {{"MIN", 0.0}}},
      {2005, "UVWOBJ_BOUNDS_MODE", "LONG", {0, 1, 2}},
      {2006, "UVWOBJ_BOUNDS_COLOR", "COLOR"},
      {2007, "UVWOBJ_BOUNDS_OFFSET", "VECTOR"},
      {2008, "UVWOBJ_BOUNDS_SIZE", "VECTOR"},
      {2009, "UVWOBJ_AUTOUPDATE", "BOOL"},
      {2010, "UVWOBJ_SETUVW", "BUTTON"},
      {2012, "UVWOBJ_GETPOINTSEL", "BUTTON"},
      {2013, "UVWOBJ_SETPOINTSEL", "BUTTON"},
      {2015, "UVWOBJ_GETEDGESEL", "BUTTON"},
      {2016, "UVWOBJ_SETEDGESEL", "BUTTON"},
      {2018, "UVWOBJ_GETPOLYSEL", "BUTTON"},
      {2019, "UVWOBJ_SETPOLYSEL", "BUTTON"},
      {2021, "UVWOBJ_GETPOINTHIDDEN", "BUTTON"},
      {2022, "UVWOBJ_SETPOINTHIDDEN", "BUTTON"},
      {2024, "UVWOBJ_GETEDGEHIDDEN", "BUTTON"},
      {2025, "UVWOBJ_SETEDGEHIDDEN", "BUTTON"},
      {2027, "UVWOBJ_GETPOLYHIDDEN", "BUTTON"},
      {2028, "UVWOBJ_SETPOLYHIDDEN", "BUTTON"},
      {2029, "UVWOBJ_FITUVW", "BUTTON"},
      {2030, "UVWOBJ_DIVIDEUVW", "BUTTON"},
      {2031, "UVWOBJ_UNDIVIDEUVW", "BUTTON"},
      {2032, "UVWOBJ_SETOBJECTUVW", "BUTTON"},
      {2033, "UVWOBJ_DISTORTION_MODE", "LONG", {0, 1, 2, 3, 4}},
      {2034, "UVWOBJ_DISTORTION_SELECTED", "BOOL"},
      {2035, "UVWOBJ_DISTORTION_CONTRAST", "REAL"},
      {2036, "UVWOBJ_DISTORTION_COLOR", "COLOR"},
      {2037, "UVWOBJ_DISTORTION_TRANSPARENCY", "REAL", {}, nullptr, "PERCENT", {{"MIN", 0.0}, {"MAX", 1.0}}},
      {2038, "UVWOBJ_DISTORTION_OUTLINE", "BOOL"},
      {2039, "UVWOBJ_DISTORTION_OUTLINE_COLOR", "COLOR"},
      {2040, "UVWOBJ_DISTORTION_LIFT", "REAL"},
      {2041, "UVWOBJ_DISTORTION_PLACE", "LONG", {0, 1, 2, 3, 4, 5, 6}},
      {2042, "UVWOBJ_WELD_TOLERANCE_SNAP", "BUTTON"},
      {2043, "UVWOBJ_USE_DEFORMERS", "BOOL"},
      {2044, "UVWOBJ_APPLYDEFORMERS", "BUTTON"},
      {2045, "UVWOBJ_MAPNORMALS", "BUTTON"},
      {2046, "UVWOBJ_ARRANGE_MODE", "LONG", {0, 1, 2}},
      {2047, "UVWOBJ_ARRANGE_COUNT", "LONG", {}, nullptr, nullptr, {{"MIN", 0.0}}},
      {3000, "UVWOBJ_LINK_OBJECT", "LINK", {}, "Opolygon"},
      {3001, "UVWOBJ_LINK_UVWTAG", "LINK", {}, "Tuvw"},
      {3002, "UVWOBJ_LINK_UVWOBJECT", "LINK", {}, "Opolygon"},
      {3003, "UVWOBJ_LINK_UVWOBJECTTAG", "LINK", {}, "Tuvw"},
  };
  return rows;
}

TEST(PluginResources, TagDescriptionDeclaresExactlyItsParameters) {
  const Description* d = realResources().findDescription("TuvwObj");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->label, "UVW Object");
  EXPECT_EQ(d->includes, std::vector<std::string>{"Tbase"});

  // Groups and separators carry no value, so they are left out before the sets are compared.
  // Comparing whole sets catches a parameter missing from the file as well as one missing from the
  // table.
  std::set<int> declared;
  for (const DescParam& p : d->params)
    if (p.kind != "GROUP" && p.kind != "SEPARATOR") declared.insert(p.id);
  std::set<int> expected;
  for (const ParamRow& row : uvwObjParams()) expected.insert(row.id);
  EXPECT_EQ(declared, expected);

  for (const ParamRow& row : uvwObjParams()) {
    SCOPED_TRACE(row.symbol);
    const DescParam* p = d->find(row.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->symbol, row.symbol);
    EXPECT_EQ(p->kind, row.kind);
    EXPECT_FALSE(p->label.empty());
    std::vector<int> cycle;
    for (const host::DescCycleEntry& c : p->cycle) {
      cycle.push_back(c.value);
      EXPECT_FALSE(c.label.empty()) << c.symbol;
      // The symbol written in the CYCLE must resolve to the same number in the description's own
      // symbol table.
      EXPECT_EQ(d->symbols.at(c.symbol), c.value);
    }
    EXPECT_EQ(cycle, row.cycle);
    if (row.accept) {
      // Exactly one accepted type, looked up by name so that the table need not repeat the host's
      // number.
      EXPECT_EQ(p->accept, std::vector<int>{host::hostSymbols().at(row.accept)});
    } else {
      EXPECT_TRUE(p->accept.empty());
    }
    if (row.unit) {
      EXPECT_EQ(p->props.at("UNIT"), std::vector<std::string>{row.unit});
    }
    for (auto [key, value] : row.limits) {
      ASSERT_EQ(p->props.count(key), 1u) << key;
      ASSERT_EQ(p->props.at(key).size(), 1u) << key;
      // Properties are kept as text, so the number is parsed here and its spelling in the file
      // does not matter.
      EXPECT_DOUBLE_EQ(std::stod(p->props.at(key)[0]), value) << key;
    }
    // Every parameter sits in one of the named sub-groups of the tag's properties.
    ASSERT_GE(p->parent, 0);
    // parent is an index into params. Groups without an ID have a negative one and serve only as
    // layout, so the loop climbs past them to the first group with an ID, which must sit directly
    // in ID_TAGPROPERTIES.
    const DescParam* group = &d->params[p->parent];
    while (group->id < 0) group = &d->params[group->parent];
    EXPECT_EQ(group->kind, "GROUP");
    EXPECT_FALSE(group->label.empty());
    ASSERT_GE(group->parent, 0);
    EXPECT_EQ(d->params[group->parent].symbol, "ID_TAGPROPERTIES");
  }
}

TEST(PluginResources, TagGroupsUseOnlyTheFreeIds) {
  const Description* d = realResources().findDescription("TuvwObj");
  ASSERT_NE(d, nullptr);
  // Groups without an ID are passed over; the rest must match the set below exactly, so a new
  // group with an ID has to be added there.
  std::set<int> groups;
  for (const DescParam& p : d->params)
    if (p.kind == "GROUP" && p.id >= 0) groups.insert(p.id);
  EXPECT_EQ(groups, (std::set<int>{1, 2011, 2014, 2017, 2020, 2023, 2026}));
}

// ---- A small resource folder of our own, written per test ------------------------------------
class TempResources : public ::testing::Test {
 protected:
  // Writes a small but complete set of resources that loads without error. Tests then damage or
  // replace single files, so that a failure can come only from that change.
  void SetUp() override {
    temp_.emplace("tessary-res");  // a folder made before, by reset(), goes first
    root_ = temp_->path();
    // Covers both comment styles, a negative value and a last element without a value. IDS_FLAT,
    // IDS_CUBIC, IDS_TITLE and IDS_OK get their text only in the dialog's own string file.
    write("res/c4d_symbols.h",
          "// fixture\n"
          "enum\n"
          "{\n"
          "  IDS_HELLO = 100, IDS_BYE = 101, IDS_FLAT = 102, IDS_CUBIC = 103,\n"
          "  IDS_TITLE = 104, IDS_OK = 105, /* dialog */ IDD_TEST = 200,\n"
          "  IDC_COUNT = 201, IDC_MODE = 202, IDC_OK = 203, IDC_NEG = -7,\n"
          "  _DUMMY_ELEMENT_\n"
          "};\n");
    // The first string uses the three escapes the reader accepts: quote, backslash and newline.
    // The entry 300 is given by number and has no symbol.
    write("res/strings_us/c4d_strings.str",
          "// C4D-StringTable\n"
          "STRINGTABLE\n"
          "{\n"
          "  IDS_HELLO \"Hello \\\"world\\\"\\\\\\n\";\n"
          "  IDS_BYE   \"Bye\";\n"
          "  300       \"Plain number\";\n"
          "}\n");
    write("res/description/Tsmall.h",
          "#ifndef TSMALL_H__\n"
          "#define TSMALL_H__\n"
          "enum { SMALL_GROUP = 1002, SMALL_ON = 1000, SMALL_MODE = 1001, SMALL_MODE_A = 0, SMALL_MODE_B = 1 };\n"
          "#endif\n");
    write("res/description/Tsmall.res",
          "CONTAINER Tsmall\n"
          "{\n"
          "  NAME Tsmall; INCLUDE Tbase;\n"
          "  GROUP SMALL_GROUP\n"
          "  {\n"
          "    BOOL SMALL_ON { } OFFSET -0.25, 1.5e2;\n"
          "    LONG SMALL_MODE { MIN -1; CYCLE { SMALL_MODE_A; SMALL_MODE_B; } }\n"
          "    SEPARATOR { LINE; }\n"
          "  }\n"
          "}\n");
    // Labels of CYCLE values are nested inside the label of their parameter. SMALL_GROUP has no
    // label, which the reader must accept.
    write("res/strings_us/description/Tsmall.str",
          "STRINGTABLE Tsmall\n"
          "{\n"
          "  Tsmall \"Small\";\n"
          "  SMALL_ON \"On\";\n"
          "  SMALL_MODE \"Mode\" { SMALL_MODE_A \"A\"; SMALL_MODE_B \"B\"; }\n"
          "}\n");
    write("res/dialogs/idd_test.res",
          "DIALOG IDD_TEST\n"
          "{\n"
          "  NAME IDS_TITLE; SCALE_H; FIT_H;\n"
          "  GROUP\n"
          "  {\n"
          "    COLUMNS 2; SPACE 4, 4;\n"
          "    STATICTEXT { NAME IDS_HELLO; }\n"
          "    EDITNUMBERARROWS IDC_COUNT { SIZE 70, 0; }\n"
          "    COMBOBOX IDC_MODE { CHILDS { 0, IDS_FLAT; 1, IDS_CUBIC; } }\n"
          "    SEPARATOR { }\n"
          "    BUTTON IDC_OK { NAME IDS_OK; }\n"
          "  }\n"
          "}\n");
    // IDS_HELLO is left out on purpose, so the static text has to find its string in the plug-in's
    // main table.
    write("res/strings_us/dialogs/idd_test.str",
          "DIALOGSTRINGS IDD_TEST\n"
          "{\n"
          "  IDS_TITLE \"Test dialog\";\n"
          "  IDS_FLAT \"Flat\";\n"
          "  IDS_CUBIC \"Cubic\";\n"
          "  IDS_OK \"OK\";\n"
          "}\n");
  }
  // A fresh fixture for the next case of a table.
  void reset() { SetUp(); }

  void write(const std::string& rel, const std::string& text) const { temp_->write(rel, text); }
  // Runs through nativePath because the reader's folder and error messages are compared with the
  // result as whole strings.
  std::string path(const std::string& rel) const { return nativePath(root_ / rel); }

  // Optional so that SetUp can replace the folder in the middle of a test; root_ has to be read
  // again each time, as SetUp does.
  std::optional<TempFolder> temp_;
  fs::path root_;
};

TEST_F(TempResources, ReadsStringsDescriptionAndDialog) {
  PluginResources res;
  std::string error;
  // The trailing slash must not show up in res.folder, which is compared next.
  ASSERT_TRUE(host::loadPluginResources(root_.string() + "/", res, error)) << error;
  EXPECT_EQ(res.folder, path("res"));
  EXPECT_EQ(res.symbols.at("IDC_NEG"), -7);
  // An element without a value is accepted under this name but not stored. Any other name without
  // one is an error, as the malformed cases show with IDS_HELLO.
  EXPECT_EQ(res.symbols.count("_DUMMY_ELEMENT_"), 0u);
  EXPECT_EQ(*res.findString(100), "Hello \"world\"\\\n");
  EXPECT_EQ(*res.findString(300), "Plain number");
  EXPECT_EQ(res.findString(102), nullptr);  // dialog strings stay with their dialog

  const Description* d = res.findDescription("Tsmall");
  ASSERT_NE(d, nullptr);
  // Elements are stored flat, in file order: the group at 0, SMALL_ON at 1, SMALL_MODE at 2 and
  // the separator at 3. Nesting survives only in parent and depth.
  ASSERT_EQ(d->params.size(), 4u);
  EXPECT_EQ(d->params[0].kind, "GROUP");
  EXPECT_EQ(d->params[0].id, 1002);
  // Values stay as written, so "1.5e2" is not turned into 150.
  EXPECT_EQ(d->params[0].props.at("OFFSET"), (std::vector<std::string>{"-0.25", "1.5e2"}));
  EXPECT_EQ(d->params[3].kind, "SEPARATOR");
  EXPECT_EQ(d->params[3].id, -1);
  EXPECT_EQ(d->params[3].props.count("LINE"), 1u);
  const DescParam* mode = d->find(1001);
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->label, "Mode");
  EXPECT_EQ(mode->parent, 0);
  EXPECT_EQ(mode->depth, 1);
  EXPECT_EQ(mode->line, 7);
  EXPECT_EQ(mode->props.at("MIN"), std::vector<std::string>{"-1"});
  ASSERT_EQ(mode->cycle.size(), 2u);
  EXPECT_EQ(mode->cycle[1].value, 1);
  EXPECT_EQ(mode->cycle[1].symbol, "SMALL_MODE_B");
  EXPECT_EQ(mode->cycle[1].label, "B");
  // The separator does have the ID -1, but that marks an element without an ID and must not be
  // found by it.
  EXPECT_EQ(d->find(-1), nullptr);
  EXPECT_EQ(d->find(4242), nullptr);

  const host::DialogResource* dlg = res.findDialog(200);
  ASSERT_NE(dlg, nullptr);
  // The name comes from the file name, in lower case, whereas the symbol below comes from the
  // DIALOG line.
  EXPECT_EQ(dlg->name, "idd_test");
  const DialogItem& root = dlg->root;
  EXPECT_EQ(root.kind, "DIALOG");
  EXPECT_EQ(root.symbol, "IDD_TEST");
  EXPECT_EQ(root.text, "Test dialog");
  EXPECT_EQ(root.props.count("SCALE_H"), 1u);
  ASSERT_EQ(root.children.size(), 1u);
  const DialogItem& group = root.children[0];
  EXPECT_EQ(group.kind, "GROUP");
  EXPECT_EQ(group.id, -1);
  EXPECT_EQ(group.props.at("SPACE"), (std::vector<std::string>{"4", "4"}));
  // The static text and the separator count too, although neither has an ID.
  ASSERT_EQ(group.children.size(), 5u);
  EXPECT_EQ(group.children[0].text, "Hello \"world\"\\\n");  // falls back to the plug-in's strings
  // The search starts at the dialog and has to reach a gadget nested inside the group.
  const DialogItem* combo = root.find(202);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->line, 9);
  EXPECT_EQ(combo->childs, (std::vector<std::pair<int, std::string>>{{0, "Flat"}, {1, "Cubic"}}));
  ASSERT_NE(root.find(203), nullptr);
  EXPECT_EQ(root.find(203)->text, "OK");
  EXPECT_EQ(root.find(201)->props.at("SIZE"), (std::vector<std::string>{"70", "0"}));
}

TEST_F(TempResources, MissingPiecesFailNamingTheFile) {
  struct Case {
    const char* remove;    // relative to the fixture root
    const char* named;     // the file the message must start with
    const char* reason;
  };
  // A description whose header or strings are gone is reported under its .res file, as that is the
  // file that needs them. Removing the whole strings folder is reported as the missing main string
  // table.
  const Case cases[] = {
      {"res", "res", "resource folder not found"},
      {"res/c4d_symbols.h", "res/c4d_symbols.h", "cannot open file"},
      {"res/strings_us", "res/strings_us/c4d_strings.str", "cannot open file"},
      {"res/strings_us/c4d_strings.str", "res/strings_us/c4d_strings.str", "cannot open file"},
      {"res/description/Tsmall.h", "res/description/Tsmall.res", "missing its header"},
      {"res/strings_us/description/Tsmall.str", "res/description/Tsmall.res", "missing its strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remove);
    // The row before has deleted something, so the fixture is written again first.
    reset();
    fs::remove_all(root_ / c.remove);
    PluginResources res;
    // An entry put in beforehand shows that a failed load leaves the caller's resources untouched:
    // it must still be the only one afterwards.
    res.strings[1] = "kept";
    std::string error;
    EXPECT_FALSE(host::loadPluginResources(root_.string(), res, error));
    // rfind with position 0 matches only at the start, so the message has to begin with the path.
    EXPECT_EQ(error.rfind(path(c.named) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(res.strings.size(), 1u);
  }
  PluginResources res;
  std::string error;
  EXPECT_FALSE(host::loadPluginResources("/nonexistent/tessary", res, error));
  EXPECT_EQ(error, nativePath("/nonexistent/tessary/res") + ": resource folder not found");
}

TEST_F(TempResources, DialogStringsAreOptional) {
  fs::remove(root_ / "res/strings_us/dialogs/idd_test.str");
  // The default dialog takes its title from the string file just removed, so it is replaced. This
  // one uses a symbol with text in the main table and a literal string, neither of which needs
  // dialog strings.
  write("res/dialogs/idd_test.res", "DIALOG IDD_TEST { NAME IDS_BYE; BUTTON IDC_OK { NAME \"Go\"; } }\n");
  PluginResources res;
  std::string error;
  ASSERT_TRUE(host::loadPluginResources(root_.string(), res, error)) << error;
  EXPECT_EQ(res.findDialog(200)->root.text, "Bye");
  EXPECT_EQ(res.findDialog(200)->root.find(203)->text, "Go");
}

TEST_F(TempResources, AcceptsByteOrderMarkAndWindowsLineEnds) {
  // Besides the byte order mark and the line ends, this header has no include guard and no comma
  // after the last element.
  write("res/c4d_symbols.h",
        "\xEF\xBB\xBF#pragma once\r\nenum\r\n{\r\n  IDS_HELLO = 100, // hi\r\n  IDS_BYE = 101\r\n};\r\n");
  write("res/strings_us/c4d_strings.str", "STRINGTABLE\r\n{\r\n  IDS_HELLO \"H\xC3\xA9llo\";\r\n}\r\n");
  // The new header no longer defines the dialog's symbols, so the dialog would fail to load. Its
  // removal also shows that a plug-in may have no dialogs folder. The description keeps its own
  // header and still loads.
  fs::remove_all(root_ / "res/dialogs");
  PluginResources res;
  std::string error;
  ASSERT_TRUE(host::loadPluginResources(root_.string(), res, error)) << error;
  // The two bytes of the accented letter come through unchanged.
  EXPECT_EQ(*res.findString(100), "H\xC3\xA9llo");

  write("res/strings_us/c4d_strings.str", "STRINGTABLE\r\n{\r\n\r\n  IDS_HELLO \"Hello\"\r\n}\r\n");
  EXPECT_FALSE(host::loadPluginResources(root_.string(), res, error));
  EXPECT_EQ(error, path("res/strings_us/c4d_strings.str") + ":4: expected ';' after string");
}

TEST_F(TempResources, MalformedFilesFailAtTheirLine) {
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    // Counted from 1.
    int line;
    const char* reason;
  };
  const Case cases[] = {
      {"unterminated string", "res/strings_us/c4d_strings.str",
       "STRINGTABLE\n{\n  IDS_HELLO \"Hello\";\n  IDS_BYE \"Bye;\n}\n", 4, "unterminated string"},
      {"missing ';'", "res/strings_us/c4d_strings.str",
       "STRINGTABLE\n{\n  IDS_HELLO \"Hello\"\n  IDS_BYE \"Bye\";\n}\n", 3, "expected ';' after string"},
      {"unknown string symbol", "res/strings_us/c4d_strings.str",
       "STRINGTABLE\n{\n  IDS_HELLO \"Hello\";\n\n  IDS_HELO \"Bye\";\n}\n", 5, "unknown symbol IDS_HELO"},
      {"duplicate string", "res/strings_us/c4d_strings.str",
       "STRINGTABLE\n{\n  IDS_HELLO \"Hello\";\n  100 \"Again\";\n}\n", 4, "duplicate string ID 100 (first at line 3)"},
      {"text after the table", "res/strings_us/c4d_strings.str", "STRINGTABLE { }\n}\n", 2,
       "unexpected '}' after the end of the string table"},
      {"symbol without value", "res/c4d_symbols.h", "enum\n{\n  IDS_HELLO,\n  IDS_BYE = 101\n};\n", 3,
       "symbol IDS_HELLO needs a value (IDS_HELLO = number)"},
      {"duplicate symbol", "res/c4d_symbols.h", "enum {\n IDS_HELLO = 1,\n IDS_HELLO = 2 };\n", 3,
       "duplicate symbol IDS_HELLO (first defined at line 2)"},
      {"unterminated comment", "res/c4d_symbols.h", "enum { IDS_HELLO = 1 };\n\n/* open\n\n", 3,
       "unterminated comment"},
      {"real symbol value", "res/c4d_symbols.h", "enum {\n IDS_HELLO = 1.5 };\n", 2, "expected a whole number, got 1.5"},
      {"unknown symbol", "res/description/Tsmall.res",
       "CONTAINER Tsmall\n{\n  GROUP SMALL_GROUP\n  {\n    BOOL SMALL_OFF { }\n  }\n}\n", 5, "unknown symbol SMALL_OFF"},
      {"duplicate ID", "res/description/Tsmall.res",
       "CONTAINER Tsmall\n{\n  BOOL SMALL_ON { }\n  LONG SMALL_MODE { }\n\n  BOOL SMALL_ON { }\n}\n", 6,
       "duplicate ID 1000 (SMALL_ON), first used at line 3"},
      {"unclosed element", "res/description/Tsmall.res", "CONTAINER Tsmall\n{\n  BOOL SMALL_ON {\n}\n", 2,
       "'{' is not closed before the end of the file"},
      {"unknown element kind", "res/description/Tsmall.res", "CONTAINER Tsmall\n{\n  SLIDER SMALL_ON { }\n}\n", 3,
       "unknown element kind SLIDER"},
      {"cycle on a BOOL", "res/description/Tsmall.res",
       "CONTAINER Tsmall\n{\n  BOOL SMALL_ON\n  {\n    CYCLE { SMALL_MODE_A; }\n  }\n}\n", 5, "CYCLE is only allowed on LONG"},
      {"container name", "res/description/Tsmall.res", "\nCONTAINER Tbig { }\n", 2,
       "container Tbig does not match the file name Tsmall"},
      {"bad escape", "res/strings_us/description/Tsmall.str",
       "STRINGTABLE Tsmall\n{\n  Tsmall \"Small\";\n  SMALL_ON \"O\\tn\";\n}\n", 4,
       "bad escape '\\t' in string (only \\\", \\\\ and \\n)"},
      {"label of no element", "res/strings_us/description/Tsmall.str",
       "STRINGTABLE Tsmall\n{\n  SMALL_MODE_A \"A\";\n}\n", 3, "SMALL_MODE_A is not an element of Tsmall"},
      {"cycle label of another value", "res/strings_us/description/Tsmall.str",
       "STRINGTABLE Tsmall\n{\n  SMALL_MODE \"Mode\"\n  {\n    SMALL_ON \"On\";\n  }\n}\n", 5,
       "SMALL_ON is not a CYCLE value of SMALL_MODE"},
      {"wrong table name", "res/strings_us/description/Tsmall.str", "STRINGTABLE Tother { }\n", 1,
       "string table Tother does not match the description Tsmall"},
      {"missing closing brace", "res/dialogs/idd_test.res",
       "DIALOG IDD_TEST\n{\n  NAME IDS_TITLE;\n  BUTTON IDC_OK { NAME IDS_OK; }\n", 2,
       "'{' is not closed before the end of the file"},
      {"unknown gadget", "res/dialogs/idd_test.res", "DIALOG IDD_TEST\n{\n  GROUP {\n    LISTVIEW IDC_OK { }\n  }\n}\n",
       4, "unknown gadget kind LISTVIEW"},
      {"name without string", "res/dialogs/idd_test.res", "DIALOG IDD_TEST\n{\n\n  NAME IDC_OK;\n}\n", 4,
       "no string for IDC_OK"},
      {"duplicate gadget ID", "res/dialogs/idd_test.res",
       "DIALOG IDD_TEST\n{\n  BUTTON IDC_OK { }\n  CHECKBOX IDC_OK { }\n}\n", 4,
       "duplicate ID 203 (IDC_OK), first used at line 3"},
      {"property without ';'", "res/dialogs/idd_test.res",
       "DIALOG IDD_TEST\n{\n  GROUP {\n    SPACE 4, 4\n  }\n}\n", 4, "expected ';' after property SPACE"},
      {"dialog strings name", "res/strings_us/dialogs/idd_test.str", "\nDIALOGSTRINGS IDD_OTHER { }\n", 2,
       "dialog strings IDD_OTHER do not match the file name idd_test"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts back the valid set, so that each row has exactly one bad file.
    reset();
    write(c.file, c.text);
    PluginResources res;
    std::string error;
    EXPECT_FALSE(host::loadPluginResources(root_.string(), res, error));
    // The whole message is compared, so rewording an error in the reader means changing its row
    // here.
    EXPECT_EQ(error, path(c.file) + ":" + std::to_string(c.line) + ": " + c.reason);
    // Nothing read before the error may reach the caller, not even from files that were fine.
    EXPECT_TRUE(res.strings.empty() && res.descriptions.empty() && res.dialogs.empty());
  }
}

// ---- Icons -------------------------------------------------------------------------------------
TEST(PluginIcons, LoadAs32x32WithTransparency) {
  for (const char* name : {"UVWObj.tif", "UVDraw.tif", "UVMap.tif", "UVWObjTag.tif"}) {
    SCOPED_TRACE(name);
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    std::string error;
    ASSERT_TRUE(host::loadImageRGBA(kSource + "/res/" + name, w, h, rgba, error)) << error;
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    // Four bytes per pixel, so 32 x 32 x 4 = 4096. The loop below relies on this layout.
    ASSERT_EQ(rgba.size(), 32u * 32u * 4u);
    int clear = 0, opaque = 0;
    // Starts at 3 and steps by 4 to visit only the alpha bytes. Partly transparent pixels count as
    // neither clear nor opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) {
      clear += rgba[i] == 0;
      opaque += rgba[i] == 255;
    }
    // Loose lower limits: they catch an icon whose alpha channel was lost or came out empty
    // without fixing its exact drawing.
    EXPECT_GT(clear, 50);
    EXPECT_GT(opaque, 100);
  }
  // The grid icon's frame: rows are top first and colour is not premultiplied.
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  std::string error;
  ASSERT_TRUE(host::loadImageRGBA(kSource + "/res/UVWObj.tif", w, h, rgba, error)) << error;
  // The top left pixel lies outside the frame and is fully transparent.
  EXPECT_EQ(rgba[3], 0);
  // Column 5 of row 5, at byte (5 * 32 + 5) * 4 = 660.
  const unsigned char* frame = &rgba[(5 * 32 + 5) * 4];
  EXPECT_EQ(std::vector<int>(frame, frame + 4), (std::vector<int>{40, 44, 52, 255}));
}

TEST(PluginIcons, BadFilesFailNamingTheFile) {
  const TempFolder temp("tessary-icons");
  const std::string notTiff = temp.write("not-a-tiff.tif", "plain text\n").string();
  // One file exists but holds plain text, the other does not exist; both must fail with a message
  // that starts with the path.
  for (const std::string& file : {notTiff, std::string("/nonexistent/icon.tif")}) {
    // Odd starting values for the size and a 3-byte buffer show that a failed load leaves the
    // outputs as they were.
    int w = 7, h = 7;
    std::vector<unsigned char> rgba(3);
    std::string error;
    EXPECT_FALSE(host::loadImageRGBA(file, w, h, rgba, error));
    EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
    EXPECT_EQ(w, 7);
    EXPECT_EQ(rgba.size(), 3u);
  }
}

}  // namespace
