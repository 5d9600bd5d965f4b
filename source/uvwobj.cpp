// The UVW object tag's core with its layout commands (fit, divide, box projection), and the UVW
// Object Menu command that builds a UVW object.
#include <algorithm>
#include <cmath>

#include "uvwlayout.h"

// ---- UVWObjTag ------------------------------------------------------------------------------

NodeData* UVWObjTag::Alloc() { return new (std::nothrow) UVWObjTag; }

// The weld table and its nodes belong to the tag, so they go with it.
UVWObjTag::~UVWObjTag() { freeWeld(); }

// Writes the starting value of each option into the tag's container. The colour, offset and size
// defaults come from the shared globals, so those must hold their values before the first tag is
// created.
Bool UVWObjTag::Init(GeListNode* node) {
  BaseContainer* bc = static_cast<BaseList2D*>(node)->GetDataInstance();
  bc->SetBool(UVWOBJ_AUTOUPDATE, true);
  bc->SetBool(UVWOBJ_USE_DEFORMERS, false);
  bc->SetBool(UVWOBJ_AUTOWELD, false);
  bc->SetBool(UVWOBJ_WELD_USETOLERANCE, false);
  bc->SetReal(UVWOBJ_WELD_TOLERANCE, Real(1.0));
  bc->SetLong(UVWOBJ_ARRANGE_MODE, 0);
  bc->SetLong(UVWOBJ_ARRANGE_COUNT, 0);
  bc->SetLong(UVWOBJ_BOUNDS_MODE, 1);
  bc->SetVector(UVWOBJ_BOUNDS_COLOR, mapColor);
  bc->SetVector(UVWOBJ_BOUNDS_OFFSET, zero);
  bc->SetVector(UVWOBJ_BOUNDS_SIZE, one);
  bc->SetLong(UVWOBJ_DISTORTION_MODE, 0);
  bc->SetBool(UVWOBJ_DISTORTION_SELECTED, false);
  bc->SetReal(UVWOBJ_DISTORTION_CONTRAST, Real(0.0));
  bc->SetVector(UVWOBJ_DISTORTION_COLOR, Vector(Real(0.5), 0, Real(0.25)));
  bc->SetReal(UVWOBJ_DISTORTION_TRANSPARENCY, Real(0.0));
  bc->SetBool(UVWOBJ_DISTORTION_OUTLINE, true);
  bc->SetVector(UVWOBJ_DISTORTION_OUTLINE_COLOR, Vector(Real(0.5), 0, Real(0.25)));
  bc->SetReal(UVWOBJ_DISTORTION_LIFT, Real(0.1));
  bc->SetLong(UVWOBJ_DISTORTION_PLACE, 0);
  return true;
}

// Fills the four fields from the container's links on each call. The type passed to GetLink
// filters out links of another kind, which is what makes the casts valid. The fields are assigned
// before the checks, so after a false result they may be null or mismatched and must not be used.
Bool UVWObjTag::initLinks(BaseDocument* doc, BaseContainer* bc) {
  sourceObject = static_cast<PolygonObject*>(bc->GetLink(UVWOBJ_LINK_OBJECT, doc, Opolygon));
  sourceTag = static_cast<UVWTag*>(bc->GetLink(UVWOBJ_LINK_UVWTAG, doc, Tuvw));
  uvwObject = static_cast<PolygonObject*>(bc->GetLink(UVWOBJ_LINK_UVWOBJECT, doc, Opolygon));
  uvwObjectTag = static_cast<UVWTag*>(bc->GetLink(UVWOBJ_LINK_UVWOBJECTTAG, doc, Tuvw));
  if (!sourceObject || !sourceTag || !uvwObject || !uvwObjectTag) return false;
  // A UVW object cannot be its own source, and every operation indexes both tags by polygon.
  if (sourceObject == uvwObject) return false;
  // Polygon i of the source stands for polygon i of the UVW object throughout, so the counts must
  // be equal. The tags may hold more entries than there are polygons, but not fewer.
  LONG count = sourceObject->GetPolygonCount();
  if (uvwObject->GetPolygonCount() != count) return false;
  return sourceTag->GetDataCount() >= count && uvwObjectTag->GetDataCount() >= count;
}

