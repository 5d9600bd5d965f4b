// Declarations shared by the UV map tool and the UVW object tag and command.
#pragma once

#include <functional>
#include <vector>

#include "c4d.h"

// Plug-in IDs.
enum {
  ID_UVWOBJMENU = 1018925,
  ID_UVDRAWMENU = 1019891,
  ID_UVMAPTOOL = 1019890,
  ID_UVWOBJTAG = 1018926
};

// Shared constants, set once when the library is loaded.
extern Vector zero, axisX, axisY, axisZ, one;
extern Vector mapColor, handleColor, selectColor, selectedColor;
// Orientation of the six projection axes +X, -X, +Y, -Y, +Z, -Z; the first axis of entry i
// is the direction of axis i.
extern Matrix orient[6];

class UVMapDlg;

// ---- The UV map tool ------------------------------------------------------------------------
// Tool settings.
enum {
  UVMAPTOOL_UVWOBJECT = 12000,
  UVMAPTOOL_POSITION = 12001,
  UVMAPTOOL_SIZE = 12004,
  UVMAPTOOL_ROTATION = 12007,
  UVMAPTOOL_RESET = 12010,
  UVMAPTOOL_PROJECTION = 12011,
  UVMAPTOOL_AXIS = 12012,
  UVMAPTOOL_LAYOUT = 12013,
  UVMAPTOOL_PARAM1 = 12014,
  UVMAPTOOL_PARAM2 = 12015,
  UVMAPTOOL_PARAM3 = 12016,
  UVMAPTOOL_REGION = 12017,
  UVMAPTOOL_BORDER = 12018,
  UVMAPTOOL_ORIENTATION = 12019,
  UVMAPTOOL_REALTIME = 12020,
  UVMAPTOOL_SELECTED = 12021,
  UVMAPTOOL_FIT_ALIGNED = 12022,
  UVMAPTOOL_LIVE_DIALOG = 12023,
  UVMAPTOOL_SHOW_MENU = 12024,
  UVMAPTOOL_TILES_U = 12025,
  UVMAPTOOL_TILES_V = 12026,
  UVMAPTOOL_TILE = 12027,
  UVMAPTOOL_RECT_U = 12028,
  UVMAPTOOL_RECT_V = 12029,
  UVMAPTOOL_RECT_WIDTH = 12030,
  UVMAPTOOL_RECT_HEIGHT = 12031,
  UVMAPTOOL_APPLY = 12032,
  UVMAPTOOL_REFRESH = 12033,
  UVMAPTOOL_FIT = 12034
};
enum { PROJECTION_FLAT = 0, PROJECTION_CUBIC = 1, PROJECTION_SPHERICAL = 2, PROJECTION_CYLINDRICAL = 3 };
enum { REGION_WHOLE = 0, REGION_TILE = 1, REGION_RECT = 2 };

// What lies under the mouse in a view (the tool's hover): nothing, a gizmo handle (axis + 3 x
// kind; axis 0 X, 1 Y, 2 Z) or an item of the viewport menu (family + index).
enum {
  HANDLE_NONE = -1,
  HANDLE_MOVE = 0,
  HANDLE_SCALE = 3,
  HANDLE_ROTATE = 6,
  MENU_PROJECTION = 100,
  MENU_AXIS = 200,
  MENU_LAYOUT = 300,
  MENU_REALTIME = 400,
  MENU_APPLY = 401
};
// Redraw flags of the tool's and the panel's redraws: the active view only.
const LONG kRedrawActiveView = DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_ANIMATION | DRAWFLAGS_NO_THREAD;

class UVMapTool : public ToolData {
 public:
  UVMapTool() = default;
  ~UVMapTool() override;

