// The UV map tool in the view: its icon menu, the hit test of menu and gizmo handles, the cursor
// and bubble help, and the mouse input (menu choices and handle drags).
#include "uvmap_input.h"

#include <cmath>

#include "uvw.h"

namespace toolinput {

// Maps a view pixel to the menu item drawn there. The menu starts at x 8 and has 16-pixel cells,
// so the limits 63, 95 and 47 allow four, six and three columns. For x 30, y 40, left is 22, row
// is 1 and col is 1, which gives MENU_AXIS + 1. The last row loses its second cell while realtime
// is on, because drawMenu then draws no apply item.
LONG menuItemAt(LONG x, LONG y, Bool realtime) {
  const LONG left = x - 8;
  // This must come before the division, which truncates toward zero: a left of -5 would otherwise
  // land in column 0.
  if (left < 0) return HANDLE_NONE;
  const LONG row = (y - 16) / 16, col = left / 16;
  if (row == 0 && left <= 63) return MENU_PROJECTION + col;
  if (row == 1 && left <= 95) return MENU_AXIS + col;
  if (row == 2 && left <= 47) return MENU_LAYOUT + col;
  if (row == 3 && left < (realtime ? 16 : 32)) return MENU_REALTIME + col;
  return HANDLE_NONE;
}

// These must equal the positions drawAxis gives its pyramid, cube and sphere, including the
// whole-number division. A size of 100 gives a unit of 3 and distances of 106, 97 and 88.
HandleDistances handleDistances(LONG size) {
  const Real unit = Real(size / 33), move = Real(size) + 2 * unit;
  return HandleDistances{move, move - 3 * unit, move - 6 * unit};
}

// Shifts each group of hover ids onto one unbroken run of string ids: 0 to 8 become 20001 to
// 20009, 100 to 103 become 20010 to 20013, and 200 starts at 20014. An item added to a group
// therefore moves the offsets of the groups after it. The highest threshold has to be tested
// first.
LONG bubbleHelpString(LONG hover) {
  if (hover >= 400) return hover + 19623;
  if (hover >= 300) return hover + 19720;
  if (hover >= 200) return hover + 19814;
  if (hover >= 100) return hover + 19910;
  if (hover >= 0) return hover + 20001;
  return 20000;
}

LONG cursorFor(LONG hover) { return hover > 99 ? MOUSE_POINT_HAND : MOUSE_NORMAL; }

// Splits a handle id built as axis + 3 * kind. Hover 7 gives axis 1 and kind 2, the rotation
// vector. Turning about x changes pitch and about y heading, so axes 0 and 1 swap to components 1
// and 0. An empty view resizes all axes, and setting 0 tells MouseInput that there is nothing to
// drag.
DragMapping dragMapping(LONG hover) {
  if (hover < 0) return DragMapping{UVMAPTOOL_SIZE, -1, -1};
  if (hover > HANDLE_ROTATE + 2) return DragMapping{0, -1, -1};
  const LONG axis = hover % 3;
  return DragMapping{UVMAPTOOL_POSITION + 3 * (hover / 3), axis, axis == 2 ? 2 : 1 - axis};
}

// Projects the mouse movement (dx, dy) onto the axis's screen direction (sx, sy) and rounds up to
// a whole step. Direction (1, 1) with movement (3, 0) gives 2.12, so 3; movement (-3, 0) gives -2.
// Without a usable direction the angle stays 0 and the full length of the movement counts, never
// negative.
Real stepAlongAxis(LReal sx, LReal sy, LReal dx, LReal dy) {
  const LReal moved = dx * dx + dy * dy;
  const LReal root = std::sqrt((sx * sx + sy * sy) * moved);
  LReal angle = 0;
  // An axis on the camera plane has no finite screen direction: like an axis of no length.
  if (root != 0 && std::isfinite(root)) {
    // Rounding can push the quotient slightly past 1 or -1, where acos would return not-a-number.
    const LReal c = (sx * dx + sy * dy) / root;
    angle = c >= 1 ? 0 : c <= -1 ? 3.14159265358979323846 : std::acos(c);
  }
  return Real(std::ceil(std::cos(angle) * std::sqrt(moved)));
}

// One step is a hundredth, so g = 5 adds 0.05. A negative axis changes all three components.
Vector sizeAfterStep(const Vector& size, LONG axis, Real g) {
  const Real q = g * Real(0.01);
  Vector s = size;
  for (int c = 0; c < 3; ++c) {
    if (axis < 0 || axis == c) s[c] += q;
    // The negated test also replaces a component that is not a number. It runs for the components
    // that were not dragged too.
    if (!(s[c] >= Real(0.01))) s[c] = Real(0.01);
  }
  return s;
}

// Applies the turn in the tool's own frame by multiplying it on the right of the old rotation,
// then converts back to angles. A step is a tenth of a degree, so g = 10 turns by one degree.
Vector rotationAfterStep(const Vector& old, LONG component, Real g) {
  Vector turn = zero;
  turn[int(component)] = g * Real(0.1) * Real(0.017453292519943295);
  const Vector turned =
      MatrixToHPB(HPBToMatrix(old, ROTATIONORDER_HPB) * HPBToMatrix(turn, ROTATIONORDER_HPB), ROTATIONORDER_HPB);
  // The same orientation has many angle triples; the one closest to the old angles keeps the
  // values from jumping during a drag.
  Vector change = GetOptimalAngle(old, turned, ROTATIONORDER_HPB) - old;
  // Bank is the innermost rotation, so a bank turn alters only bank. Pitch does the same when bank
  // is 0, and heading when pitch and bank are 0. In those cases the other changes are conversion
  // residue and are dropped; otherwise all three angles may really change.
  if (component == 2) {
    change.x = change.y = 0;
  } else if (component == 1) {
    if (old.z == 0) change.x = change.z = 0;
  } else if (old.y == 0 && old.z == 0) {
    change.y = change.z = 0;
  }
  return old + change;
}

}  // namespace toolinput