LONG UVWObjTag::Execute(TagNode* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, LONG priority,
                        EXECUTIONFLAGS flags) {
  (void)op, (void)bt, (void)priority, (void)flags;
  BaseContainer* bc = tag->GetDataInstance();
  // Welded partners move first, so that the write-back carries them into the tags.
  updateWeld(doc, bc);
  // With auto update off, an evaluation still runs the weld update but leaves the write-back to
  // the UVWOBJ_SETUVW button, which calls the same setUVW.
  if (bc->GetBool(UVWOBJ_AUTOUPDATE)) setUVW(doc, bc);
  return EXECUTIONRESULT_OK;
}

// Handles the tag's buttons. Any other message, or one without data, is answered with true and
// left alone.
Bool UVWObjTag::Message(GeListNode* node, LONG type, void* data) {
  if (type != MSG_DESCRIPTION_COMMAND || !data) return true;
  LONG id = static_cast<DescriptionCommand*>(data)->id[0].id;
  BaseList2D* tag = static_cast<BaseList2D*>(node);
  BaseDocument* doc = node->GetDocument();
  // A tag outside any document has no scene to work on (its links would resolve anywhere).
  if (!doc) return true;
  BaseContainer* bc = tag->GetDataInstance();
  // The last argument separates paired buttons: for the selection transfers, true means hidden
  // elements instead of selected ones; for divideUVW, true means undivide.
  switch (id) {
    case UVWOBJ_WELD_ALL: weldSeams(doc, bc, 0); break;
    case UVWOBJ_WELD_SELECTED: weldSeams(doc, bc, 1); break;
    case UVWOBJ_WELD_TOLERANCE_SNAP: weldSeams(doc, bc, 2); break;
    case UVWOBJ_SETUVW: setUVW(doc, bc); break;
    case UVWOBJ_GETPOINTSEL: getPointSel(doc, bc, false); break;
    case UVWOBJ_SETPOINTSEL: setPointSel(doc, bc, false); break;
    case UVWOBJ_GETEDGESEL: getEdgeSel(doc, bc, false); break;
    case UVWOBJ_SETEDGESEL: setEdgeSel(doc, bc, false); break;
    case UVWOBJ_GETPOLYSEL: getPolySel(doc, bc, false); break;
    case UVWOBJ_SETPOLYSEL: setPolySel(doc, bc, false); break;
    case UVWOBJ_GETPOINTHIDDEN: getPointSel(doc, bc, true); break;
    case UVWOBJ_SETPOINTHIDDEN: setPointSel(doc, bc, true); break;
    case UVWOBJ_GETEDGEHIDDEN: getEdgeSel(doc, bc, true); break;
    case UVWOBJ_SETEDGEHIDDEN: setEdgeSel(doc, bc, true); break;
    case UVWOBJ_GETPOLYHIDDEN: getPolySel(doc, bc, true); break;
    case UVWOBJ_SETPOLYHIDDEN: setPolySel(doc, bc, true); break;
    case UVWOBJ_APPLYDEFORMERS: applyDeformers(doc, bc); break;
    case UVWOBJ_FITUVW: fitUVW(doc, bc); break;
    case UVWOBJ_DIVIDEUVW: divideUVW(doc, bc, false); break;
    case UVWOBJ_UNDIVIDEUVW: divideUVW(doc, bc, true); break;
    case UVWOBJ_SETOBJECTUVW: setObjectUVW(doc, bc); break;
    case UVWOBJ_MAPNORMALS: mapNormals(doc, bc); break;
    default: break;
  }
  return true;
}

Bool UVWObjTag::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                             const BaseContainer* itemdesc) {
  (void)t_data, (void)flags, (void)itemdesc;
  // The count sets the number of rows or columns in arrange modes 0 and 1; in the grid mode, 2,
  // its field is greyed out.
  if (id[0].id == UVWOBJ_ARRANGE_COUNT)
    return static_cast<BaseList2D*>(node)->GetDataInstance()->GetLong(UVWOBJ_ARRANGE_MODE) != 2;
  return true;
}

