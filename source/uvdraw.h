// The UV Draw Menu command: draws an object's UV layout into a bitmap.
#pragma once

#include "c4d.h"

// Dialog gadgets. Polygon selection tag k (in tag order) owns UVDRAW_SEL_COLOR + 2k and
// UVDRAW_SEL + 2k.
enum {
  UVDRAW_WIDTH = 100,
  UVDRAW_HEIGHT = 101,
  UVDRAW_FILLED = 102,
  UVDRAW_REST_COLOR = 110,
  UVDRAW_REST = 111,
  UVDRAW_ALL = 120,
  UVDRAW_NONE = 121,
  UVDRAW_WITH_MATERIAL = 122,
  UVDRAW_WITHOUT_MATERIAL = 123,
  UVDRAW_BLACK = 130,
  UVDRAW_PALETTE = 131,
  UVDRAW_SEL_COLOR = 200,
  UVDRAW_SEL = 201
};
// The bitmap size the dialog accepts.
enum { UVDRAW_MIN_SIZE = 10, UVDRAW_MAX_SIZE = 10000 };

// ---- Rasterising rules, free of the scene ------------------------------------------------------
struct UVDrawRGB {
  LONG r, g, b;
};
// Outline colour of a 0..1 colour, each component truncated (and kept within 0..255).
UVDrawRGB uvDrawOutline(const LVector& colour);
// The lighter tint a filled polygon gets under its outline.
UVDrawRGB uvDrawTint(const UVDrawRGB& outline);
// The fill position of UV (u, v) on a canvas whose last column and row are w1 and h1; the outline
// lies one pixel to the left. Huge coordinates are clamped, and one that is not a number counts
// as 0, so every input gives a valid pixel position.
GE_POINT2D uvDrawPoint(LReal u, LReal v, LONG w1, LONG h1);
// The fill positions of a polygon's corners, closed by repeating the first: 4 points for a
// triangle (c == d), 5 for a quad. A polygon reaching far beyond any canvas is first clipped to a
// bound in real coordinates, so its edges keep their directions; it then has more points. Returns
// the count written into out (room for UVDRAW_MAX_POINTS).
enum { UVDRAW_MAX_POINTS = 33 };
LONG uvDrawPolygon(const UVWStruct& uvw, const CPolygon& poly, LONG w1, LONG h1, GE_POINT2D* out);

class UVDrawMenu : public CommandData, public GeModalDialog {
 public:
  UVDrawMenu() = default;
  ~UVDrawMenu() override;

  Bool Execute(BaseDocument* doc) override;
  LONG GetState(BaseDocument* doc) override;

  Bool CreateLayout() override;
  Bool InitValues() override;
  Bool Command(LONG id, const BaseContainer& msg) override;
  Bool AskClose() override;

  // Palette colour i; colour 60 repeats colour 0.
  static LVector calcColor(LONG i);
  void draw();
  // The polygons sel holds.
  void drawPoly(GeClipMap* map, LVector colour, BaseSelect* sel);
  // All polygons, or with skipTagged those that no polygon selection tag holds.
  void drawPoly(GeClipMap* map, LVector colour, Bool skipTagged);

  BaseObject* object = nullptr;
  UVWTag* uvwTag = nullptr;
  LONG selCount = 0;
  LONG width = 1000;
  LONG height = 1000;
  Bool filled = false;

 private:
  void drawPolygons(GeClipMap* map, const LVector& colour, BaseSelect* sel, Bool skipTagged);
};

// True when a texture tag of the selection tag's object is restricted to that selection's name
// (for an unnamed selection: when one has no restriction).
Bool findMat(BaseTag* sel);
