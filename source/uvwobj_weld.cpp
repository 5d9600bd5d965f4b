// Seam welding of the UVW object tag. A source point shared by several polygon corners has one
// UVW object point per corner; the weld table links those copies into rings and remembers where
// each copy was last seen, so that copies follow a moved partner (auto weld, at every
// evaluation) and the weld buttons can pull them onto each other.
#include <cmath>

#include "uvw.h"

namespace {

Bool withinTolerance(const Vector& a, const Vector& b, Real tolerance) {
  return tolerance > std::fabs(a.x - b.x) && tolerance > std::fabs(a.y - b.y) && tolerance > std::fabs(a.z - b.z);
}

Bool indexIn(LONG i, LONG count) { return i >= 0 && i < count; }

// Calls visit with the node of every polygon corner of the UVW object that has one and its point
// index (the node's own), polygons from 0 up, corners a, b, c (and d for a quad); corners
// outside the table are skipped.
template <class Visit>
void forEachCornerNode(WeldPoints* const* table, LONG count, const PolygonObject* uvw, Visit visit) {
  const LONG polygons = uvw->GetPolygonCount();
  const CPolygon* polys = uvw->GetPolygonR();
  for (LONG i = 0; i < polygons; ++i) {
    LONG corner[4];
    const int corners = polygonCorners(polys[i], corner);
    for (int k = 0; k < corners; ++k)
      if (indexIn(corner[k], count) && table[corner[k]]) visit(table[corner[k]], corner[k]);
  }
}

// Builds the tag's table when it has none, or rebuilds it when it was made for another number of
// points (those points are gone, or new ones came).
void prepareWeld(UVWObjTag& tag, BaseDocument* doc, BaseContainer* bc) {
  if (!tag.weldTable || tag.weldCount != tag.uvwObject->GetPointCount()) tag.initWeld(doc, bc);
}

}  // namespace

// Walking a ring from its head through prev meets the other nodes in the order they were added.
WeldPoints::WeldPoints(LONG pointIndex, WeldPoints** head) : index(pointIndex), pos(0, 0, 0) {
  WeldPoints* first = *head;
  if (!first) {
    *head = this;
    next = prev = this;
    return;
  }
  prev = first;
  next = first->next;
  first->next = this;
  next->prev = this;
}

void freeWeldTable(WeldPoints**& table, LONG count) {
  if (!table) return;
  // Every node stands in exactly one slot, so each is freed once without walking rings.
  for (LONG i = 0; i < count; ++i) DeleteObj(table[i]);
  DeleteMem(table);
}

WeldPoints** buildWeldTable(const PolygonObject* source, const PolygonObject* uvw) {
  const LONG count = uvw->GetPointCount();
  const LONG sourceCount = source->GetPointCount();
  const LONG polygons = source->GetPolygonCount() < uvw->GetPolygonCount() ? source->GetPolygonCount()
                                                                           : uvw->GetPolygonCount();
  WeldPoints** table = NewMemClear<WeldPoints*>(size_t(count > 0 ? count : 0));
  WeldPoints** heads = table ? NewMemClear<WeldPoints*>(size_t(sourceCount > 0 ? sourceCount : 0)) : nullptr;
  if (!heads) {
    DeleteMem(table);
    return nullptr;
  }

  // One node per UVW object point: a node is made in its slot at once, so a point that several
  // corners name joins the ring of the first of them only.
  const CPolygon* sourcePolys = source->GetPolygonR();
  const CPolygon* uvwPolys = uvw->GetPolygonR();
  for (LONG i = 0; i < polygons; ++i) {
    LONG from[4], to[4];
    const int corners = polygonCorners(sourcePolys[i], from);  // the source decides the corners
    polygonCorners(uvwPolys[i], to);
    for (int k = 0; k < corners; ++k) {
      if (!indexIn(from[k], sourceCount) || !indexIn(to[k], count) || table[to[k]]) continue;
      table[to[k]] = NewObj<WeldPoints>(to[k], &heads[from[k]]);
      if (!table[to[k]]) {
        freeWeldTable(table, count);
        DeleteMem(heads);
        return nullptr;
      }
    }
  }

  // A ring of one node is no ring: its point is the only copy of its source point.
  const Vector* points = uvw->GetPointR();
  for (LONG j = 0; j < sourceCount; ++j) {
    WeldPoints* head = heads[j];
    if (!head) continue;
    if (head->prev == head) {
      DeleteObj(table[head->index]);
      continue;
    }
    WeldPoints* node = head;
    do {
      node->pos = points[node->index];
      node = node->prev;
    } while (node != head);
  }
  DeleteMem(heads);
  return table;
}