namespace {

using namespace toolinput;

// ---- The menu's pictures -------------------------------------------------------------------
// Each item is a stream of primitives in view pixels, ended by END: CHAIN n and n points (lines
// from each point to the next), LINES n and n pairs of points, POINTS n and n points, CIRCLE
// with centre and radius.
enum : short { END, CHAIN, LINES, POINTS, CIRCLE };

// Coordinates are absolute view pixels and must stay inside the cells menuItemAt tests: this
// square spans x 10 to 22 and y 18 to 30, within the first cell at x 8 to 23.
const short kFlat[] = {CHAIN, 5, 10, 18, 22, 18, 22, 30, 10, 30, 10, 18, END};
const short kCube[] = {CHAIN, 5, 25, 21, 35, 21, 35, 31, 25, 31, 25, 21,
                       LINES, 3, 25, 21, 29, 17, 35, 21, 39, 17, 35, 31, 39, 27,
                       CHAIN, 3, 29, 17, 39, 17, 39, 27, END};
const short kSphere[] = {CIRCLE, 48, 24, 6, END};
const short kCylinder[] = {POINTS, 4,  59, 19, 69, 19, 59, 29, 69, 29,
                           LINES,  11, 58, 20, 58, 28, 70, 20, 70, 28, 60, 18, 61, 18, 60, 20, 61, 20,
                           60,     30, 61, 30, 67, 18, 68, 18, 67, 20, 68, 20, 67, 30, 68, 30,
                           62,     17, 66, 17, 62, 21, 66, 21, 62, 31, 66, 31, END};
const short kPlusX[] = {LINES, 4, 9, 33, 17, 47, 9, 47, 17, 33, 17, 40, 23, 40, 20, 37, 20, 43, END};
const short kMinusX[] = {LINES, 3, 25, 33, 33, 47, 25, 47, 33, 33, 33, 40, 39, 40, END};
const short kPlusY[] = {LINES, 5, 41, 33, 44, 40, 45, 41, 45, 47, 46, 40, 49, 33, 49, 40, 55, 40, 52, 37, 52, 43, END};
const short kMinusY[] = {LINES, 4, 57, 33, 60, 40, 61, 41, 61, 47, 62, 40, 65, 33, 65, 40, 71, 40, END};
const short kPlusZ[] = {CHAIN, 4, 73, 33, 81, 33, 73, 47, 81, 47, LINES, 2, 81, 40, 87, 40, 84, 37, 84, 43, END};
const short kMinusZ[] = {CHAIN, 4, 89, 33, 97, 33, 89, 47, 97, 47, LINES, 1, 97, 40, 103, 40, END};
const short kLayout0[] = {CHAIN, 5, 10, 50, 22, 50, 22, 62, 10, 62, 10, 50, END};
const short kLayout1[] = {CHAIN, 5, 26, 50, 38, 50, 38, 62, 26, 62, 26, 50, LINES, 1, 26, 56, 38, 56, END};
const short kLayout2[] = {CHAIN, 5, 42, 50, 54, 50, 54, 62, 42, 62, 42, 50, LINES, 1, 48, 50, 48, 62, END};
const short kBox[] = {CHAIN, 5, 9, 65, 23, 65, 23, 79, 9, 79, 9, 65, END};
// Drawn shifted to the right: by 3 into the realtime box, by 19 as the apply item.
const short kTick[] = {CHAIN, 7, 8, 72, 10, 70, 12, 72, 16, 68, 18, 70, 12, 76, 8, 72, END};

// The index in these three tables is the stored setting value, so their order cannot change
// independently of it.
const short* const kProjectionIcons[4] = {kFlat, kCube, kSphere, kCylinder};
const short* const kAxisIcons[6] = {kPlusX, kMinusX, kPlusY, kMinusY, kPlusZ, kMinusZ};
const short* const kLayoutIcons[3] = {kLayout0, kLayout1, kLayout2};

void drawPicture(BaseDraw* bd, const short* ops, LONG shift = 0) {
  auto at = [&](const short* p) { return Vector(Real(p[0] + shift), Real(p[1]), 0); };
  while (*ops != END) {
    const short kind = *ops++;
    if (kind == CIRCLE) {
      bd->DrawCircle2D(ops[0] + shift, ops[1], Real(ops[2]));
      ops += 3;
      continue;
    }
    // The count must match the numbers that follow; otherwise the walk loses its place and may run
    // past END.
    const short n = *ops++;
    for (short k = 0; k < n; ++k) {
      if (kind == CHAIN && k + 1 < n) bd->DrawLine2D(at(ops + 2 * k), at(ops + 2 * k + 2));
      if (kind == LINES) bd->DrawLine2D(at(ops + 4 * k), at(ops + 4 * k + 2));
      if (kind == POINTS) bd->DrawPoint2D(at(ops + 2 * k));
    }
    // A LINES entry takes four numbers, a point two.
    ops += (kind == LINES ? 4 : 2) * n;
  }
}

const Vector& axisOf(const Matrix& m, LONG i) { return i == 0 ? m.v1 : i == 1 ? m.v2 : m.v3; }

// A view position as a whole pixel, truncated; beyond the 32-bit range nothing is there anyway.
LONG pixel(Real v) { return v >= Real(2147483647.0) ? 2147483647 : LONG(v); }

}  // namespace

