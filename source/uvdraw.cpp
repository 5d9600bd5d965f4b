// The UV Draw Menu command and its dialog.
#include "uvdraw.h"

#include <algorithm>
#include <cmath>

#include "uvw.h"

namespace {

// Palette rows: the components of six colours each, in thirds.
const signed char order[10][3] = {{3, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 2, 2}, {3, 1, 1},
                                  {2, 1, 1}, {3, 2, 1}, {3, 2, 0}, {3, 1, 0}, {2, 1, 0}};

#ifdef API_R12
const LONG kCanvasBits = 24;
#else
const LONG kCanvasBits = 32;
#endif

// Far outside any canvas, yet room to move by a pixel without overflow.
const LReal kPixelLimit = 1073741824.0;
// Beyond any canvas size times a UV, yet far enough from the largest double that clipping
// arithmetic on it stays finite.
const LReal kRealLimit = 1e300;
// Room for a polygon clipped to the pixel bound: each of its at most four edges keeps one piece,
// and the pieces along the bound between them stay well below this; clipping never writes past.
const LONG kClipRoom = UVDRAW_MAX_POINTS - 1;

const LONG kColumnsPerTags = 25;

// Polygon selection tags in tag order: from the object's first one along its tag list.
BaseTag* firstSelTag(BaseObject* op) { return op ? op->GetTag(Tpolygonselection) : nullptr; }
BaseTag* nextSelTag(BaseTag* tag) {
  do {
    tag = tag->GetNext();
  } while (tag && !tag->IsInstanceOf(Tpolygonselection));
  return tag;
}

// The object and UVW tag the command works on: the active UVW tag with its object, else the
// active object with its first UVW tag; the object must be a polygon object.
Bool resolveTarget(BaseDocument* doc, BaseObject*& op, UVWTag*& tag) {
  if (!doc) return false;
  BaseTag* active = doc->GetActiveTag();
  if (active && active->IsInstanceOf(Tuvw)) {
    op = active->GetObject();
    tag = static_cast<UVWTag*>(active);
  } else {
    op = doc->GetActiveObject();
    tag = op ? static_cast<UVWTag*>(op->GetTag(Tuvw)) : nullptr;
  }
  return op && tag && op->IsInstanceOf(Opolygon);
}

LONG toByte(LReal c) {
  LReal v = c * 255;
  if (!(v > 0)) return 0;  // negative or not a number
  return v >= 255 ? 255 : LONG(v);
}

// A fill position before it is truncated to a pixel; one that is not a number counts as the
// offset alone.
struct RealPoint {
  LReal x, y;
};
LReal toReal(LReal scale, LReal t, LReal offset) {
  const LReal p = scale * t + offset;
  if (std::isnan(p)) return offset;
  return std::min(std::max(p, -kRealLimit), kRealLimit);
}
RealPoint toReal(const Vector& uv, LONG w1, LONG h1) { return {toReal(w1, uv.x, 1.5), toReal(h1, uv.y, 0.5)}; }

LONG toPixel(LReal p) { return LONG(std::min(std::max(p, -kPixelLimit), kPixelLimit)); }

bool withinPixels(const RealPoint& p) { return std::fabs(p.x) <= kPixelLimit && std::fabs(p.y) <= kPixelLimit; }

// The part of the closed polygon in[0 .. n - 1] on the inner side of one bound of the pixel
// square (x when alongX, else y; below the bound when upper, else above), into out; its count.
LONG clipAgainst(const RealPoint* in, LONG n, bool alongX, bool upper, RealPoint* out) {
  const LReal bound = upper ? kPixelLimit : -kPixelLimit;
  auto coord = [alongX](const RealPoint& p) { return alongX ? p.x : p.y; };
  auto inside = [&](const RealPoint& p) { return upper ? coord(p) <= bound : coord(p) >= bound; };
  LONG m = 0;
  for (LONG k = 0; k < n && m < kClipRoom; ++k) {
    const RealPoint& a = in[k == 0 ? n - 1 : k - 1];
    const RealPoint& b = in[k];
    if (inside(a) != inside(b)) {
      // Where the edge crosses the bound, on the edge's own line.
      const LReal t = (bound - coord(a)) / (coord(b) - coord(a));
      out[m++] = alongX ? RealPoint{bound, a.y + t * (b.y - a.y)} : RealPoint{a.x + t * (b.x - a.x), bound};
    }
    if (inside(b) && m < kClipRoom) out[m++] = b;
  }
  return m;
}

// Clips the polygon p[0 .. n - 1] to the pixel square in place; its new count, 0 when nothing of
// it lies inside.
LONG clipToPixels(RealPoint* p, LONG n) {
  RealPoint other[kClipRoom];
  n = clipAgainst(p, n, true, false, other);
  n = clipAgainst(other, n, true, true, p);
  n = clipAgainst(p, n, false, false, other);
  return clipAgainst(other, n, false, true, p);
}

}  // namespace

