// The UV map tool, its settings panel and the shared constants.
#include "uvw.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "localdraw.h"

// Set in this order at library load; orient is built from the axes already set, so its negated
// zero components are negative zeros.
Vector zero(0, 0, 0);
Vector axisX(1, 0, 0);
Vector axisY(0, 1, 0);
Vector axisZ(0, 0, 1);
Vector one(1, 1, 1);
Vector mapColor(Real(0.7), 0, Real(1.0));
Vector handleColor(Real(1.0), Real(0.6), 0);
Vector selectColor(1, 1, 0);
Vector selectedColor(1, 0, 0);
Matrix orient[6] = {
    Matrix(zero, axisX, axisY, axisZ),    // +X
    Matrix(zero, -axisX, axisY, -axisZ),  // -X
    Matrix(zero, axisY, -axisX, axisZ),   // +Y
    Matrix(zero, -axisY, axisX, axisZ),   // -Y
    Matrix(zero, axisZ, axisY, -axisX),   // +Z
    Matrix(zero, -axisZ, axisY, axisX),   // -Z
};

UVMapTool::~UVMapTool() {}

namespace {

// The UVW tag the tool writes on op: the active tag when it is one of op's UVW tags, else op's
// first UVW tag.
UVWTag* chooseUVWTag(BaseDocument* doc, BaseObject* op) {
  BaseTag* active = doc->GetActiveTag();
  if (active && active->IsInstanceOf(Tuvw) && active->GetObject() == op) return static_cast<UVWTag*>(active);
  return static_cast<UVWTag*>(op->GetTag(Tuvw));
}

// What the tool's undo step records: the UVW tag in tag mode, the UVW object otherwise.
BaseList2D* undoElement(const UVMapTool& tool, BaseDocument* doc) {
  if (tool.uvwTag) return tool.uvwTag;
  return tool.data ? tool.data->GetLink(UVMAPTOOL_UVWOBJECT, doc, Opolygon) : nullptr;
}

void addUndoStep(const UVMapTool& tool, BaseDocument* doc) {
  doc->StartUndo();
  if (BaseList2D* element = undoElement(tool, doc)) doc->AddUndo(UNDOTYPE_CHANGE, element);
  doc->EndUndo();
}

// Rounding of the level's reals, relative: what a value a little above 1 can be off by.
const Real kEpsilon = std::numeric_limits<Real>::epsilon();

// Whether a sum of count unit normals is no more than their rounding: opposite faces of a turned
// object leave a few units of the last place instead of the zero vector.
Bool cancelsOut(const Vector& sum, LONG count) { return sum.GetLength() <= 8 * kEpsilon * Real(count); }

// The largest half-extent along which a fitted box still counts as flat: a face turned by the
// aligned fit keeps rounding noise across it, relative to the box's largest half-extent.
#ifdef API_R12
const Real kFlatRelative = Real(1e-9);
#else
const Real kFlatRelative = Real(1e-5);
#endif
Real flatExtent(const Vector& half) { return kFlatRelative * std::max(half.x, std::max(half.y, half.z)); }

// The gizmo size from the bounding-box length: truncated, at least 20, within 32 bits.
LONG gizmoSize(Real length) {
  const LONG size = truncToLong(length);
  return size < 20 ? 20 : size;
}

}  // namespace