  Bool InitTool(BaseDocument* doc, BaseContainer& data, BaseThread* bt) override;
  LONG GetState(BaseDocument* doc) override;
  SubDialog* AllocSubDialog(BaseContainer* bc) override;
  Bool GetCursorInfo(BaseDocument* doc, BaseContainer& settings, BaseDraw* bd, Real x, Real y,
                     BaseContainer& bc) override;
  Bool MouseInput(BaseDocument* doc, BaseContainer& settings, BaseDraw* bd, EditorWindow* win,
                  const BaseContainer& msg) override;
  LONG Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
            TOOLDRAWFLAGS flags) override;

  Bool initTool(BaseDocument* doc);
  Bool checkOK(BaseDocument* doc);
  void initSize();
  void updateCoord();
  void fitSelection(Bool align);
  Bool initUndo();
  // Recomputes the coordinates; with onlyIfRealtime true only while realtime mode is on.
  void updateUVW(Bool onlyIfRealtime);
  // The viewport menu, in view pixels, with the current projection type and axis.
  void drawMenu(BaseDraw* bd, LONG type, LONG axis);
  // The hover id of the menu item or gizmo handle at view pixel (x, y), or HANDLE_NONE.
  LONG detectHandle(BaseDraw* bd, LONG x, LONG y);
  // The gizmo: three axes with their move, scale and rotate handles, and the projection
  // arrow; leaves the gizmo's unit frame in axisMatrix.
  void drawAxis(BaseDraw* bd, LONG axis);

  UVMapDlg* dlg = nullptr;
  BaseContainer* data = nullptr;
  PolygonObject* target = nullptr;
  UVWTag* uvwTag = nullptr;
  Matrix coord;
  Matrix axisMatrix;
  Matrix objMatrix;
  Vector rad;
  Vector cylRad;
  LONG size = 20;
  LONG hover = -1;
  // The projection's working memory, kept from one run to the next (see projection::projectToTag).
  std::vector<Real> projectionMemory;
};

// The tool's settings panel, built from dialog resource DLG_UVMAPTOOL; its gadgets carry the IDs
// of the tool's settings.
enum { DLG_UVMAPTOOL = 12000 };

class UVMapDlg : public SubDialog {
 public:
  ~UVMapDlg() override;
  Bool CreateLayout() override;
  Bool InitValues() override;
  Bool Command(LONG id, const BaseContainer& msg) override;
  UVMapTool* tool = nullptr;
};

// Stores one of the tool's persistent options in the world preferences, under the tool's ID.
void setWorld(LONG id, Bool value);

// ---- The UVW object tag ---------------------------------------------------------------------
// Tag parameters: the IDs of the tag's description resource.
#include "TuvwObj.h"

// A node of a weld ring: one UVW object point that shares its source point with other corners.
class WeldPoints {
 public:
  WeldPoints(LONG pointIndex, WeldPoints** head);
  LONG index;
  Vector pos;
  WeldPoints* next;
  WeldPoints* prev;
};