void UVMapTool::drawMenu(BaseDraw* bd, LONG type, LONG axis) {
  if (!bd || !data) return;
  // The current choice outranks the hover highlight.
  auto pen = [&](Bool current, LONG id) {
    bd->SetPen(current ? selectedColor : hover == id ? selectColor : handleColor, 0);
  };
  for (LONG t = 0; t < 4; ++t) {
    pen(type == t, MENU_PROJECTION + t);
    drawPicture(bd, kProjectionIcons[t]);
  }
  for (LONG a = 0; a < 6; ++a) {
    pen(axis == a, MENU_AXIS + a);
    drawPicture(bd, kAxisIcons[a]);
  }
  const LONG layout = data->GetLong(UVMAPTOOL_LAYOUT);
  for (LONG l = 0; l < 3; ++l) {
    pen(layout == l, MENU_LAYOUT + l);
    drawPicture(bd, kLayoutIcons[l]);
  }
  pen(false, MENU_REALTIME);
  drawPicture(bd, kBox);
  if (data->GetBool(UVMAPTOOL_REALTIME)) {
    drawPicture(bd, kTick, 3);
  } else {
    pen(false, MENU_APPLY);
    drawPicture(bd, kTick, 19);
  }
}

// The menu is tested first, so an icon lying over a gizmo handle wins.
LONG UVMapTool::detectHandle(BaseDraw* bd, LONG x, LONG y) {
  if (data && data->GetBool(UVMAPTOOL_SHOW_MENU)) {
    const LONG item = menuItemAt(x, y, data->GetBool(UVMAPTOOL_REALTIME));
    if (item != HANDLE_NONE) return item;
  }
  if (!bd) return HANDLE_NONE;
  const HandleDistances t = handleDistances(size);
  // axisMatrix comes from the last drawAxis call and has unit-length axes, so these distances hold
  // whatever the tool's size setting.
  const Real along[3] = {t.move, t.scale, t.rotate};
  for (LONG i = 0; i < 3; ++i)
    for (LONG kind = 0; kind < 3; ++kind)
      if (bd->PointInRange(axisMatrix.off + axisOf(axisMatrix, i) * along[kind], x, y)) return i + 3 * kind;
  return HANDLE_NONE;
}

