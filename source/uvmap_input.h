// The rules of the UV map tool's viewport menu, handle hit test and mouse drags, free of the
// scene: the tool's callbacks gather the view and the settings, these decide.
#pragma once

#include "c4d.h"

namespace toolinput {

// The menu item at view pixel (x, y), x and y not negative, or HANDLE_NONE. The grid has cells
// of 16 x 16 pixels from (8, 16); the rows are cut by integer division, so y from 1 to 15 still
// falls into row 0. Row 3 holds the apply item only while realtime is off.
LONG menuItemAt(LONG x, LONG y, Bool realtime);

// Distances of the move, scale and rotate handles from the gizmo's origin along each axis, for
// the gizmo size (the unit size / 33 truncates, so below 33 all three coincide).
struct HandleDistances {
  Real move, scale, rotate;
};
HandleDistances handleDistances(LONG size);

// The string number of the bubble help for a hover id.
LONG bubbleHelpString(LONG hover);
// The host cursor for a hover id: the pointing hand over the menu, else the normal one.
LONG cursorFor(LONG hover);

// What a drag from a hover id changes: the setting (0 when the id starts no drag), the gizmo
// axis of a handle (-1 for the empty view) and the rotation component a rotate handle turns.
struct DragMapping {
  LONG setting;
  LONG axis;
  LONG component;
};
DragMapping dragMapping(LONG hover);

// The amount of one drag step (dx, dy) along a handle's axis on screen (sx, sy): the step's
// length times the cosine of the angle between the two, rounded up to a whole number. An axis
// with no length on screen, or with no finite screen position, counts the whole step length
// in the positive direction.
Real stepAlongAxis(LReal sx, LReal sy, LReal dx, LReal dy);

// The size after a step of amount g: every component for the empty view (axis -1), else the
// axis' component, by g / 100; no component below 0.01.
Vector sizeAfterStep(const Vector& size, LONG axis, Real g);

// The rotation (heading, pitch, bank) after turning by g / 10 degrees about the gizmo's own axis
// whose rotation component is `component`, taken the shortest way from old; the components the
// handle must not change are kept exactly.
Vector rotationAfterStep(const Vector& old, LONG component, Real g);

}  // namespace toolinput