Bool UVMapTool::InitTool(BaseDocument* doc, BaseContainer& settings, BaseThread* bt) {
  (void)bt;
  dlg = nullptr;
  data = &settings;
  settings.FlushAll();
  settings.SetVector(UVMAPTOOL_POSITION, zero);
  settings.SetVector(UVMAPTOOL_SIZE, one);
  settings.SetVector(UVMAPTOOL_ROTATION, zero);
  settings.SetLong(UVMAPTOOL_PROJECTION, PROJECTION_FLAT);
  settings.SetLong(UVMAPTOOL_AXIS, 0);
  settings.SetLong(UVMAPTOOL_LAYOUT, 0);
  settings.SetReal(UVMAPTOOL_PARAM1, Real(0.0));
  settings.SetReal(UVMAPTOOL_PARAM2, Real(0.0));
  settings.SetReal(UVMAPTOOL_PARAM3, Real(0.0));
  settings.SetLong(UVMAPTOOL_REGION, REGION_WHOLE);
  settings.SetLong(UVMAPTOOL_TILES_U, 1);
  settings.SetLong(UVMAPTOOL_TILES_V, 1);
  settings.SetLong(UVMAPTOOL_TILE, 1);
  settings.SetReal(UVMAPTOOL_RECT_U, Real(0.0));
  settings.SetReal(UVMAPTOOL_RECT_V, Real(0.0));
  settings.SetReal(UVMAPTOOL_RECT_WIDTH, Real(1.0));
  settings.SetReal(UVMAPTOOL_RECT_HEIGHT, Real(1.0));
  settings.SetReal(UVMAPTOOL_BORDER, Real(0.0));
  settings.SetBool(UVMAPTOOL_REALTIME, false);
  settings.SetBool(UVMAPTOOL_SELECTED, false);
  settings.SetLink(UVMAPTOOL_UVWOBJECT, nullptr);

  // The two persisted options come from the world preferences.
  const BaseContainer world = GetWorldContainer();
  const BaseContainer* prefs = world.GetContainerInstance(ID_UVMAPTOOL);
  settings.SetBool(UVMAPTOOL_LIVE_DIALOG, prefs ? prefs->GetBool(UVMAPTOOL_LIVE_DIALOG, true) : true);
  settings.SetBool(UVMAPTOOL_SHOW_MENU, prefs ? prefs->GetBool(UVMAPTOOL_SHOW_MENU, true) : true);

  updateCoord();
  return initTool(doc);
}

Bool UVMapTool::initTool(BaseDocument* doc) {
  target = nullptr;
  uvwTag = nullptr;
  hover = -1;
  if (!data || !doc) return false;
  data->SetLink(UVMAPTOOL_UVWOBJECT, nullptr);

  BaseObject* op = doc->GetActiveObject();
  if (!op || !op->IsInstanceOf(Opolygon)) return false;
  PolygonObject* active = static_cast<PolygonObject*>(op);
  UVWTag* tag = chooseUVWTag(doc, op);
  if (!tag) return false;

  PolygonObject* source = nullptr;
  if (BaseTag* objTag = op->GetTag(ID_UVWOBJTAG)) {
    source = static_cast<PolygonObject*>(objTag->GetDataInstance()->GetLink(UVWOBJ_LINK_OBJECT, doc, Opolygon));
    if (!source) return false;
    // An object that names itself as its source is worked on as an ordinary object.
    if (source == active) source = nullptr;
    else if (source->GetPolygonCount() != active->GetPolygonCount()) return false;
  }

  // With realtime on the new target is recomputed at once: its state is recorded first, in UVW
  // object mode within the bracket that switches the active object, so that it is one step.
  const Bool realtime = data->GetBool(UVMAPTOOL_REALTIME);
  if (source) {
    data->SetLink(UVMAPTOOL_UVWOBJECT, active);
    target = source;
    doc->StartUndo();
    doc->SetActiveObject(source, 0);
    if (realtime) doc->AddUndo(UNDOTYPE_CHANGE, active);
    doc->EndUndo();
  } else {
    uvwTag = tag;
    target = active;
    if (realtime) addUndoStep(*this, doc);
  }

  initSize();
  updateUVW(true);
  return true;
}

Bool UVMapTool::checkOK(BaseDocument* doc) {
  if (!data || !doc) return false;
  BaseObject* act = doc->GetActiveObject();
  if (!target && !act) return false;
  if (target && target == act) {
    if (!uvwTag) return true;
    for (LONG k = 0; BaseTag* t = target->GetTag(Tuvw, k); ++k)
      if (t == uvwTag) return true;
  }
  initTool(doc);
  return target != nullptr;
}

void UVMapTool::initSize() {
  if (!target) return;
  const Vector mp = target->GetMp();
  rad = target->GetRad();
  objMatrix = target->GetMg() * MatrixMove(mp);
  cylRad = Vector(std::sqrt(rad.y * rad.y + rad.z * rad.z), std::sqrt(rad.x * rad.x + rad.z * rad.z),
                  std::sqrt(rad.x * rad.x + rad.y * rad.y));
  size = gizmoSize(rad.GetLength());
}

void UVMapTool::updateCoord() {
  if (!data) return;
  coord = MatrixMove(data->GetVector(UVMAPTOOL_POSITION, zero)) *
          HPBToMatrix(data->GetVector(UVMAPTOOL_ROTATION, zero), ROTATIONORDER_HPB) *
          MatrixScale(data->GetVector(UVMAPTOOL_SIZE, one));
}