Bool followMovedCopies(WeldPoints* const* table, LONG count, PolygonObject* uvw, const WeldRule& rule) {
  if (!table || count != uvw->GetPointCount()) return false;
  Vector* points = uvw->GetPointW();
  Bool moved = false;
  forEachCornerNode(table, count, uvw, [&](WeldPoints* s, LONG index) {
    // The point is read by the corner's index, so that it loads alongside the node.
    const Vector now = points[index];
    if (s->pos == now) return;
    // The partners are compared with where the moved copy was before the move.
    if (rule.autoWeld) {
      for (WeldPoints* u = s->prev; u != s; u = u->prev) {
        if (rule.useTolerance ? !withinTolerance(u->pos, s->pos, rule.tolerance) : !(u->pos == s->pos)) continue;
        u->pos = now;
        points[u->index] = now;
        moved = true;
      }
    }
    s->pos = now;
  });
  return moved;
}

Bool weldCopies(WeldPoints* const* table, LONG count, PolygonObject* uvw, LONG mode, const BaseSelect* selection,
                Real tolerance, const std::function<void()>& beforeFirstChange) {
  if (!table || count != uvw->GetPointCount() || mode < 0 || mode > 2 || (mode != 0 && !selection)) return false;
  Vector* points = uvw->GetPointW();
  auto selected = [selection](LONG i) { return selection->IsSelected(i); };
  Bool welded = false;
  forEachCornerNode(table, count, uvw, [&](WeldPoints* s, LONG) {
    // Weld selected pulls selected copies together; snap pulls selected copies onto an
    // unselected one.
    if (mode == 1 && !selected(s->index)) return;
    if (mode == 2 && selected(s->index)) return;
    for (WeldPoints* p = s->prev; p != s; p = p->prev) {
      if (p->pos == s->pos) continue;
      if (mode == 1 && !selected(p->index)) continue;
      if (mode == 2 && !(selected(p->index) && withinTolerance(p->pos, s->pos, tolerance))) continue;
      if (!welded) {
        beforeFirstChange();
        welded = true;
      }
      const Vector onto = points[s->index];
      p->pos = onto;
      points[p->index] = onto;
    }
  });
  return welded;
}

// ---- The tag's weld operations --------------------------------------------------------------

void UVWObjTag::freeWeld() {
  freeWeldTable(weldTable, weldCount);
  weldCount = 0;
}

void UVWObjTag::initWeld(BaseDocument* doc, BaseContainer* bc) {
  if (!initLinks(doc, bc)) return;
  freeWeld();
  weldTable = buildWeldTable(sourceObject, uvwObject);
  weldCount = weldTable ? uvwObject->GetPointCount() : 0;
}

void UVWObjTag::updateWeld(BaseDocument* doc, BaseContainer* bc) {
  if (!initLinks(doc, bc)) return;
  prepareWeld(*this, doc, bc);
  const WeldRule rule{bc->GetBool(UVWOBJ_AUTOWELD), bc->GetBool(UVWOBJ_WELD_USETOLERANCE),
                      bc->GetReal(UVWOBJ_WELD_TOLERANCE) * Real(0.01)};
  if (followMovedCopies(weldTable, weldCount, uvwObject, rule)) uvwObject->Message(MSG_UPDATE);
}

void UVWObjTag::weldSeams(BaseDocument* doc, BaseContainer* bc, LONG mode) {
  if (!initLinks(doc, bc)) return;
  prepareWeld(*this, doc, bc);
  PolygonObject* const object = uvwObject;
  const BaseSelect* selection = mode != 0 ? object->GetPointS() : nullptr;
  const Real tolerance = bc->GetReal(UVWOBJ_WELD_TOLERANCE) * Real(0.01);
  if (weldCopies(weldTable, weldCount, object, mode, selection, tolerance,
                 [doc, object] { doc->AddUndo(UNDOTYPE_CHANGE, object); }))
    object->Message(MSG_UPDATE);
}