// ---- Layout commands ------------------------------------------------------------------------

void setFit01(Real& offset, Real& size) {
  // For r = 2 the scale is 0.5 / 2 = 0.25, so a point 2 above the centre lands at 2 * 0.25 + 0.5 =
  // 1 and one 2 below it at 0. A flat axis would divide by zero; with scale 1 and offset 0 its
  // points, all equal to the centre, land at 0.
  if (size != 0) {
    size = Real(0.5) / size;
    offset = Real(0.5);
  } else {
    size = 1;
    offset = 0;
  }
}

// The comparisons are exact, so a box that misses 0..1 by a rounding error still counts as needing
// a fit. An axis lying flat at 0.3 also needs one, because fitPoints would move it to 0.
Bool fitNeeded(const Vector& centre, const Vector& radius) {
  for (int k = 0; k < 3; ++k) {
    const Bool fills = centre[k] == Real(0.5) && radius[k] == Real(0.5);
    const Bool flat = centre[k] == 0 && radius[k] == 0;
    if (!fills && !flat) return true;
  }
  return false;
}

void fitPoints(Vector* points, LONG count, const Vector& centre, const Vector& radius) {
  // The scale starts as the half size because setFit01 reads the half size from its second
  // argument and overwrites it with the scale.
  Vector offset, scale = radius;
  setFit01(offset.x, scale.x);
  setFit01(offset.y, scale.y);
  setFit01(offset.z, scale.z);
  for (LONG i = 0; i < count; ++i) points[i] = Mul(points[i] - centre, scale) + offset;
}

void UVWObjTag::fitUVW(BaseDocument* doc, BaseContainer* bc) {
  if (!initLinks(doc, bc)) return;
  const Vector centre = uvwObject->GetMp(), radius = uvwObject->GetRad();
  // The test comes first so that a layout that already fits leaves no undo step. The undo entry
  // must precede the point change, since it records the object as it is at that moment; if it
  // fails, nothing is moved.
  if (!fitNeeded(centre, radius) || !doc->AddUndo(UNDOTYPE_CHANGE, uvwObject)) return;
  fitPoints(uvwObject->GetPointW(), uvwObject->GetPointCount(), centre, radius);
  // Points written through GetPointW change without the object noticing; this message tells it to
  // refresh what it derives from them, such as the bounding box read above on the next fit.
  uvwObject->Message(MSG_POINTS_CHANGED);
}

// Walks both selections' runs side by side into a new selection, so the cost stays linear in
// the runs however the two interleave.
Bool deselect(BaseSelect* a, const BaseSelect* b) {
  // A missing selection on either side means there is nothing to subtract, which counts as
  // success. restOfGroups relies on this for null entries in its array.
  if (!a || !b) return true;
  BaseSelect* out = BaseSelect::Alloc();
  if (!out) return false;
  LONG bSeg = 0, bFirst = 0, bLast = 0;
  Bool bHas = b->GetRange(bSeg, &bFirst, &bLast);
  LONG first = 0, last = 0;
  for (LONG seg = 0; a->GetRange(seg, &first, &last); ++seg) {
    // The part of [first, last] not yet known to be free of b, in 64 bits past the last index.
    LLONG from = first;
    // Example: a run 0..9 of a against the runs 2..3 and 7..12 of b. The first selects 0..1 and
    // moves from to 4, the second selects 4..6 and moves from to 13, so no tail is left to select.
    // Runs of b that end before from are passed over.
    while (bHas && bFirst <= last) {
      if (LLONG(bLast) >= from) {
        if (bFirst > from) out->SelectRange(LONG(from), bFirst - 1);
        from = std::max(from, LLONG(bLast) + 1);
        // Leaves before advancing b, because the current run of b may reach into the next run of a
        // as well.
        if (from > last) break;
      }
      bHas = b->GetRange(++bSeg, &bFirst, &bLast);
    }
    if (from <= last) out->SelectRange(LONG(from), last);
  }
  // The result replaces a only at the end, since a is still being read in the loop above.
  out->CopyTo(a);
  BaseSelect::Free(out);
  return true;
}