// ---- Rasterising rules ------------------------------------------------------------------------

UVDrawRGB uvDrawOutline(const LVector& colour) { return {toByte(colour.x), toByte(colour.y), toByte(colour.z)}; }

UVDrawRGB uvDrawTint(const UVDrawRGB& c) { return {(c.r + 255) >> 1, (c.g + 255) >> 1, (c.b + 255) >> 1}; }

GE_POINT2D uvDrawPoint(LReal u, LReal v, LONG w1, LONG h1) {
  GE_POINT2D p;
  p.x = toPixel(toReal(w1, u, 1.5));
  p.y = toPixel(toReal(h1, v, 0.5));
  return p;
}

LONG uvDrawPolygon(const UVWStruct& uvw, const CPolygon& poly, LONG w1, LONG h1, GE_POINT2D* out) {
  const Vector corners[4] = {uvw.a, uvw.b, uvw.c, uvw.d};
  LONG n = poly.c == poly.d ? 3 : 4;
  RealPoint p[kClipRoom];
  bool within = true;
  for (LONG k = 0; k < n; ++k) {
    p[k] = toReal(corners[k], w1, h1);
    within = within && withinPixels(p[k]);
  }
  // Far corners are clipped in real coordinates, so that every edge keeps its direction. A
  // polygon wholly beyond the bound keeps its corners, clamped to it, still off every canvas.
  if (!within) {
    const LONG clipped = clipToPixels(p, n);
    if (clipped > 0) n = clipped;
    else
      for (LONG k = 0; k < n; ++k) p[k] = toReal(corners[k], w1, h1);
  }
  for (LONG k = 0; k < n; ++k) out[k] = GE_POINT2D{toPixel(p[k].x), toPixel(p[k].y)};
  out[n] = out[0];
  return n + 1;
}

// ---- The command ------------------------------------------------------------------------------

UVDrawMenu::~UVDrawMenu() {}

LONG UVDrawMenu::GetState(BaseDocument* doc) {
  BaseObject* op = nullptr;
  UVWTag* tag = nullptr;
  return resolveTarget(doc, op, tag) ? CMD_ENABLED : 0;
}

Bool UVDrawMenu::Execute(BaseDocument* doc) {
  BaseObject* op = nullptr;
  UVWTag* tag = nullptr;
  if (!resolveTarget(doc, op, tag)) return false;
  object = op;
  uvwTag = tag;
  selCount = 0;
  for (BaseTag* t = firstSelTag(object); t; t = nextSelTag(t)) ++selCount;
  return Open(-1, -1, 0, 0, 0);
}

// ---- The dialog -------------------------------------------------------------------------------