void UVMapTool::fitSelection(Bool align) {
  if (!target || !data) return;
  BaseSelect* sel = target->GetPolygonS();
  if (!sel || sel->GetCount() == 0) return;
  const LONG count = target->GetPolygonCount();
  const Vector* pts = target->GetPointR();
  const CPolygon* polys = target->GetPolygonR();

  // Calls fn for every selected polygon that exists.
  auto forSelected = [&](auto&& fn) {
    LONG a, b;
    for (LONG seg = 0; sel->GetRange(seg, &a, &b); ++seg)
      for (LONG i = a < 0 ? 0 : a; i <= b && i < count; ++i) fn(polys[i]);
  };

  Vector rotation = zero;
  Matrix m;
  Bool aligned = false;
  if (align) {
    Vector sum = zero;
    LONG summed = 0;
    forSelected([&](const CPolygon& p) {
      sum += CalcFaceNormal(pts, p);
      ++summed;
    });
    if (!cancelsOut(sum, summed)) {
      rotation = VectorToHPB(sum);
      m = HPBToMatrix(rotation, ROTATIONORDER_HPB);
      aligned = true;
    }
  }
  const Matrix back = !m;

  // The box is measured in units of the tool's radii, the ones the projection uses.
  const Vector mp = target->GetMp();
  const Vector r = rad;
  Vector lo = r, hi = -r;
  if (aligned) {
    const Real len = r.GetLength();
    lo = Vector(len, len, len);
    hi = -lo;
  }
  Bool visited = false;
  forSelected([&](const CPolygon& p) {
    visited = true;
    const LONG corners[4] = {p.a, p.b, p.c, p.d};
    for (LONG k = 0, n = p.c == p.d ? 3 : 4; k < n; ++k) {
      Vector q = pts[corners[k]] - mp;
      if (aligned) q = back * q;
      for (int c = 0; c < 3; ++c) {
        if (q[c] < lo[c]) lo[c] = q[c];
        if (q[c] > hi[c]) hi[c] = q[c];
      }
    }
  });
  if (!visited) return;

  const Vector half = (hi - lo) * Real(0.5);
  Vector centre = lo + half;
  if (aligned) centre = m * centre;
  const Real flat = flatExtent(half);
  Vector scale;
  for (int c = 0; c < 3; ++c) scale[c] = r[c] == 0 ? Real(1.0) : half[c] <= flat ? Real(0.01) : half[c] / r[c];

  data->SetVector(UVMAPTOOL_POSITION, centre);
  data->SetVector(UVMAPTOOL_SIZE, scale);
  data->SetVector(UVMAPTOOL_ROTATION, rotation);
  updateCoord();
  if (dlg) dlg->InitValues();
}

Bool UVMapTool::initUndo() {
  BaseDocument* doc = GetActiveDocument();
  if (!doc || !checkOK(doc)) return false;
  addUndoStep(*this, doc);
  return true;
}

LONG UVMapTool::GetState(BaseDocument* doc) {
  if (!doc) return 0;
  BaseObject* op = doc->GetActiveObject();
  if (!op || !op->IsInstanceOf(Opolygon)) return 0;
  return chooseUVWTag(doc, op) ? CMD_ENABLED : 0;
}

SubDialog* UVMapTool::AllocSubDialog(BaseContainer* bc) {
  (void)bc;
  UVMapDlg* panel = new (std::nothrow) UVMapDlg;
  if (panel) panel->tool = this;
  dlg = panel;
  return panel;
}

// ---- The settings panel ----------------------------------------------------------------------