class UVWObjTag : public TagData {
 public:
  static NodeData* Alloc();
  ~UVWObjTag() override;
  Bool Init(GeListNode* node) override;
  Bool Message(GeListNode* node, LONG type, void* data) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                    const BaseContainer* itemdesc) override;
  LONG Execute(TagNode* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, LONG priority,
               EXECUTIONFLAGS flags) override;
  // The UV bounds and the distortion display (uvwobj_draw.cpp); true in every case.
  Bool Draw(TagNode* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh) override;

  // Resolves the four links into the fields; false when the tag cannot work on them.
  Bool initLinks(BaseDocument* doc, BaseContainer* bc);

  // Write-back of the UVW object's points into both UVW tags, and deformer baking.
  void setUVW(BaseDocument* doc, BaseContainer* bc);
  void applyDeformers(BaseDocument* doc, BaseContainer* bc);

  // Seam welding: building the weld table, the update at every evaluation and the weld buttons
  // (mode 0 weld all, 1 weld selected, 2 snap selected within the tolerance).
  void initWeld(BaseDocument* doc, BaseContainer* bc);
  void updateWeld(BaseDocument* doc, BaseContainer* bc);
  void weldSeams(BaseDocument* doc, BaseContainer* bc, LONG mode);
  // Frees the weld table and its nodes; the tag then has none.
  void freeWeld();

  // Selection transfer: get copies the source object's state to the UVW object, set the UVW
  // object's back to the source; hidden chooses the hidden elements instead of the selected ones.
  void getPointSel(BaseDocument* doc, BaseContainer* bc, Bool hidden);
  void setPointSel(BaseDocument* doc, BaseContainer* bc, Bool hidden);
  void getEdgeSel(BaseDocument* doc, BaseContainer* bc, Bool hidden);
  void setEdgeSel(BaseDocument* doc, BaseContainer* bc, Bool hidden);
  void getPolySel(BaseDocument* doc, BaseContainer* bc, Bool hidden);
  void setPolySel(BaseDocument* doc, BaseContainer* bc, Bool hidden);

  // Layout commands on the UVW object's points: fit into 0..1, divide into (or, undividing,
  // expand out of) grid cells by polygon selection tags, box projection of the source, and the
  // projection of each polygon along its normal with packing.
  void fitUVW(BaseDocument* doc, BaseContainer* bc);
  void divideUVW(BaseDocument* doc, BaseContainer* bc, Bool undivide);
  void setObjectUVW(BaseDocument* doc, BaseContainer* bc);
  void mapNormals(BaseDocument* doc, BaseContainer* bc);

  LONG weldCount = 0;
  WeldPoints** weldTable = nullptr;
  PolygonObject* sourceObject = nullptr;
  PolygonObject* uvwObject = nullptr;
  UVWTag* sourceTag = nullptr;
  UVWTag* uvwObjectTag = nullptr;
};

// The point indices of a polygon's corners: a, b, c, and d for a quad; returns their number.
inline int polygonCorners(const CPolygon& p, LONG corner[4]) {
  corner[0] = p.a;
  corner[1] = p.b;
  corner[2] = p.c;
  corner[3] = p.d;
  return p.c == p.d ? 3 : 4;
}

// Seam welding on plain objects (the tag gathers them from its links).
// The weld table of a UVW object over its source: one slot per UVW object point, holding the
// point's ring node when its source point has other copies, else null; null when memory is short
// (nothing is kept then). Corners whose indices lie outside either object's points are skipped.
WeldPoints** buildWeldTable(const PolygonObject* source, const PolygonObject* uvw);
// Frees every node of the table, then the table.
void freeWeldTable(WeldPoints**& table, LONG count);
struct WeldRule {
  Bool autoWeld;      // partners follow a moved copy
  Bool useTolerance;  // partners within the tolerance instead of at the same place
  Real tolerance;     // in UV units
};
// Records where every copy now lies; under auto weld the partners of a moved copy follow it.
// True when a follower moved. Does nothing unless the table has a slot for every point.
Bool followMovedCopies(WeldPoints* const* table, LONG count, PolygonObject* uvw, const WeldRule& rule);
// The weld buttons' work on the UVW object's points (selection: its point selection, needed by
// modes 1 and 2); beforeFirstChange runs once, before the first point changes. True when a
// point moved. Does nothing unless the table has a slot for every point.
Bool weldCopies(WeldPoints* const* table, LONG count, PolygonObject* uvw, LONG mode, const BaseSelect* selection,
                Real tolerance, const std::function<void()>& beforeFirstChange);

// Selection transfer on plain objects.
// Whether both selections hold the same runs of indices (two missing ones count as the same).
Bool sameSel(const BaseSelect* a, const BaseSelect* b);
// Selects in out, for the first count polygons, the receiving object's point at every corner whose
// point of the giving object is in givingSel (corner k of polygon i stands for corner k of
// polygon i). The giving polygon decides whether there is a fourth corner; receiving points
// outside its point array are skipped.
void cornerSelection(const PolygonObject* giving, const BaseSelect* givingSel, const PolygonObject* receiving,
                     LONG count, BaseSelect* out);