Bool UVDrawMenu::CreateLayout() {
  if (!GeDialog::CreateLayout()) return false;
  SetTitle(GeLoadString(11000));

  GroupBegin(0, BFH_LEFT, 4, 1, "", 0);
  AddStaticText(-1, BFH_LEFT, 100, 0, GeLoadString(11001), BORDER_NONE);
  AddEditNumberArrows(UVDRAW_WIDTH, BFH_LEFT, 100, 0);
  AddStaticText(-1, BFH_LEFT, 100, 0, GeLoadString(11002), BORDER_NONE);
  AddEditNumberArrows(UVDRAW_HEIGHT, BFH_LEFT, 100, 0);
  GroupEnd();

  AddCheckbox(UVDRAW_FILLED, BFH_LEFT, 300, 0, GeLoadString(11003));
  AddSeparatorH(120, BFH_FIT);

  // Up to 24 tags one colour and checkbox pair stands per row; every 25 more add a pair.
  GroupBegin(0, BFH_LEFT, (selCount / kColumnsPerTags) * 2 + 2, 0, "", 0);
  AddColorField(UVDRAW_REST_COLOR, BFH_LEFT, 40, 12, 0);
  AddCheckbox(UVDRAW_REST, BFH_LEFT, 160, 0, GeLoadString(11004));
  LONG k = 0;
  for (BaseTag* t = firstSelTag(object); t; t = nextSelTag(t), ++k) {
    AddColorField(UVDRAW_SEL_COLOR + 2 * k, BFH_LEFT, 40, 12, 0);
    AddCheckbox(UVDRAW_SEL + 2 * k, BFH_LEFT, 160, 0, t->GetName());
  }
  GroupEnd();

  if (selCount > 0) {
    AddSeparatorH(120, BFH_FIT);
    GroupBegin(0, BFH_LEFT, 5, 0, "", 0);
    AddStaticText(-1, BFH_LEFT, 80, 0, GeLoadString(11005), BORDER_NONE);
    AddButton(UVDRAW_ALL, BFH_LEFT, 80, 0, GeLoadString(11006));
    AddButton(UVDRAW_NONE, BFH_LEFT, 80, 0, GeLoadString(11007));
    AddButton(UVDRAW_WITH_MATERIAL, BFH_LEFT, 80, 0, GeLoadString(11008));
    AddButton(UVDRAW_WITHOUT_MATERIAL, BFH_LEFT, 80, 0, GeLoadString(11009));
    AddStaticText(-1, BFH_LEFT, 80, 0, GeLoadString(11010), BORDER_NONE);
    AddButton(UVDRAW_BLACK, BFH_LEFT, 80, 0, GeLoadString(11011));
    AddButton(UVDRAW_PALETTE, BFH_LEFT, 80, 0, GeLoadString(11012));
    GroupEnd();
  }

  AddSeparatorH(120, BFH_FIT);
  AddDlgGroup(DLG_OK | DLG_CANCEL);
  return true;
}

Bool UVDrawMenu::InitValues() {
  SetLong(UVDRAW_WIDTH, width, UVDRAW_MIN_SIZE, UVDRAW_MAX_SIZE, 10, 0);
  SetLong(UVDRAW_HEIGHT, height, UVDRAW_MIN_SIZE, UVDRAW_MAX_SIZE, 10, 0);
  SetBool(UVDRAW_FILLED, filled);
  SetColorField(UVDRAW_REST_COLOR, Vector(0, 0, 0), 1.0, 1.0, 1);
  SetBool(UVDRAW_REST, true);
  for (LONG k = 0; k < selCount; ++k) {
    SetColorField(UVDRAW_SEL_COLOR + 2 * k, Vector(calcColor(k)), 1.0, 1.0, 1);
    SetBool(UVDRAW_SEL + 2 * k, true);
  }
  return true;
}

Bool UVDrawMenu::Command(LONG id, const BaseContainer& msg) {
  (void)msg;
  switch (id) {
    case UVDRAW_ALL:
    case UVDRAW_NONE:
    case UVDRAW_WITH_MATERIAL:
    case UVDRAW_WITHOUT_MATERIAL: {
      SetBool(UVDRAW_REST, id == UVDRAW_ALL);
      LONG k = 0;
      for (BaseTag* t = firstSelTag(object); t; t = nextSelTag(t), ++k) {
        Bool on = id == UVDRAW_ALL;
        if (id == UVDRAW_WITH_MATERIAL) on = findMat(t);
        if (id == UVDRAW_WITHOUT_MATERIAL) on = !findMat(t);
        SetBool(UVDRAW_SEL + 2 * k, on);
      }
      break;
    }
    case UVDRAW_BLACK:
    case UVDRAW_PALETTE:
      if (selCount < 1) break;
      for (LONG k = 0; k < selCount; ++k)
        SetColorField(UVDRAW_SEL_COLOR + 2 * k, id == UVDRAW_BLACK ? Vector(0, 0, 0) : Vector(calcColor(k)), 1.0,
                      1.0, 1);
      break;
    default:
      break;
  }
  return true;
}

Bool UVDrawMenu::AskClose() {
  // Sizes outside the field's range count as failed reads: the dialog stays open.
  LONG value = 0;
  if (!GetLong(UVDRAW_WIDTH, value) || value < UVDRAW_MIN_SIZE || value > UVDRAW_MAX_SIZE) return true;
  width = value;
  if (!GetLong(UVDRAW_HEIGHT, value) || value < UVDRAW_MIN_SIZE || value > UVDRAW_MAX_SIZE) return true;
  height = value;
  Bool on = false;
  if (!GetBool(UVDRAW_FILLED, on)) return true;
  filled = on;
  draw();
  return false;
}

// ---- Palette and materials --------------------------------------------------------------------