DivideGrid divideGrid(LONG cells) {
  DivideGrid g;
  // For 5 cells the root 2.24 rounds up to 3 columns, and (3 + 5 - 1) / 3 truncates to 2 rows,
  // giving cells of 1/3 by 1/2. For 0 cells both clamps apply, and the grid is a single cell
  // filling the square.
  g.cols = LONG(ceilf(sqrtf(float(cells))));
  if (g.cols < 1) g.cols = 1;
  g.rows = (g.cols + cells - 1) / g.cols;
  if (g.rows < 1) g.rows = 1;
  g.w = Real(1) / Real(g.cols);
  g.h = Real(1) / Real(g.rows);
  return g;
}

// Starts from all polygons and subtracts each selection in turn. The caller owns the returned
// selection and must free it.
BaseSelect* restOfGroups(const BaseSelect* const* selections, LONG count, LONG polygonCount) {
  BaseSelect* rest = BaseSelect::Alloc();
  if (!rest) return nullptr;
  if (polygonCount > 0) rest->SelectAll(0, polygonCount - 1);
  for (LONG k = 0; k < count; ++k) {
    if (!deselect(rest, selections[k])) {
      BaseSelect::Free(rest);
      return nullptr;
    }
  }
  return rest;
}

// Scales each polygon's corners about the centre of the square and moves them to the centre of its
// group's cell, or the reverse. Points are changed corner by corner, so the polygons must not
// share points; buildUVWObject gives each corner its own.
void divideGroups(Vector* points, LONG pointCount, const CPolygon* polygons, LONG polygonCount,
                  const BaseSelect* const* groups, LONG cells, Bool* done, Bool undivide) {
  const DivideGrid g = divideGrid(cells);
  const Real half(0.5);
  Real cx = g.w / 2, cy = g.h / 2;
  for (LONG k = 0; k < cells; ++k) {
    forEachSelected(groups[k], polygonCount, [&](LONG i) {
      if (done[i]) return;
      // Marked before the corner check, so a polygon that lies in several groups is handled by the
      // first one only and never scaled twice.
      done[i] = true;
      const CPolygon& p = polygons[i];
      const LONG corners = cornerCount(p);
      if (!cornersInside(p, corners, pointCount)) return;
      for (LONG c = 0; c < corners; ++c) {
        Vector& v = points[cornerPoint(p, c)];
        // With 5 cells, group 1 has its centre at (0.5, 0.25). Dividing takes the corner (0, 0) to
        // x = -0.5 / 3 + 0.5 = 1/3 and y = -0.5 / 2 + 0.25 = 0; undividing takes it back to (0,
        // 0).
        if (undivide) {
          v.x = (v.x - cx) * Real(g.cols) + half;
          v.y = (v.y - cy) * Real(g.rows) + half;
        } else {
          v.x = (v.x - half) * g.w + cx;
          v.y = (v.y - half) * g.h + cy;
        }
      }
    });
    // Cells fill the square row by row.
    cx += g.w;
    // The centre of the last column lies half a cell below 1 and the next step half a cell above
    // it, so the rounding gathered by repeated addition does not upset the test. With 3 columns cx
    // runs 1/6, 1/2, 5/6 and wraps at 7/6.
    if (cx >= Real(1.0)) {
      cy += g.h;
      cx = g.w / 2;
    }
  }
}