// Deformers of the write-back and of baking.
// The object as its enabled direct-child deformers shape it, in a new hierarchy that belongs to
// no document (the caller frees its root); null without an enabled deformer or a state.
PolygonObject* deformedObject(BaseDocument* doc, PolygonObject* object);
// Copies the state's points into target and switches target's enabled deformers off.
void applyDeform(BaseDocument* doc, BaseObject* target, BaseObject* state);
// Frees the array's objects from index start to the last; the array stays with its owner.
void freeArray(AtomArray* arr, LONG start);

// Layout maths (uvwlayout.h has the rest).
// One axis of a fit into 0..1, from the half size r in size: scale 0.5 / r into size and offset
// 0.5, or, for r = 0, scale 1 and offset 0.
void setFit01(Real& offset, Real& size);
// a becomes a minus b; false, a unchanged, when memory is short.
Bool deselect(BaseSelect* a, const BaseSelect* b);
// The grid of n cells of width by height (both above 0) that fills the unit square best at one
// common scale: returns the cells per row, leaves the scale in scale and the scaled cell size in
// width and height.
LONG calcMatrixFit(LONG n, Real& width, Real& height, Real& scale);

// The distortion display's measures on plain values (the tag's Draw gathers them). P holds a
// polygon's count (3 or 4) 3D corner points, T its UVW coordinates, corner by corner.
// Twice the area of the triangle a, b, c, plus twice that of a, c, d when d is given; never below
// 1e-12 (nor when the area is not a number). Measured in double precision at either level.
Real calcSize(const LVector* a, const LVector* b, const LVector* c, const LVector* d);
// The area measure from the polygon's UV and 3D sizes q and s and the mean sizes meanQ and meanS:
// 1 - 1/r above r = 1, else r - 1, with r = q / (meanQ * s) * meanS; a ratio that is not a
// number counts as the largest distortion, 1.
Real areaDistortion(Real q, Real s, Real meanQ, Real meanS);
// The edge-length (edges true; UVWs multiplied by scale) or centre-distance measure: the mean of
// f(r) over the corners, in 0..1; a ratio that is not a number gives f = 1.
Real lengthDistortion(const Vector* P, const Vector* T, int count, Bool edges, const Vector& scale);
// The angle measure: the summed differences of the corner angles over count * pi/2, in 0..2.
Real angleDistortion(const Vector* P, const Vector* T, int count);
// A polygon's colour: base * (g * (1 + contrast) + 1); a product that is not a number gives the
// base colour, and one beyond the level's largest real is held at it.
Vector distortionColor(const Vector& base, Real g, Real contrast);

// ---- The UVW Object Menu command ------------------------------------------------------------
class UVWObjMenu : public CommandData {
 public:
  ~UVWObjMenu() override;
  Bool Execute(BaseDocument* doc) override;
  LONG GetState(BaseDocument* doc) override;
  // Fills every entry of tag with the box projection of the object's polygons.
  static void initUVW(UVWTag* tag, PolygonObject* object);
};

// ---- Reading and writing UVW tag entries at either interface level -------------------------
// Level 12 reaches the entries through a data handle fetched once; level 11.5 through per-entry
// calls on the tag.
class UVWReader {
 public:
  explicit UVWReader(const UVWTag* tag)
#ifdef API_R12
      : data_(tag->GetDataAddressR()) {}
  UVWStruct operator[](LONG i) const {
    UVWStruct uvw;
    UVWTag::Get(data_, i, uvw);
    return uvw;
  }

 private:
  ConstUVWHandle data_;
#else
      : tag_(tag) {}
  UVWStruct operator[](LONG i) const { return tag_->GetSlow(i); }

 private:
  const UVWTag* tag_;
#endif
};

class UVWWriter {
 public:
  explicit UVWWriter(UVWTag* tag)
#ifdef API_R12
      : data_(tag->GetDataAddressW()) {}
  void set(LONG i, const UVWStruct& uvw) const { UVWTag::Set(data_, i, uvw); }

 private:
  UVWHandle data_;
#else
      : tag_(tag) {}
  void set(LONG i, const UVWStruct& uvw) const { tag_->SetSlow(i, uvw); }

 private:
  UVWTag* tag_;
#endif
};
