// Viewport drawing and mouse input: the editor view a plug-in draws into (BaseDraw) and the
// window that runs its mouse drags (EditorWindow).
#pragma once

#include "c4d_container.h"
#include "c4d_types.h"

class BaseObject;

// Glyph types of BaseDraw::DrawHandle2D.
enum { DRAWHANDLE_MINI = 0, DRAWHANDLE_SMALL = 1, DRAWHANDLE_MIDDLE = 2, DRAWHANDLE_BIG = 3 };

// An editor view. Only the host creates views; a plug-in receives one in its drawing and input
// callbacks. 2D operations take view pixels (x to the right, y downwards, origin at the top left
// corner; the z of a position vector is ignored). 3D operations take points through the view's
// drawing matrix at level 12; at level 11.5 there is no drawing matrix and 3D points are world
// positions. Nothing here answers anything a caller must check.
class BaseDraw {
 public:
  // The colour of everything drawn after it (components 0 to 1); flags is 0.
  void SetPen(const Vector& color, LONG flags = 0);
  void DrawLine2D(const Vector& p1, const Vector& p2);
  void DrawPoint2D(const Vector& p);
  void DrawCircle2D(LONG mx, LONG my, Real radius);
  // The host's handle glyph of the given type (DRAWHANDLE_*) at a view position.
  void DrawHandle2D(const Vector& p, LONG type);
#ifdef API_R12
  // The frame of the 3D points drawn after it; op is not read (null).
  void SetMatrix_Matrix(BaseObject* op, const Matrix& mg);
#endif
  // A 3D line; flags is 0.
  void DrawLine(const Vector& p1, const Vector& p2, LONG flags);
  // A 3D circle: its centre is the offset of m, its two radius vectors the first two axes.
  void DrawCircle(const Matrix& m);
  // A filled triangle (the first three entries) or quad, with one colour per corner.
  void DrawPolygon(const Vector* points, const Vector* colors, Bool quad);
  // Transparency of what is drawn after it: 0 opaque to 255 invisible (clamped to that range).
  void SetTransparency(LONG transparency);
  // World to screen: x and y in view pixels, z the depth along the camera's viewing direction.
  // A point on the camera plane of a perspective view has no finite position.
  Vector WS(const Vector& p) const;
  // Whether world point p, projected into the view, lies within the host's pick range of the
  // view pixel (x, y).
  Bool PointInRange(const Vector& p, LONG x, LONG y) const;
  LONG GetWidth() const;
  LONG GetHeight() const;

 protected:
  BaseDraw() = default;
  BaseDraw(const BaseDraw&) = delete;
  BaseDraw& operator=(const BaseDraw&) = delete;
  ~BaseDraw() = default;
};

class BaseDrawHelp {
 protected:
  BaseDrawHelp() = default;
};

// Flags of MouseDragStart and the answers of MouseDrag and MouseDragEnd.
#ifdef API_R12
enum MOUSEDRAGFLAGS { MOUSEDRAGFLAGS_0 = 0, MOUSEDRAGFLAGS_DONTHIDEMOUSE = 2 };
enum MOUSEDRAGRESULT { MOUSEDRAGRESULT_ESCAPE = 1, MOUSEDRAGRESULT_FINISHED = 2, MOUSEDRAGRESULT_CONTINUE = 3 };
#else
typedef LONG MOUSEDRAGFLAGS;
typedef LONG MOUSEDRAGRESULT;
enum { MOUSEDRAGFLAGS_DONTHIDEMOUSE = 2 };
enum { MOUSEDRAGRESULT_ESCAPE = 1, MOUSEDRAGRESULT_FINISHED = 2, MOUSEDRAGRESULT_CONTINUE = 3 };
#endif

// Input message ids: the mouse position and the input channel.
enum {
  BFM_INPUT_X = 1768978040,        // 'ipvx'
  BFM_INPUT_Y = 1768978041,        // 'ipvy'
  BFM_INPUT_CHANNEL = 1768973153   // 'ipca'
};
// Mouse buttons as the drag start takes them, and the input channels they come from.
enum { KEY_MLEFT = 0xF000, KEY_MRIGHT = 0xF001 };
enum { BFM_INPUT_MOUSELEFT = 1, BFM_INPUT_MOUSERIGHT = 2 };
// Result ids of ToolData::GetCursorInfo and the host cursors.
enum { RESULT_CURSOR = 1, RESULT_BUBBLEHELP = 2 };
enum { MOUSE_NORMAL = 2, MOUSE_FORBIDDEN = 8, MOUSE_POINT_HAND = 19 };

// The window of a view: runs the host's mouse drag loop for a tool.
class EditorWindow {
 public:
  Bool MouseDragStart(LONG button, Real mx, Real my, MOUSEDRAGFLAGS flags);
  // The next step: writes the mouse movement since the last step and fills channels; answers
  // MOUSEDRAGRESULT_CONTINUE while the drag goes on.
  MOUSEDRAGRESULT MouseDrag(Real* dx, Real* dy, BaseContainer* channels);
  // Ends the drag; answers MOUSEDRAGRESULT_ESCAPE when the user cancelled it.
  MOUSEDRAGRESULT MouseDragEnd();

 protected:
  EditorWindow() = default;
  EditorWindow(const EditorWindow&) = delete;
  EditorWindow& operator=(const EditorWindow&) = delete;
  ~EditorWindow() = default;
};
