// The UVW object tag's core and the UVW Object Menu command that builds a UVW object.
#include "uvw.h"

// ---- UVWObjTag ------------------------------------------------------------------------------

NodeData* UVWObjTag::Alloc() { return new (std::nothrow) UVWObjTag; }

UVWObjTag::~UVWObjTag() { freeWeld(); }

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

Bool UVWObjTag::initLinks(BaseDocument* doc, BaseContainer* bc) {
  sourceObject = static_cast<PolygonObject*>(bc->GetLink(UVWOBJ_LINK_OBJECT, doc, Opolygon));
  sourceTag = static_cast<UVWTag*>(bc->GetLink(UVWOBJ_LINK_UVWTAG, doc, Tuvw));
  uvwObject = static_cast<PolygonObject*>(bc->GetLink(UVWOBJ_LINK_UVWOBJECT, doc, Opolygon));
  uvwObjectTag = static_cast<UVWTag*>(bc->GetLink(UVWOBJ_LINK_UVWOBJECTTAG, doc, Tuvw));
  if (!sourceObject || !sourceTag || !uvwObject || !uvwObjectTag) return false;
  // A UVW object cannot be its own source, and every operation indexes both tags by polygon.
  if (sourceObject == uvwObject) return false;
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
  if (bc->GetBool(UVWOBJ_AUTOUPDATE)) setUVW(doc, bc);
  return EXECUTIONRESULT_OK;
}

Bool UVWObjTag::Message(GeListNode* node, LONG type, void* data) {
  if (type != MSG_DESCRIPTION_COMMAND || !data) return true;
  LONG id = static_cast<DescriptionCommand*>(data)->id[0].id;
  BaseList2D* tag = static_cast<BaseList2D*>(node);
  BaseDocument* doc = node->GetDocument();
  // A tag outside any document has no scene to work on (its links would resolve anywhere).
  if (!doc) return true;
  BaseContainer* bc = tag->GetDataInstance();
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
    default: break;
  }
  return true;
}

Bool UVWObjTag::GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                             const BaseContainer* itemdesc) {
  (void)t_data, (void)flags, (void)itemdesc;
  if (id[0].id == UVWOBJ_ARRANGE_COUNT)
    return static_cast<BaseList2D*>(node)->GetDataInstance()->GetLong(UVWOBJ_ARRANGE_MODE) != 2;
  return true;
}

// ---- UVWObjMenu -----------------------------------------------------------------------------

namespace {

// The object whose UVW tag is turned into a UVW object, and that tag (null when it has none).
struct MenuTarget {
  BaseObject* object = nullptr;
  UVWTag* tag = nullptr;
};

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

LONG cornerCount(const CPolygon& p) { return p.c == p.d ? 3 : 4; }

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
  for (LONG i = 0; i < count; ++i) points += cornerCount(polys[i]);

  PolygonObject* uvw = PolygonObject::Alloc(points, count);
  if (!uvw) return nullptr;
  Vector* pts = uvw->GetPointW();
  CPolygon* out = uvw->GetPolygonW();
  UVWReader read(sourceTag);
  LONG n = 0;
  for (LONG i = 0; i < count; ++i) {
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
  uvw->SetScale(Vector(100, -100, 100));
  uvw->SetPos(Vector(0, 100, 0));

  BaseTag* objTag = uvw->MakeTag(ID_UVWOBJTAG, nullptr);
  BaseTag* copy = objTag ? attachClone(uvw, sourceTag, objTag) : nullptr;
  if (!copy) {
    BaseObject* op = uvw;
    BaseObject::Free(op);
    return nullptr;
  }
  BaseContainer* bc = objTag->GetDataInstance();
  bc->SetLink(UVWOBJ_LINK_OBJECT, source);
  bc->SetLink(UVWOBJ_LINK_UVWTAG, sourceTag);
  bc->SetLink(UVWOBJ_LINK_UVWOBJECT, uvw);
  bc->SetLink(UVWOBJ_LINK_UVWOBJECTTAG, copy);

  // Texture tags, then polygon selection tags, each chained after the one attached last.
  BaseTag* pred = objTag;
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

void UVWObjMenu::initUVW(UVWTag* tag, PolygonObject* object) {
  const Vector c = object->GetMp();
  const Vector r = object->GetRad();
  const Vector origin = c - r;
  const Vector s(r.x != 0 ? Real(0.5) / r.x : 0, r.y != 0 ? Real(0.5) / r.y : 0, r.z != 0 ? Real(0.5) / r.z : 0);
  const Vector* pts = object->GetPointR();
  const CPolygon* polys = object->GetPolygonR();
  auto project = [&](LONG point) { return Mul(pts[point] - origin, s); };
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
  if (count != t.tag->GetDataCount()) {
    GePrint("Can't create UVW object. UVW tag is incomplete.");
    return false;
  }

  PolygonObject* uvw = buildUVWObject(source, t.tag);
  if (!uvw) {
    if (newTag) {
      BaseTag* tag = newTag;
      BaseTag::Free(tag);
    }
    return false;
  }
  if (newTag) {
    source->InsertTag(newTag, nullptr);
    doc->AddUndo(UNDOTYPE_NEW, newTag);
  }

  uvw->Message(MSG_POINTS_CHANGED);
#ifdef API_R12
  doc->InsertObject(uvw, source->GetUp(), source, false);
#else
  doc->InsertObject(uvw, source->GetUp(), source, true);
#endif
  uvw->SetMg(Matrix(Vector(0, 100, 0), Vector(100, 0, 0), Vector(0, -100, 0), Vector(0, 0, 100)));
  doc->AddUndo(UNDOTYPE_NEW, uvw);
  doc->SetActiveObject(uvw, 0);
  DrawViews(DRAWFLAGS_ONLY_ACTIVE_VIEW | DRAWFLAGS_NO_ANIMATION | DRAWFLAGS_FORCEFULLREDRAW | DRAWFLAGS_NO_THREAD);
  return true;
}
