// The UVW object tag's write-back of the UVW object's points into both UVW tags, the deformers
// under a UVW object (reading through them and baking them into the points), and the transfer of
// selections and hidden states between the source object and the UVW object.
#include "uvw.h"

namespace {

Bool isEnabledDeformer(const BaseObject* op) { return (op->GetInfo() & OBJECT_MODIFIER) != 0 && op->GetDeformMode(); }

Bool hasEnabledDeformer(const BaseObject* op) {
  for (const BaseObject* c = op->GetDown(); c; c = c->GetNext())
    if (isEnabledDeformer(c)) return true;
  return false;
}

// Whether object holds count polygons laid out as a UVW object: at least that many polygons and
// a point for every corner of them, so that the sequential read stays inside the point array.
Bool coversLayout(const PolygonObject* object, LONG count) {
  if (object->GetPolygonCount() < count) return false;
  const LONG points = object->GetPointCount();
  if (LLONG(points) >= 4 * LLONG(count)) return true;  // no polygon has more than four corners
  const CPolygon* polys = object->GetPolygonR();
  LLONG corners = 0;
  for (LONG i = 0; i < count; ++i) corners += polys[i].c == polys[i].d ? 3 : 4;
  return corners <= LLONG(points);
}

// Command 245 on object; its result array, or null (the record then holds none).
AtomArray* currentState(ModelingCommandData& md, BaseDocument* doc, BaseObject* object) {
  md.doc = doc;
  md.op = object;
  if (!SendModelingCommand(MCOMMAND_CURRENTSTATETOOBJECT, md)) return nullptr;
  return md.result;
}

}  // namespace

void freeArray(AtomArray* arr, LONG start) {
  if (!arr) return;
  for (LONG i = start < 0 ? 0 : start; i < arr->GetCount(); ++i) {
    BaseObject* op = static_cast<BaseObject*>(arr->GetIndex(i));
    BaseObject::Free(op);
  }
}

PolygonObject* deformedObject(BaseDocument* doc, PolygonObject* object) {
  if (!hasEnabledDeformer(object)) return nullptr;
  ModelingCommandData md;
  AtomArray* arr = currentState(md, doc, object);
  if (!arr) return nullptr;
  BaseObject* r = static_cast<BaseObject*>(arr->GetIndex(0));
  while (r && r->IsInstanceOf(Onull)) r = r->GetDown();
  if (!r || !r->IsInstanceOf(Opolygon)) {
    freeArray(arr, 0);
    return nullptr;
  }
  // r lies in the hierarchy of element 0, which the caller now owns.
  freeArray(arr, 1);
  return static_cast<PolygonObject*>(r);
}

void applyDeform(BaseDocument* doc, BaseObject* target, BaseObject* state) {
  while (state && state->IsInstanceOf(Onull)) state = state->GetDown();
  if (!doc || !target || !state || !state->IsInstanceOf(Opolygon) || !target->IsInstanceOf(Opoint)) return;
  PointObject* to = static_cast<PointObject*>(target);
  const PointObject* from = static_cast<const PointObject*>(state);
  const LONG count = to->GetPointCount();
  if (from->GetPointCount() != count) return;

  const Vector* src = from->GetPointR();
  Vector* dst = to->GetPointW();
  Bool changed = false;
  for (LONG i = 0; i < count; ++i) {
    if (src[i] == dst[i]) continue;
    if (!changed) {
      doc->AddUndo(UNDOTYPE_CHANGE, target);
      changed = true;
    }
    dst[i] = src[i];
  }
  if (!changed) return;
  target->Message(MSG_POINTS_CHANGED);

  for (BaseObject* c = target->GetDown(); c; c = c->GetNext()) {
    if (!isEnabledDeformer(c)) continue;
    doc->AddUndo(UNDOTYPE_CHANGE, c);
    c->SetDeformMode(false);
    c->Message(MSG_UPDATE);
  }
  DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_ANIMATION | DRAWFLAGS_FORCEFULLREDRAW | DRAWFLAGS_NO_THREAD);
}

void UVWObjTag::applyDeformers(BaseDocument* doc, BaseContainer* bc) {
  if (!initLinks(doc, bc)) return;
  ModelingCommandData md;
  AtomArray* arr = currentState(md, doc, uvwObject);
  if (!arr) return;
  if (arr->GetCount() > 0) applyDeform(doc, uvwObject, static_cast<BaseObject*>(arr->GetIndex(0)));
  freeArray(arr, 0);
}

void UVWObjTag::setUVW(BaseDocument* doc, BaseContainer* bc) {
  if (!initLinks(doc, bc)) return;
  PolygonObject* const object = uvwObject;
  PolygonObject* const deformed = bc->GetBool(UVWOBJ_USE_DEFORMERS) ? deformedObject(doc, object) : nullptr;
  if (deformed) uvwObject = deformed;

  const LONG count = sourceObject->GetPolygonCount();
  Bool changed = false;
  // Nothing is read or written unless every array holds what the layout asks of it.
  if (coversLayout(uvwObject, count) && sourceTag->GetDataCount() >= count && uvwObjectTag->GetDataCount() >= count) {
    const CPolygon* polys = uvwObject->GetPolygonR();
    const Vector* points = uvwObject->GetPointR();
    const UVWReader read(sourceTag);
    const UVWWriter writeSource(sourceTag), writeCopy(uvwObjectTag);
    // The points are read in layout order, never through the polygons' point indices.
    const Vector* q = points;
    for (LONG i = 0; i < count; ++i) {
      const Bool quad = polys[i].c != polys[i].d;
      UVWStruct e = read[i];
      Bool hit = false;
      if (q[0] != e.a) e.a = q[0], hit = true;
      if (q[1] != e.b) e.b = q[1], hit = true;
      if (q[2] != e.c) e.c = q[2], hit = true;
      if (quad && q[3] != e.d) e.d = q[3], hit = true;
      if (hit) {
        writeCopy.set(i, e);
        writeSource.set(i, e);
        changed = true;
      }
      q += quad ? 4 : 3;
    }
  }

  if (deformed) {
    BaseObject* root = deformed;
    while (root->GetUp()) root = root->GetUp();
    BaseObject::Free(root);
    uvwObject = object;
  }
  if (changed) {
    sourceObject->Message(MSG_UPDATE);
    object->Message(MSG_UPDATE);
  }
}