namespace {

const Real kDegree = Real(0.01745329252);

// The three fields id, id + 1, id + 2 of a vector, up to the level's largest real.
void setTriple(GeDialog& d, LONG id, const Vector& v, Real min, Real step, LONG format) {
  d.SetReal(id, v.x, min, MAXREALr, step, format);
  d.SetReal(id + 1, v.y, min, MAXREALr, step, format);
  d.SetReal(id + 2, v.z, min, MAXREALr, step, format);
}

// The projection parameters the projection type uses.
void enableParams(GeDialog& d, LONG type) {
  d.Enable(UVMAPTOOL_PARAM1, type != PROJECTION_FLAT);
  d.Enable(UVMAPTOOL_PARAM2, (type & 1) != 0);
  d.Enable(UVMAPTOOL_PARAM3, (type & 1) != 0);
}

// The tile grid for the tile region, the rectangle for the rectangle region.
void enableRegion(GeDialog& d, LONG region) {
  for (LONG id = UVMAPTOOL_TILES_U; id <= UVMAPTOOL_TILE; ++id) d.Enable(id, region == REGION_TILE);
  for (LONG id = UVMAPTOOL_RECT_U; id <= UVMAPTOOL_RECT_HEIGHT; ++id) d.Enable(id, region == REGION_RECT);
}

}  // namespace

UVMapDlg::~UVMapDlg() {
  // The tool may have moved on to a newer panel.
  if (tool && tool->dlg == this) tool->dlg = nullptr;
}

Bool UVMapDlg::CreateLayout() {
  if (!SubDialog::CreateLayout()) return false;
  return LoadDialogResource(DLG_UVMAPTOOL, nullptr, 0);
}

Bool UVMapDlg::InitValues() {
  BaseContainer* bc = tool ? tool->data : nullptr;
  if (!bc) return true;
  setTriple(*this, UVMAPTOOL_POSITION, bc->GetVector(UVMAPTOOL_POSITION, zero), -MAXREALr, Real(1.0), FORMAT_METER);
  setTriple(*this, UVMAPTOOL_SIZE, bc->GetVector(UVMAPTOOL_SIZE, one), Real(0.01), Real(0.01), FORMAT_REAL);
  setTriple(*this, UVMAPTOOL_ROTATION, bc->GetVector(UVMAPTOOL_ROTATION, zero), -MAXREALr, kDegree, FORMAT_DEGREE);
  for (LONG id : {UVMAPTOOL_PROJECTION, UVMAPTOOL_AXIS, UVMAPTOOL_LAYOUT, UVMAPTOOL_REGION, UVMAPTOOL_ORIENTATION})
    SetLong(id, bc->GetLong(id), -2147483647, 2147483647, 1);
  for (LONG id : {UVMAPTOOL_PARAM1, UVMAPTOOL_PARAM2, UVMAPTOOL_PARAM3})
    SetPercent(id, bc->GetReal(id), Real(-100), Real(100), Real(1));
  SetPercent(UVMAPTOOL_BORDER, bc->GetReal(UVMAPTOOL_BORDER), Real(0), Real(100), Real(1));
  for (LONG id : {UVMAPTOOL_REALTIME, UVMAPTOOL_SELECTED, UVMAPTOOL_LIVE_DIALOG, UVMAPTOOL_SHOW_MENU})
    SetBool(id, bc->GetBool(id));
  SetLong(UVMAPTOOL_TILES_U, bc->GetLong(UVMAPTOOL_TILES_U), 1, 20, 1);
  SetLong(UVMAPTOOL_TILES_V, bc->GetLong(UVMAPTOOL_TILES_V), 1, 20, 1);
  SetLong(UVMAPTOOL_TILE, bc->GetLong(UVMAPTOOL_TILE), 1, 400, 1);
  for (LONG id = UVMAPTOOL_RECT_U; id <= UVMAPTOOL_RECT_HEIGHT; ++id)
    SetReal(id, bc->GetReal(id), -MAXREALr, MAXREALr, Real(0.01), FORMAT_REAL);

  enableParams(*this, bc->GetLong(UVMAPTOOL_PROJECTION));
  enableRegion(*this, bc->GetLong(UVMAPTOOL_REGION));
  Enable(UVMAPTOOL_APPLY, !bc->GetBool(UVMAPTOOL_REALTIME));
  return true;
}

