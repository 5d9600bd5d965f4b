// The UV map tool, its settings panel and the shared constants.
#include "uvw.h"

#include <cmath>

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

// The gizmo size from the bounding-box length: truncated, at least 20, within 32 bits.
LONG gizmoSize(Real length) {
  if (std::isnan(length)) return 20;
  if (length >= Real(2147483647.0)) return 2147483647;
  const LONG size = LONG(length);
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

  if (source) {
    data->SetLink(UVMAPTOOL_UVWOBJECT, active);
    target = source;
    doc->StartUndo();
    doc->SetActiveObject(source, 0);
    doc->EndUndo();
  } else {
    uvwTag = tag;
    target = active;
  }

  initSize();
  // With realtime on the new target is recomputed at once: record its state first.
  if (data->GetBool(UVMAPTOOL_REALTIME)) addUndoStep(*this, doc);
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
    forSelected([&](const CPolygon& p) { sum += CalcFaceNormal(pts, p); });
    if (sum != zero) {
      rotation = VectorToHPB(sum);
      m = HPBToMatrix(rotation, ROTATIONORDER_HPB);
      aligned = true;
    }
  }
  const Matrix back = !m;

  const Vector mp = target->GetMp();
  const Vector r = target->GetRad();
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
  Vector scale;
  for (int c = 0; c < 3; ++c) scale[c] = r[c] == 0 ? Real(1.0) : half[c] == 0 ? Real(0.01) : half[c] / r[c];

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

UVMapDlg::~UVMapDlg() {
  // The tool may have moved on to a newer panel.
  if (tool && tool->dlg == this) tool->dlg = nullptr;
}