LVector UVDrawMenu::calcColor(LONG i) {
  i %= 60;
  if (i < 0) i += 60;  // negative numbers wrap too, instead of reading before the table
  const LONG row = i / 6, k = i % 6;
  const signed char* o = order[row];
  signed char t[3] = {o[0], o[1], o[2]};
  if (k >= 3) {
    if (row >= 6) {
      t[1] = o[2];
      t[2] = o[1];
    } else {
      t[2] = o[0];
    }
  }
  return LVector(t[k % 3], t[(k + 2) % 3], t[(k + 1) % 3]) / 3.0;
}

Bool findMat(BaseTag* sel) {
  BaseObject* op = sel ? sel->GetObject() : nullptr;
  if (!op) return false;
  const String name = sel->GetName();
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
    if (!t->IsInstanceOf(Ttexture)) continue;
    // An unnamed selection matches a texture tag without a restriction: that one covers the whole
    // object, the selection's polygons included.
    if (t->GetDataInstance()->GetString(TEXTURETAG_RESTRICTION) == name) return true;
  }
  return false;
}

// ---- Rendering --------------------------------------------------------------------------------

void UVDrawMenu::draw() {
  GeClipMap* map = GeClipMap::Alloc();
  if (!map) return;
  if (map->Init(width, height, kCanvasBits) != IMAGERESULT_OK) {
    GeClipMap::Free(map);
    return;
  }
  map->SetDrawMode(GE_CM_DRAWMODE_COPY, 0);
  map->BeginDraw();
  map->SetColor(255, 255, 255, 255);
  map->FillRect(0, 0, width, height);

  Vector colour;
  Real brightness = 0;
  Bool on = false;
  if (GetBool(UVDRAW_REST, on) && on && GetColorField(UVDRAW_REST_COLOR, colour, brightness))
    drawPoly(map, LVector(colour), selCount != 0);
  LONG k = 0;
  for (BaseTag* t = firstSelTag(object); t; t = nextSelTag(t), ++k) {
    if (GetBool(UVDRAW_SEL + 2 * k, on) && on && GetColorField(UVDRAW_SEL_COLOR + 2 * k, colour, brightness))
      drawPoly(map, LVector(colour), static_cast<SelectionTag*>(t)->GetBaseSelect());
  }

  map->EndDraw();
  ShowBitmap(map->GetBitmap());
  GeClipMap::Free(map);
}

void UVDrawMenu::drawPoly(GeClipMap* map, LVector colour, BaseSelect* sel) {
  if (sel) drawPolygons(map, colour, sel, false);
}

void UVDrawMenu::drawPoly(GeClipMap* map, LVector colour, Bool skipTagged) {
  drawPolygons(map, colour, nullptr, skipTagged);
}

void UVDrawMenu::drawPolygons(GeClipMap* map, const LVector& colour, BaseSelect* sel, Bool skipTagged) {
  if (!map || !object || !uvwTag || !object->IsInstanceOf(Opolygon)) return;
  const PolygonObject* op = static_cast<const PolygonObject*>(object);
  const UVDrawRGB c = uvDrawOutline(colour), tint = uvDrawTint(c);
  // A tag with more entries than the object has polygons has nothing to pair the rest with.
  const LONG count = std::min(uvwTag->GetDataCount(), op->GetPolygonCount());
  const UVWReader uvw(uvwTag);
  const CPolygon* polys = op->GetPolygonR();
  const LONG w1 = width - 1, h1 = height - 1;
  BaseTag* const tagged = skipTagged ? firstSelTag(object) : nullptr;

  if (!filled) map->SetColor(c.r, c.g, c.b, 255);
  GE_POINT2D points[UVDRAW_MAX_POINTS];
  for (LONG i = 0; i < count; ++i) {
    if (sel && !sel->IsSelected(i)) continue;
    bool skip = false;
    for (BaseTag* t = tagged; t && !skip; t = nextSelTag(t))
      skip = static_cast<SelectionTag*>(t)->GetBaseSelect()->IsSelected(i);
    if (skip) continue;

    const LONG n = uvDrawPolygon(uvw[i], polys[i], w1, h1, points);
    if (filled) {
      map->SetColor(tint.r, tint.g, tint.b, 255);
      map->FillPolygon(n, points);
      map->SetColor(c.r, c.g, c.b, 255);
    }
    for (LONG p = 0; p < n; ++p) --points[p].x;
    map->PolyLine(n, points);
  }
}