// ---- Selection and hidden-state transfer ---------------------------------------------------

Bool sameSel(const BaseSelect* a, const BaseSelect* b) {
  if (!a || !b) return a == b;
  if (a->GetSegments() != b->GetSegments() || a->GetCount() != b->GetCount()) return false;
  LONG firstA, lastA, firstB, lastB;
  for (LONG seg = 0; a->GetRange(seg, &firstA, &lastA); ++seg)
    if (!b->GetRange(seg, &firstB, &lastB) || firstA != firstB || lastA != lastB) return false;
  return true;
}

void cornerSelection(const PolygonObject* giving, const BaseSelect* givingSel, const PolygonObject* receiving,
                     LONG count, BaseSelect* out) {
  const CPolygon* from = giving->GetPolygonR();
  const CPolygon* to = receiving->GetPolygonR();
  const LONG points = receiving->GetPointCount();
  for (LONG i = 0; i < count; ++i) {
    LONG fromCorner[4], toCorner[4];
    const int corners = polygonCorners(from[i], fromCorner);
    polygonCorners(to[i], toCorner);
    for (int k = 0; k < corners; ++k)
      if (givingSel->IsSelected(fromCorner[k]) && toCorner[k] >= 0 && toCorner[k] < points) out->Select(toCorner[k]);
  }
}

namespace {

// One of an object's selections: selected or hidden points, edges or polygons.
using SelectionOf = BaseSelect* (PolygonObject::*)();

SelectionOf pointSelection(Bool hidden) { return hidden ? &PolygonObject::GetPointH : &PolygonObject::GetPointS; }
SelectionOf edgeSelection(Bool hidden) { return hidden ? &PolygonObject::GetEdgeH : &PolygonObject::GetEdgeS; }
SelectionOf polygonSelection(Bool hidden) {
  return hidden ? &PolygonObject::GetPolygonH : &PolygonObject::GetPolygonS;
}

// Replaces the receiving selection by made, with an undo entry first; nothing when they agree.
void replaceSelection(BaseDocument* doc, PolygonObject* receiving, BaseSelect* into, const BaseSelect* made) {
  if (sameSel(made, into)) return;
  doc->AddUndo(UNDOTYPE_CHANGE_SELECTION, receiving);
  made->CopyTo(into);
}

// Edges and polygons: the indices carry over as they are.
void copyElements(BaseDocument* doc, PolygonObject* giving, PolygonObject* receiving, SelectionOf which) {
  const BaseSelect* from = (giving->*which)();
  BaseSelect* into = (receiving->*which)();
  if (from && into) replaceSelection(doc, receiving, into, from);
}

// Points: corner by corner, through a selection of the receiving object's points made anew.
void copyPoints(BaseDocument* doc, PolygonObject* giving, PolygonObject* receiving, LONG count, Bool hidden) {
  const SelectionOf which = pointSelection(hidden);
  const BaseSelect* from = (giving->*which)();
  BaseSelect* into = (receiving->*which)();
  if (!from || !into) return;
  BaseSelect* made = BaseSelect::Alloc();
  if (!made) return;
  cornerSelection(giving, from, receiving, count, made);
  replaceSelection(doc, receiving, into, made);
  BaseSelect::Free(made);
}

}  // namespace

void UVWObjTag::getPointSel(BaseDocument* doc, BaseContainer* bc, Bool hidden) {
  if (initLinks(doc, bc)) copyPoints(doc, sourceObject, uvwObject, sourceObject->GetPolygonCount(), hidden);
}

void UVWObjTag::setPointSel(BaseDocument* doc, BaseContainer* bc, Bool hidden) {
  if (initLinks(doc, bc)) copyPoints(doc, uvwObject, sourceObject, sourceObject->GetPolygonCount(), hidden);
}

void UVWObjTag::getEdgeSel(BaseDocument* doc, BaseContainer* bc, Bool hidden) {
  if (initLinks(doc, bc)) copyElements(doc, sourceObject, uvwObject, edgeSelection(hidden));
}

void UVWObjTag::setEdgeSel(BaseDocument* doc, BaseContainer* bc, Bool hidden) {
  if (initLinks(doc, bc)) copyElements(doc, uvwObject, sourceObject, edgeSelection(hidden));
}

void UVWObjTag::getPolySel(BaseDocument* doc, BaseContainer* bc, Bool hidden) {
  if (initLinks(doc, bc)) copyElements(doc, sourceObject, uvwObject, polygonSelection(hidden));
}

void UVWObjTag::setPolySel(BaseDocument* doc, BaseContainer* bc, Bool hidden) {
  if (initLinks(doc, bc)) copyElements(doc, uvwObject, sourceObject, polygonSelection(hidden));
}
