// The cursor and the bubble help over the view, and the redraw when the hover changes.
#include <gtest/gtest.h>

#include <set>

#include "host_resource.h"
#include "input_fixture.h"

namespace {

struct HoverCase {
  LONG hover;
  LONG x, y;  // a view pixel over it; for a handle (x < 0) its projected position
  LONG string;
};

TEST_F(InputTest, EveryHoverIdShowsItsCursorAndBubbleHelp) {
  start();
  const HoverCase cases[] = {
      {-1, 700, 550, 20000}, {0, -1, 0, 20001},     {1, -1, 0, 20002},     {2, -1, 0, 20003},
      {3, -1, 0, 20004},     {4, -1, 0, 20005},     {5, -1, 0, 20006},     {6, -1, 0, 20007},
      {7, -1, 0, 20008},     {8, -1, 0, 20009},     {100, 16, 24, 20010},  {101, 32, 24, 20011},
      {102, 48, 24, 20012},  {103, 64, 24, 20013},  {200, 16, 40, 20014},  {201, 32, 40, 20015},
      {202, 48, 40, 20016},  {203, 64, 40, 20017},  {204, 80, 40, 20018},  {205, 96, 40, 20019},
      {300, 16, 56, 20020},  {301, 32, 56, 20021},  {302, 48, 56, 20022},  {400, 16, 72, 20023},
      {401, 32, 72, 20024},
  };
  std::set<std::string> texts;
  for (const HoverCase& c : cases) {
    const Vector at = c.x < 0 ? handlePixel(c.hover) : Vector(Real(c.x), Real(c.y), 0);
    const host::CursorAnswer a = host::moveMouse(doc, at.x, at.y);
    EXPECT_TRUE(a.handled) << c.hover;
    EXPECT_EQ(tool->hover, c.hover);
    EXPECT_EQ(a.cursor, c.hover >= 100 ? MOUSE_POINT_HAND : MOUSE_NORMAL) << c.hover;
    EXPECT_EQ(a.bubbleString, c.string) << c.hover;
    EXPECT_EQ(toolinput::bubbleHelpString(c.hover), c.string);
    EXPECT_FALSE(a.bubble.empty()) << c.hover;
    texts.insert(a.bubble);
  }
  // Every help text is the tool's own and says something else.
  EXPECT_EQ(texts.size(), std::size(cases));
}

TEST_F(InputTest, HoverChangeRedrawsOnceAndEdgesOfTheViewAreHandled) {
  start();
  host::moveMouse(doc, 700, 550);
  const host::CursorAnswer onto = host::moveMouse(doc, 44, 20);
  EXPECT_EQ(tool->hover, 102);
  EXPECT_EQ(onto.redraws, 1u);
  EXPECT_EQ(host::drawViewsCalls().back(), kRedrawActiveView);
  EXPECT_EQ(onto.cursor, MOUSE_POINT_HAND);
  EXPECT_EQ(onto.bubbleString, 20012);
  const host::CursorAnswer within = host::moveMouse(doc, 52.9, 28.5);
  EXPECT_EQ(within.redraws, 0u);
  EXPECT_EQ(within.bubbleString, 20012);

  // A negative position is outside the view: false, and nothing is set.
  const host::CursorAnswer outside = host::moveMouse(doc, -1, 5);
  EXPECT_FALSE(outside.handled);
  EXPECT_FALSE(outside.hasCursor);
  EXPECT_FALSE(outside.hasBubble);
  EXPECT_EQ(tool->hover, 102);
  EXPECT_TRUE(host::moveMouse(doc, 0, 0).handled);
  // Far beyond any view the position still finds nothing rather than overflowing.
  EXPECT_TRUE(host::moveMouse(doc, 1e12, 1e12).handled);
  EXPECT_EQ(tool->hover, HANDLE_NONE);
}

TEST_F(InputTest, WithoutATargetTheCursorForbidsAndThereIsNoHelp) {
  start();
  host::moveMouse(doc, 44, 20);
  doc->SetActiveObject(nullptr);
  const host::CursorAnswer a = host::moveMouse(doc, 700, 550);
  EXPECT_TRUE(a.handled);
  EXPECT_EQ(a.cursor, MOUSE_FORBIDDEN);
  EXPECT_FALSE(a.hasBubble);
  EXPECT_EQ(a.redraws, 0u);
}

TEST(BubbleHelp, EveryStringOfTheTableHasAText) {
  host::PluginResources res;
  std::string error;
  ASSERT_TRUE(host::loadPluginResources(TESSARY_SOURCE_DIR, res, error)) << error;
  for (LONG id = 20000; id <= 20024; ++id) {
    const std::string* text = res.findString(int(id));
    ASSERT_TRUE(text) << id;
    EXPECT_FALSE(text->empty()) << id;
  }
}

}  // namespace