Bool UVMapTool::GetCursorInfo(BaseDocument* doc, BaseContainer& settings, BaseDraw* bd, Real x, Real y,
                              BaseContainer& bc) {
  (void)settings;
  // Written so that not-a-number is rejected as well; pixel then needs only its upper limit.
  if (!(x >= 0) || !(y >= 0)) return false;
  if (!checkOK(doc)) {
    bc.SetLong(RESULT_CURSOR, MOUSE_FORBIDDEN);
    return true;
  }
  const LONG h = detectHandle(bd, pixel(x), pixel(y));
  if (h != hover) {
    // MouseInput does no hit test of its own and acts on this stored value.
    hover = h;
    DrawViews(kRedrawActiveView);
  }
  bc.SetLong(RESULT_CURSOR, cursorFor(hover));
  bc.SetString(RESULT_BUBBLEHELP, GeLoadString(bubbleHelpString(hover)));
  return true;
}

namespace {

// After every change made in the view: the open panel follows while its live option is on.
void refreshPanel(UVMapTool& tool) {
  if (tool.dlg && tool.data->GetBool(UVMAPTOOL_LIVE_DIALOG)) tool.dlg->InitValues();
}

// A menu choice of a setting; choosing the current value changes and redraws nothing.
Bool choose(UVMapTool& tool, LONG id, LONG value) {
  if (tool.data->GetLong(id) == value) return true;
  tool.data->SetLong(id, value);
  refreshPanel(tool);
  tool.updateUVW(true);
  DrawViews(kRedrawActiveView);
  return true;
}

// The new value of the dragged setting after one step (dx, dy).
Vector dragged(const UVMapTool& tool, BaseDraw* bd, const DragMapping& map, Real dx, Real dy) {
  const Vector old = tool.data->GetVector(map.setting, zero);
  // Moving right or up counts as positive, since view y grows downwards. Rotation handles and
  // drags of the empty view use this value directly.
  Real g = dx - dy;
  if (map.axis >= 0 && map.setting != UVMAPTOOL_ROTATION) {
    const Matrix m = tool.objMatrix * tool.coord;
    // Projects the axis origin and a point one unit along the axis; their difference is the axis's
    // direction on screen.
    const Vector a = bd->WS(m.off), b = bd->WS(m.off + axisOf(m, map.axis).GetNormalized());
    g = stepAlongAxis(LReal(b.x) - LReal(a.x), LReal(b.y) - LReal(a.y), dx, dy);
  }
  // The axis is normalized so that the tool's size does not scale the step.
  if (map.setting == UVMAPTOOL_POSITION) return old + axisOf(tool.coord, map.axis).GetNormalized() * g;
  if (map.setting == UVMAPTOOL_SIZE) return sizeAfterStep(old, map.axis, g);
  return rotationAfterStep(old, map.component, g);
}

}  // namespace