// Each polygon selection tag of the UVW object is one group, in tag order. The grid is worked out
// afresh from the present tags, so undividing reverses an earlier divide only while the tags,
// their order and their selections are unchanged.
void UVWObjTag::divideUVW(BaseDocument* doc, BaseContainer* bc, Bool undivide) {
  if (!initLinks(doc, bc)) return;
  LONG tags = 0;
  while (uvwObject->GetTag(Tpolygonselection, tags)) ++tags;
  if (tags == 0) return;
  const LONG count = uvwObject->GetPolygonCount();
  // Everything is allocated before the undo entry, so a short memory changes nothing.
  const BaseSelect** groups = NewMemClear<const BaseSelect*>(size_t(tags) + 1);
  Bool* done = NewMemClear<Bool>(size_t(count));
  BaseSelect* rest = nullptr;
  if (groups && done) {
    for (LONG k = 0; k < tags; ++k)
      groups[k] = static_cast<SelectionTag*>(uvwObject->GetTag(Tpolygonselection, k))->GetBaseSelect();
    rest = restOfGroups(groups, tags, count);
  }
  if (rest && doc->AddUndo(UNDOTYPE_CHANGE, uvwObject)) {
    groups[tags] = rest;
    // Polygons in no selection tag share one extra, last cell, which exists only when there are
    // such polygons. Three tags that cover everything give 3 cells; a single uncovered polygon
    // makes it 4.
    const LONG cells = tags + (rest->GetCount() > 0 ? 1 : 0);
    divideGroups(uvwObject->GetPointW(), uvwObject->GetPointCount(), uvwObject->GetPolygonR(), count, groups, cells,
                 done, undivide);
    uvwObject->Message(MSG_POINTS_CHANGED);
  }
  // Reached on success and failure alike. Only the rest selection and the two arrays are freed;
  // the other selections in groups belong to their tags.
  BaseSelect::Free(rest);
  DeleteMem(done);
  DeleteMem(groups);
}

// The origin is the box's lower corner and the scale is one over its full extent. With centre 0
// and half size 50, the origin is -50 and the scale 0.01, so a coordinate of 25 maps to 0.75. A
// scale of 0 sends a flat axis to 0 without a division by zero.
BoxProjection::BoxProjection(const Vector& centre, const Vector& radius)
    : origin(centre - radius),
      scale(radius.x != 0 ? Real(0.5) / radius.x : 0, radius.y != 0 ? Real(0.5) / radius.y : 0,
            radius.z != 0 ? Real(0.5) / radius.z : 0) {}

// Gathers borrowed pointers into both objects, to be used only while neither object's arrays are
// resized or freed. Taking the smaller polygon count keeps indices inside both polygon arrays.
LayoutMeshes layoutMeshes(PolygonObject* source, PolygonObject* uvwObject) {
  return LayoutMeshes{source->GetPointR(),     source->GetPointCount(),     source->GetPolygonR(),
                      uvwObject->GetPointW(),  uvwObject->GetPointCount(),  uvwObject->GetPolygonR(),
                      std::min(source->GetPolygonCount(), uvwObject->GetPolygonCount())};
}

void boxProjectPolygons(const LayoutMeshes& m, const BaseSelect* selection, const BoxProjection& box) {
  forEachChosenPolygon(m, selection, [&](LONG i) {
    const CPolygon& from = m.sourcePolygons[i];
    const CPolygon& to = m.polygons[i];
    // The source polygon decides how many corners are copied, matching the check in usablePolygon.
    for (LONG k = 0; k < cornerCount(from); ++k) m.points[cornerPoint(to, k)] = box(m.sourcePoints[cornerPoint(from, k)]);
  });
}

void UVWObjTag::setObjectUVW(BaseDocument* doc, BaseContainer* bc) {
  if (!initLinks(doc, bc) || !doc->AddUndo(UNDOTYPE_CHANGE, uvwObject)) return;
  // The box is that of the whole source object, not of the chosen polygons, so projecting a
  // selection puts it where a full projection would have put it.
  const BoxProjection box(sourceObject->GetMp(), sourceObject->GetRad());
  boxProjectPolygons(layoutMeshes(sourceObject, uvwObject), uvwObject->GetPolygonS(), box);
  uvwObject->Message(MSG_POINTS_CHANGED);
}

// ---- UVWObjMenu -----------------------------------------------------------------------------