Bool UVMapDlg::Command(LONG id, const BaseContainer& msg) {
  (void)msg;
  BaseContainer* bc = tool ? tool->data : nullptr;
  if (!bc) return true;
  switch (id) {
    case UVMAPTOOL_POSITION:
    case UVMAPTOOL_POSITION + 1:
    case UVMAPTOOL_POSITION + 2:
    case UVMAPTOOL_SIZE:
    case UVMAPTOOL_SIZE + 1:
    case UVMAPTOOL_SIZE + 2:
    case UVMAPTOOL_ROTATION:
    case UVMAPTOOL_ROTATION + 1:
    case UVMAPTOOL_ROTATION + 2:
      // The vectors start at 12001, 12004 and 12007: the first field of each triple.
      GetVector(bc, id - (id - UVMAPTOOL_POSITION) % 3);
      tool->updateCoord();
      break;
    case UVMAPTOOL_RESET:
      bc->SetVector(UVMAPTOOL_POSITION, zero);
      bc->SetVector(UVMAPTOOL_SIZE, one);
      bc->SetVector(UVMAPTOOL_ROTATION, zero);
      tool->updateCoord();
      InitValues();
      break;
    case UVMAPTOOL_PROJECTION:
      GetLong(bc, id);
      enableParams(*this, bc->GetLong(id));
      break;
    case UVMAPTOOL_AXIS:
    case UVMAPTOOL_LAYOUT:
    case UVMAPTOOL_ORIENTATION: GetLong(bc, id); break;
    case UVMAPTOOL_PARAM1:
    case UVMAPTOOL_PARAM2:
    case UVMAPTOOL_PARAM3:
    case UVMAPTOOL_BORDER:
    case UVMAPTOOL_RECT_U:
    case UVMAPTOOL_RECT_V:
    case UVMAPTOOL_RECT_WIDTH:
    case UVMAPTOOL_RECT_HEIGHT: GetReal(bc, id); break;
    case UVMAPTOOL_REGION:
      GetLong(bc, id);
      enableRegion(*this, bc->GetLong(id));
      break;
    case UVMAPTOOL_REALTIME: {
      // A new target is resolved while realtime is still off, so that the resolution neither
      // records a step nor recomputes: initUndo then records the only step.
      Bool ticked = false;
      if (GetBool(id, ticked) && ticked) tool->checkOK(GetActiveDocument());
      GetBool(bc, id);
      const Bool on = bc->GetBool(id);
      Enable(UVMAPTOOL_APPLY, !on);
      if (on) tool->initUndo();
      break;
    }
    case UVMAPTOOL_SELECTED: GetBool(bc, id); break;
    case UVMAPTOOL_LIVE_DIALOG:
    case UVMAPTOOL_SHOW_MENU: {
      GetBool(bc, id);
      const Bool on = bc->GetBool(id);
      setWorld(id, on);
      if (id == UVMAPTOOL_LIVE_DIALOG && on) InitValues();
      break;
    }
    case UVMAPTOOL_TILES_U:
    case UVMAPTOOL_TILES_V:
    case UVMAPTOOL_TILE: {
      GetLong(bc, UVMAPTOOL_TILES_U);
      GetLong(bc, UVMAPTOOL_TILES_V);
      GetLong(bc, UVMAPTOOL_TILE);
      const LLONG cells = LLONG(bc->GetLong(UVMAPTOOL_TILES_U)) * bc->GetLong(UVMAPTOOL_TILES_V);
      if (cells < bc->GetLong(UVMAPTOOL_TILE)) {
        bc->SetLong(UVMAPTOOL_TILE, LONG(cells));
        SetLong(UVMAPTOOL_TILE, LONG(cells), 1, 400, 1);
      }
      break;
    }
    case UVMAPTOOL_APPLY:
      if (tool->initUndo()) tool->updateUVW(false);
      break;
    case UVMAPTOOL_REFRESH: InitValues(); break;
    case UVMAPTOOL_FIT:
    case UVMAPTOOL_FIT_ALIGNED: {
      // The target may have been deleted since the last resolution: confirm it first.
      BaseDocument* doc = GetActiveDocument();
      if (doc && tool->checkOK(doc)) tool->fitSelection(id == UVMAPTOOL_FIT_ALIGNED);
      break;
    }
    default: break;
  }

  BaseDocument* doc = GetActiveDocument();
  if (doc && tool->checkOK(doc)) {
    tool->updateUVW(true);
    DrawViews(kRedrawActiveView);
  }
  return true;
}

void setWorld(LONG id, Bool value) {
  BaseContainer world = GetWorldContainer();
  BaseContainer* prefs = world.GetContainerInstance(ID_UVMAPTOOL);
  if (!prefs) {
    world.SetContainer(ID_UVMAPTOOL, BaseContainer());
    prefs = world.GetContainerInstance(ID_UVMAPTOOL);
    if (!prefs) return;
  }
  prefs->SetBool(id, value);
  SetWorldContainer(world);
}