Bool UVMapTool::MouseInput(BaseDocument* doc, BaseContainer& settings, BaseDraw* bd, EditorWindow* win,
                           const BaseContainer& msg) {
  (void)settings;
  if (!checkOK(doc)) return true;
  if (hover == MENU_REALTIME) {
    const Bool on = !data->GetBool(UVMAPTOOL_REALTIME);
    data->SetBool(UVMAPTOOL_REALTIME, on);
    refreshPanel(*this);
    // The undo step has to be recorded before the UVs are recomputed.
    if (on && initUndo()) updateUVW(true);
    DrawViews(kRedrawActiveView);
    return true;
  }
  if (hover == MENU_APPLY) {
    if (!initUndo()) return false;
    updateUVW(false);
    DrawViews(kRedrawActiveView);
    return true;
  }
  if (hover >= MENU_LAYOUT && hover < MENU_LAYOUT + 100) return choose(*this, UVMAPTOOL_LAYOUT, hover - MENU_LAYOUT);
  if (hover >= MENU_AXIS && hover < MENU_AXIS + 100) return choose(*this, UVMAPTOOL_AXIS, hover - MENU_AXIS);
  if (hover >= MENU_PROJECTION && hover < MENU_PROJECTION + 100)
    return choose(*this, UVMAPTOOL_PROJECTION, hover - MENU_PROJECTION);

  // A drag of the empty view or of a gizmo handle.
  const Real mx = msg.GetReal(BFM_INPUT_X, 0), my = msg.GetReal(BFM_INPUT_Y, 0);
  const LONG channel = msg.GetLong(BFM_INPUT_CHANNEL, 0);
  if (channel != BFM_INPUT_MOUSELEFT && channel != BFM_INPUT_MOUSERIGHT) return true;
  const DragMapping map = dragMapping(hover);
  if (!map.setting || !bd || !win) return true;
  // Kept so that Escape can restore it after the loop has overwritten the setting.
  const Vector start = data->GetVector(map.setting, zero);
  auto refresh = [&] {
    refreshPanel(*this);
    // coord is derived from the stored vectors and the next step reads it in dragged, so it must
    // be rebuilt after each change.
    updateCoord();
    updateUVW(true);
    DrawViews(kRedrawActiveView);
  };

  BaseContainer channels;
  win->MouseDragStart(channel == BFM_INPUT_MOUSELEFT ? KEY_MLEFT : KEY_MRIGHT, mx, my, MOUSEDRAGFLAGS_DONTHIDEMOUSE);
  Real dx = 0, dy = 0;
  while (win->MouseDrag(&dx, &dy, &channels) == MOUSEDRAGRESULT_CONTINUE) {
    // A step without movement changes nothing; one that is not a number is no movement either.
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) continue;
    // Each step builds on the value the previous one stored, not on start.
    data->SetVector(map.setting, dragged(*this, bd, map, dx, dy));
    refresh();
  }
  if (win->MouseDragEnd() == MOUSEDRAGRESULT_ESCAPE) {
    data->SetVector(map.setting, start);
    refresh();
  }
  return true;
}