namespace {

// The object whose UVW tag is turned into a UVW object, and that tag (null when it has none).
struct MenuTarget {
  BaseObject* object = nullptr;
  UVWTag* tag = nullptr;
};

// An active UVW tag takes precedence over the active object; otherwise the active object's first
// UVW tag is used. GetState and Execute both choose through here, so they agree on the target, and
// both still have to check that it is a polygon object.
MenuTarget chooseTarget(BaseDocument* doc) {
  MenuTarget t;
  BaseTag* active = doc->GetActiveTag();
  if (active && active->IsInstanceOf(Tuvw)) {
    t.object = active->GetObject();
    t.tag = static_cast<UVWTag*>(active);
    return t;
  }
  t.object = doc->GetActiveObject();
  if (t.object) t.tag = static_cast<UVWTag*>(t.object->GetTag(Tuvw));
  return t;
}

// Clones tag and attaches the clone after pred; null when memory is short.
BaseTag* attachClone(BaseObject* op, const BaseTag* tag, BaseTag* pred) {
  BaseTag* clone = tag->GetClone(COPYFLAGS_NO_HIERARCHY | COPYFLAGS_NO_ANIMATION);
  if (clone) op->InsertTag(clone, pred);
  return clone;
}

// Builds the UVW object with its tags, outside any document; null when an allocation fails.
PolygonObject* buildUVWObject(PolygonObject* source, UVWTag* sourceTag) {
  const LONG count = source->GetPolygonCount();
  const CPolygon* polys = source->GetPolygonR();
  LONG points = 0;
  // Counted beforehand because the object is allocated at its final size: a quad and a triangle
  // need 7 points.
  for (LONG i = 0; i < count; ++i) points += cornerCount(polys[i]);

  PolygonObject* uvw = PolygonObject::Alloc(points, count);
  if (!uvw) return nullptr;
  Vector* pts = uvw->GetPointW();
  CPolygon* out = uvw->GetPolygonW();
  UVWReader read(sourceTag);
  LONG n = 0;
  for (LONG i = 0; i < count; ++i) {
    // The corner UVWs become the point positions directly. After a quad on points 0 to 3, a
    // triangle gets a = 4, b = 5 and c = d = 6; the repeated index is what marks it as a triangle.
    UVWStruct e = read[i];
    out[i].a = n;
    out[i].b = n + 1;
    out[i].c = n + 2;
    pts[n] = e.a;
    pts[n + 1] = e.b;
    pts[n + 2] = e.c;
    if (cornerCount(polys[i]) == 4) {
      out[i].d = n + 3;
      pts[n + 3] = e.d;
      n += 4;
    } else {
      out[i].d = n + 2;
      n += 3;
    }
  }

  uvw->SetName(source->GetName() + ".uvw");
  uvw->SetEditorMode(source->GetEditorMode());
  uvw->SetRenderMode(MODE_OFF);
  // Shows the unit square 100 units wide with v pointing down: v = 0 lies at y = 100 and v = 1 at
  // y = 0. The points themselves stay in UV units.
  uvw->SetScale(Vector(100, -100, 100));
  uvw->SetPos(Vector(0, 100, 0));

  BaseTag* objTag = uvw->MakeTag(ID_UVWOBJTAG, nullptr);
  BaseTag* copy = objTag ? attachClone(uvw, sourceTag, objTag) : nullptr;
  if (!copy) {
    // Free takes a reference to a BaseObject pointer, hence the local variable. The tags attached
    // so far are freed with the object.
    BaseObject* op = uvw;
    BaseObject::Free(op);
    return nullptr;
  }
  BaseContainer* bc = objTag->GetDataInstance();
  // These are the four links that initLinks reads. The last one refers to the cloned UVW tag on
  // the new object, not to the source's own tag.
  bc->SetLink(UVWOBJ_LINK_OBJECT, source);
  bc->SetLink(UVWOBJ_LINK_UVWTAG, sourceTag);
  bc->SetLink(UVWOBJ_LINK_UVWOBJECT, uvw);
  bc->SetLink(UVWOBJ_LINK_UVWOBJECTTAG, copy);

  // Texture tags, then polygon selection tags, each chained after the one attached last.
  BaseTag* pred = objTag;
  // The cloned polygon selections still fit because the polygon indices are the same, and they
  // supply the groups for divideUVW.
  for (LONG type : {LONG(Ttexture), LONG(Tpolygonselection)}) {
    for (LONG k = 0; BaseTag* t = source->GetTag(type, k); ++k) {
      pred = attachClone(uvw, t, pred);
      if (!pred) {
        BaseObject* op = uvw;
        BaseObject::Free(op);
        return nullptr;
      }
    }
  }
  return uvw;
}

}  // namespace

