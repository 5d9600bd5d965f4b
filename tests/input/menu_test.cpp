// The viewport menu: where its items are hit, how they are drawn and in which pens, and the
// gizmo handles' hit test behind it.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "input_fixture.h"

namespace {

using host::DrawOp;

struct HitCase {
  const char* name;
  LONG x, y;
  Bool realtime, showMenu;
  LONG size;
  Matrix axes;  // the gizmo's frame
  LONG expected;
};

// A gizmo whose X move handle (at distance 20) lies under menu item 100 in the tilted view, at
// view pixel (10, 21.6).
const Matrix kUnderMenu(Vector(-150, 116, 0), axisX, axisY, axisZ);
// Frames whose X (or Y) axis points where Z does, so that their handles meet on the screen.
const Matrix kXOnZ(zero, axisZ, axisY, axisZ);
const Matrix kYOnZ(zero, axisX, axisZ, axisZ);

TEST_F(InputTest, HitTestFindsMenuCellsRowEndsAndHandlesInOrder) {
  start();
  const Matrix id;
  const HitCase cases[] = {
      {"first cell", 8, 16, false, true, 103, id, 100},
      {"row 0 ends at x 71", 71, 31, false, true, 103, id, 103},
      {"right of row 0", 72, 20, false, true, 103, id, HANDLE_NONE},
      {"y 5 truncates into row 0", 10, 5, false, true, 103, id, 100},
      {"y 0 is in no row", 10, 0, false, true, 103, id, HANDLE_NONE},
      {"left of the menu", 7, 40, false, true, 103, id, HANDLE_NONE},
      {"row 1 ends at x 103", 103, 40, false, true, 103, id, 205},
      {"right of row 1", 104, 40, false, true, 103, id, HANDLE_NONE},
      {"row 2 ends at x 55", 55, 50, false, true, 103, id, 302},
      {"right of row 2", 56, 50, false, true, 103, id, HANDLE_NONE},
      {"realtime box", 23, 70, true, true, 103, id, 400},
      {"no apply item while realtime", 24, 70, true, true, 103, id, HANDLE_NONE},
      {"apply item starts at x 24", 24, 70, false, true, 103, id, 401},
      {"apply item ends at x 39", 39, 70, false, true, 103, id, 401},
      {"right of row 3", 40, 70, false, true, 103, id, HANDLE_NONE},
      {"y 80 is below the menu", 10, 80, false, true, 103, id, HANDLE_NONE},
      {"menu before the gizmo", 10, 20, false, true, 20, kUnderMenu, 100},
      {"menu off: the gizmo decides", 10, 20, false, false, 20, kUnderMenu, 0},
      {"menu off: nothing there", 40, 20, false, false, 20, kUnderMenu, HANDLE_NONE},
      // Size 20: d = 0, the three handles of an axis coincide and the move handle wins.
      {"size 20: X at 20", 460, 300, false, true, 20, id, 0},
      {"size 20: Y at 20", 400, 252, false, true, 20, id, 1},
      // Size 100: d = 3, handles at 106, 97 and 88.
      {"size 100: X move", 718, 300, false, true, 100, id, 0},
      {"size 100: X scale", 691, 300, false, true, 100, id, 3},
      {"size 100: X rotate", 664, 300, false, true, 100, id, 6},
      {"size 100: Z rotate", 400, 458, false, true, 100, id, 8},
      // Size 33: d = 1, handles at 35, 32 and 29, 9 pixels apart, so their ranges overlap.
      {"move before scale", 500, 300, false, true, 33, id, 0},
      {"scale before rotate", 490, 300, false, true, 33, id, 3},
      {"X over Z", 400, 336, false, true, 20, kXOnZ, 0},
      {"Y over Z", 400, 336, false, true, 20, kYOnZ, 1},
  };
  for (const HitCase& c : cases) {
    settings().SetBool(UVMAPTOOL_REALTIME, c.realtime);
    settings().SetBool(UVMAPTOOL_SHOW_MENU, c.showMenu);
    tool->size = c.size;
    tool->axisMatrix = c.axes;
    EXPECT_EQ(tool->detectHandle(&view, c.x, c.y), c.expected) << c.name;
  }
}

// The items of a menu drawing, in drawing order, with the pen each was drawn in; a pen call
// starts the next item.
struct Item {
  LVector pen;
  std::vector<host::DrawCall> calls;
};
std::vector<Item> items(const host::View& v) {
  std::vector<Item> out;
  for (const host::DrawCall& c : v.log()) {
    if (c.op == DrawOp::Pen) out.push_back(Item{c.colors[0], {}});
    else if (!out.empty()) out.back().calls.push_back(c);
  }
  return out;
}
const LONG kItemIds[] = {100, 101, 102, 103, 200, 201, 202, 203, 204, 205, 300, 301, 302, 400, 401};

struct PenCase {
  const char* name;
  LONG type, axis, layout, hover;
  Bool realtime;
  std::set<LONG> current, hovered;  // items in selectedColor, in selectColor
};

TEST_F(InputTest, MenuPensShowTheCurrentChoiceBeforeTheHoveredItem) {
  start();
  const PenCase cases[] = {
      {"current choices", 2, 4, 1, HANDLE_NONE, false, {102, 204, 301}, {}},
      {"hovering the current choice", 2, 4, 1, 102, false, {102, 204, 301}, {}},
      {"hovering another item", 0, 0, 0, 203, false, {100, 200, 300}, {203}},
      {"choices outside their rows", 7, -1, 3, 101, false, {}, {101}},
      {"apply hovered", 0, 0, 0, 401, false, {100, 200, 300}, {401}},
      {"realtime box hovered", 0, 0, 0, 400, true, {100, 200, 300}, {400}},
  };
  for (const PenCase& c : cases) {
    settings().SetLong(UVMAPTOOL_LAYOUT, c.layout);
    settings().SetBool(UVMAPTOOL_REALTIME, c.realtime);
    tool->hover = c.hover;
    view.beginPass();
    tool->drawMenu(&view, c.type, c.axis);
    const std::vector<Item> drawn = items(view);
    ASSERT_EQ(drawn.size(), c.realtime ? 14u : 15u) << c.name;
    for (size_t k = 0; k < drawn.size(); ++k) {
      const LONG id = kItemIds[k];
      const Vector want = c.current.count(id) ? selectedColor : c.hovered.count(id) ? selectColor : handleColor;
      EXPECT_EQ(drawn[k].pen, LVector(want)) << c.name << ", item " << id;
    }
  }
}

TEST_F(InputTest, MenuMakesAFixedNumberOfCallsAndItsTickSitsInTheBoxOrAsApply) {
  start();
  for (Bool realtime : {true, false}) {
    settings().SetBool(UVMAPTOOL_REALTIME, realtime);
    view.beginPass();
    tool->drawMenu(&view, 0, 0);
    std::map<DrawOp, int> count;
    for (const host::DrawCall& c : view.log()) ++count[c.op];
    EXPECT_EQ(count, (std::map<DrawOp, int>{{DrawOp::Pen, realtime ? 14 : 15},
                                            {DrawOp::Line2D, 73},
                                            {DrawOp::Point2D, 4},
                                            {DrawOp::Circle2D, 1}}));
    // The tick: the last six lines, a closed chain through x = 8, 10, 12, 16, 18, 12 plus e.
    const LONG e = realtime ? 3 : 19;
    const LONG xs[] = {8, 10, 12, 16, 18, 12, 8}, ys[] = {72, 70, 72, 68, 70, 76, 72};
    const auto& log = view.log();
    ASSERT_GE(log.size(), 6u);
    for (int k = 0; k < 6; ++k) {
      const host::DrawCall& line = log[log.size() - 6 + size_t(k)];
      EXPECT_EQ(line.p[0], LVector(xs[k] + e, ys[k], 0));
      EXPECT_EQ(line.p[1], LVector(xs[k + 1] + e, ys[k + 1], 0));
    }
    // With realtime on the tick has no pen of its own: it is drawn in the box's.
    EXPECT_EQ(log[log.size() - 7].op, realtime ? DrawOp::Line2D : DrawOp::Pen);
  }
}

// Everything an item draws lies in the cell that the hit test gives to that item.
TEST_F(InputTest, EveryDrawnPixelOfAnItemHitsThatItem) {
  start();
  for (Bool realtime : {true, false}) {
    settings().SetBool(UVMAPTOOL_REALTIME, realtime);
    view.beginPass();
    tool->drawMenu(&view, 1, 1);
    const std::vector<Item> drawn = items(view);
    for (size_t k = 0; k < drawn.size(); ++k)
      for (const host::DrawCall& c : drawn[k].calls) {
        std::vector<LVector> pts(c.p, c.p + c.count);
        if (c.op == DrawOp::Circle2D)
          pts = {c.p[0] + LVector(c.radius, 0, 0), c.p[0] - LVector(c.radius, 0, 0), c.p[0] + LVector(0, c.radius, 0),
                 c.p[0] - LVector(0, c.radius, 0)};
        for (const LVector& p : pts)
          EXPECT_EQ(tool->detectHandle(&view, LONG(p.x), LONG(p.y)), kItemIds[k])
              << "item " << kItemIds[k] << " at (" << p.x << ", " << p.y << ")";
      }
  }
}

TEST(HandleDistances, FollowTheGizmoSize) {
  struct Case {
    LONG size;
    Real move, scale, rotate;
  } cases[] = {{20, 20, 20, 20}, {32, 32, 32, 32}, {33, 35, 32, 29}, {100, 106, 97, 88}, {103, 109, 100, 91}};
  for (const Case& c : cases) {
    const toolinput::HandleDistances t = toolinput::handleDistances(c.size);
    EXPECT_EQ(t.move, c.move) << c.size;
    EXPECT_EQ(t.scale, c.scale) << c.size;
    EXPECT_EQ(t.rotate, c.rotate) << c.size;
  }
}

}  // namespace