UVWObjMenu::~UVWObjMenu() {}

LONG UVWObjMenu::GetState(BaseDocument* doc) {
  MenuTarget t = chooseTarget(doc);
  return t.object && t.object->IsInstanceOf(Opolygon) ? CMD_ENABLED : 0;
}

// The tag must already have room for each polygon of the object. Corners are projected one by one
// from the object's own bounding box, so all results lie within 0..1 up to rounding.
void UVWObjMenu::initUVW(UVWTag* tag, PolygonObject* object) {
  const BoxProjection box(object->GetMp(), object->GetRad());
  const Vector* pts = object->GetPointR();
  const CPolygon* polys = object->GetPolygonR();
  auto project = [&](LONG point) { return box(pts[point]); };
  UVWWriter write(tag);
  for (LONG i = 0; i < object->GetPolygonCount(); ++i) {
    const CPolygon& p = polys[i];
    // A triangle's fourth slot repeats its third corner.
    write.set(i, UVWStruct(project(p.a), project(p.b), project(p.c), project(p.d)));
  }
}

Bool UVWObjMenu::Execute(BaseDocument* doc) {
  MenuTarget t = chooseTarget(doc);
  if (!t.object || !t.object->IsInstanceOf(Opolygon)) return false;
  PolygonObject* source = static_cast<PolygonObject*>(t.object);
  const LONG count = source->GetPolygonCount();

  // A new box-projected tag is attached only once everything else could be made.
  UVWTag* newTag = nullptr;
  if (!t.tag) {
    newTag = static_cast<UVWTag*>(VariableTag::Alloc(Tuvw, count));
    if (!newTag) return false;
    initUVW(newTag, source);
    t.tag = newTag;
  }
  // A new tag was allocated with exactly count entries, so only a tag that was already there can
  // fail here and newTag needs no freeing on this path.
  if (count != t.tag->GetDataCount()) {
    GePrint("Can't create UVW object. UVW tag is incomplete.");
    return false;
  }

  PolygonObject* uvw = buildUVWObject(source, t.tag);
  if (!uvw) {
    // The new tag is not attached to any object yet, so it must be freed here.
    if (newTag) {
      BaseTag* tag = newTag;
      BaseTag::Free(tag);
    }
    return false;
  }
  if (newTag) {
    // The tag is inserted first and the undo step added afterwards, because a step for a new
    // element refers to something already in the document. The object below follows the same
    // order.
    source->InsertTag(newTag, nullptr);
    doc->AddUndo(UNDOTYPE_NEW, newTag);
  }

  uvw->Message(MSG_POINTS_CHANGED);
#ifdef API_R12
  doc->InsertObject(uvw, source->GetUp(), source, false);
#else
  doc->InsertObject(uvw, source->GetUp(), source, true);
#endif
  // Set again as a global matrix after insertion, because under a parent the position and scale
  // given in buildUVWObject would be relative to that parent. The values are the same, so the
  // layout stands at the same place in the world whatever the source's parent is.
  uvw->SetMg(Matrix(Vector(0, 100, 0), Vector(100, 0, 0), Vector(0, -100, 0), Vector(0, 0, 100)));
  doc->AddUndo(UNDOTYPE_NEW, uvw);
  doc->SetActiveObject(uvw, 0);
  DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_ANIMATION | DRAWFLAGS_FORCEFULLREDRAW | DRAWFLAGS_NO_THREAD);
  return true;
}
