// Scene nodes: serials and links, the node tree, objects, tags and cloning.
#include <algorithm>
#include <unordered_map>

#include "host.h"
#include "scene_access.h"
#include "scene_links.h"

using host::SceneAccess;

namespace {

// Serial → live node. Never destroyed, so nodes freed during static destruction still find it.
struct NodeRegistry {
  // Starts at 1 so that 0 can mark a node that isn't registered, as snapshots are. Numbers are not
  // reused, so an old link can't reach a newer node.
  uint64_t next = 1;
  std::unordered_map<uint64_t, GeListNode*> nodes;
};
NodeRegistry& registry() {
  static NodeRegistry* r = new NodeRegistry;
  return *r;
}

// The built-in type tree; plug-in tag types derive from Tbase (see IsInstanceOf).
struct TypeParent {
  LONG type, parent;
};
// Obase and Tbase have no row of their own, so parentType gives 0 for them and the walk up ends
// there.
const TypeParent kTypeTree[] = {
    {Opolygon, Opoint}, {Ospline, Opoint},  {Opoint, Obase},
    {Onull, Obase},     {Obend, Obase},     {Otaper, Obase},
    {Ttexture, Tbase},  {Tuvw, Tbase},      {Tpolygonselection, Tbase},
    {Tpointselection, Tbase},
};
LONG parentType(LONG type) {
  for (const TypeParent& e : kTypeTree)
    if (e.type == type) return e.parent;
  return 0;
}

// A spline: point storage only, for now.
class SplineObject : public PointObject {
 public:
  SplineObject() : PointObject(Ospline) {}

 protected:
  // Each class that can be copied needs its own version: CopyStateTo casts the destination to the
  // source's class, so a plain PointObject here would lose the spline's kind.
  GeListNode* NewSameKind() const override { return new (std::nothrow) SplineObject; }
};

// Passes null through, so an allocation can be wrapped directly and checked once afterwards.
template <class T>
T* named(T* node, const char* name) {
  if (node) node->SetName(name);
  return node;
}

}  // namespace

// ---- SceneAccess ------------------------------------------------------------------------------

namespace host {

// Returns null for a serial whose node is gone, because the destructor takes it out of the map.
GeListNode* SceneAccess::find(uint64_t serial) {
  auto it = registry().nodes.find(serial);
  return it == registry().nodes.end() ? nullptr : it->second;
}

// Goes by class, not type number, since plug-in tag types aren't in kTypeTree.
bool SceneAccess::isTag(const GeListNode* n) { return dynamic_cast<const BaseTag*>(n) != nullptr; }

// Redirects whichever pointer leads to the first node of a list: the parent's down_, the object's
// firstTag_, or the document's down_ for top-level objects. Children and tags both have the object
// as up_, so the comparison with down_ tells them apart. A loose node has no such pointer and
// nothing changes.
void SceneAccess::replaceHead(GeListNode* old, GeListNode* now) {
  if (GeListNode* up = old->up_) {
    if (up->down_ == old) {
      up->down_ = now;
    } else {
      BaseObject* op = static_cast<BaseObject*>(up);
      if (op->firstTag_ == old) op->firstTag_ = static_cast<BaseTag*>(now);
    }
  } else if (old->doc_ && old->doc_ != old && old->doc_->down_ == old) {
    old->doc_->down_ = now;
  }
}

void SceneAccess::unlink(GeListNode* n) {
  // The head must be replaced while up_ and doc_ are still set, as replaceHead finds the owner
  // through them.
  if (n->pred_) n->pred_->next_ = n->next_;
  else replaceHead(n, n->next_);
  if (n->next_) n->next_->pred_ = n->pred_;
  n->pred_ = n->next_ = n->up_ = nullptr;
  // A document is its own doc_ and keeps that, or it would no longer be recognised as a document.
  if (n->doc_ != n) n->doc_ = nullptr;
}

// The node must be unlinked already: its old neighbours are not updated here. It takes over up_
// and doc_ from pred, so it lands on the same level under the same owner.
void SceneAccess::linkAfter(GeListNode* n, GeListNode* pred) {
  n->up_ = pred->up_;
  n->doc_ = pred->doc_;
  n->pred_ = pred;
  n->next_ = pred->next_;
  if (n->next_) n->next_->pred_ = n;
  pred->next_ = n;
}

void SceneAccess::linkBefore(GeListNode* n, GeListNode* next) {
  n->up_ = next->up_;
  n->doc_ = next->doc_;
  n->next_ = next;
  n->pred_ = next->pred_;
  if (n->pred_) n->pred_->next_ = n;
  else replaceHead(next, n);
  next->pred_ = n;
}

void SceneAccess::linkFirstChild(GeListNode* n, GeListNode* parent) {
  // A document is its own doc_; its children are the top-level objects, which carry doc_.
  bool isDocument = parent->doc_ == parent;
  // Just one of the two is set: top-level objects know their document, deeper ones their parent,
  // and GetDocument climbs from there.
  n->up_ = isDocument ? nullptr : parent;
  n->doc_ = isDocument ? static_cast<BaseDocument*>(parent) : nullptr;
  n->pred_ = nullptr;
  n->next_ = parent->down_;
  if (n->next_) n->next_->pred_ = n;
  parent->down_ = n;
}

void SceneAccess::linkFirstTag(BaseTag* tag, BaseObject* op) {
  tag->up_ = op;
  // A tag never carries the document itself; it is reached through the object in up_.
  tag->doc_ = nullptr;
  tag->pred_ = nullptr;
  tag->next_ = op->firstTag_;
  if (tag->next_) tag->next_->pred_ = tag;
  op->firstTag_ = tag;
}

// Copies a node's own state, without its children or tags, into reuse or into a new node when that
// is null. A reused node must be of the same class as src, because CopyStateTo casts without
// checking. Null means there was no memory.
GeListNode* SceneAccess::snapshot(const GeListNode* src, GeListNode* reuse) {
  GeListNode* n = reuse;
  if (!n) {
    n = src->NewSameKind();
    if (!n) return nullptr;
    // Snapshots are no scene nodes: links must never resolve to them.
    registry().nodes.erase(n->serial_);
    // With serial 0 the destructor leaves the map alone.
    n->serial_ = 0;
  }
  // Assigning the arrays keeps their memory when it is large enough.
  src->CopyStateTo(n);
  return n;
}

// A segment counts as two LONG values, so 3 segments add 6 of them to the object's own size.
size_t SceneAccess::selectBytes(const BaseSelect& s) { return sizeof(BaseSelect) + size_t(s.GetSegments()) * 2 * sizeof(LONG); }

// An estimate of the memory held, hence capacity and not size: a vector keeps its memory when it
// shrinks. The checks are not exclusive, so a polygon object adds its points as well as its
// polygons.
size_t SceneAccess::stateBytes(const GeListNode* n) {
  size_t bytes = 256;  // the node and its settings, roughly
  if (const VariableTag* t = dynamic_cast<const VariableTag*>(n)) bytes += t->bytes_.capacity();
  if (const PointObject* op = dynamic_cast<const PointObject*>(n))
    bytes += op->points_.capacity() * sizeof(Vector) + selectBytes(op->pointS_) + selectBytes(op->pointH_);
  if (const PolygonObject* op = dynamic_cast<const PolygonObject*>(n))
    bytes += op->polygons_.capacity() * sizeof(CPolygon) + selectBytes(op->polyS_) + selectBytes(op->polyH_) +
             selectBytes(op->edgeS_) + selectBytes(op->edgeH_);
  if (const SelectionTag* t = dynamic_cast<const SelectionTag*>(n)) bytes += selectBytes(t->select_);
  return bytes;
}

// Numbers the selections so that callers can loop over them: 0 and 1 belong to the points, 2 to 5
// to polygons and edges. Those four are null for an object without polygons, such as a spline.
BaseSelect* SceneAccess::selections(PointObject* op, int k) {
  PolygonObject* poly = dynamic_cast<PolygonObject*>(op);
  switch (k) {
    case 0: return &op->pointS_;
    case 1: return &op->pointH_;
    case 2: return poly ? &poly->polyS_ : nullptr;
    case 3: return poly ? &poly->polyH_ : nullptr;
    case 4: return poly ? &poly->edgeS_ : nullptr;
    case 5: return poly ? &poly->edgeH_ : nullptr;
    default: return nullptr;
  }
}

// Picks the Free of the node's real class. Each one clears only the local pointer made here, so
// the caller's own pointer must not be used afterwards. The node must not be null.
void SceneAccess::destroy(GeListNode* n) {
  if (BaseObject* op = dynamic_cast<BaseObject*>(n)) {
    BaseObject::Free(op);
  } else if (BaseTag* tag = dynamic_cast<BaseTag*>(n)) {
    BaseTag::Free(tag);
  } else if (BaseDocument* doc = dynamic_cast<BaseDocument*>(n)) {
    BaseDocument::Free(doc);
  } else {
    unlink(n);
    delete n;
  }
}

}  // namespace host

// A link stores a serial, so a deleted target gives null rather than a dangling pointer. A null
// doc accepts any document, and an instanceOf of 0 accepts any type.
BaseList2D* resolveLink(uint64_t serial, const BaseDocument* doc, LONG instanceOf) {
  GeListNode* n = SceneAccess::find(serial);
  if (!n) return nullptr;
  if (doc && n->GetDocument() != doc) return nullptr;
  if (instanceOf != 0 && !n->IsInstanceOf(instanceOf)) return nullptr;
  return static_cast<BaseList2D*>(n);
}

// ---- DescID -----------------------------------------------------------------------------------

const DescLevel& DescID::operator[](LONG pos) const {
  // Static, because a reference is returned: a position outside the path gives this empty level
  // instead of reading past the end.
  static const DescLevel none;
  return pos >= 0 && pos < GetDepth() ? levels_[size_t(pos)] : none;
}

// ---- GeListNode, BaseList2D -------------------------------------------------------------------

GeListNode::GeListNode(LONG type) : type_(type), serial_(registry().next++) { registry().nodes[serial_] = this; }

// Unlinks first, so no neighbour, parent or document is left pointing at freed memory, then drops
// the serial so that links stop resolving.
GeListNode::~GeListNode() {
  SceneAccess::unlink(this);
  if (serial_) registry().nodes.erase(serial_);
}

Bool GeListNode::IsInstanceOf(LONG type) const {
  // Walks up the type tree: a polygon object matches Opolygon, then Opoint, then Obase, and stops
  // at 0.
  for (LONG t = type_; t != 0; t = parentType(t))
    if (t == type) return true;
  if (type == Tbase && SceneAccess::isTag(this)) return true;  // plug-in tag types
  // Asked last, so a plug-in can add kinds to its node but not take away the ones found above.
  return nodeData_ && nodeData_->IsInstanceOf(this, type);
}

LONG GeListNode::GetInfo() const { return info_; }

// Climbs to the topmost node, since only that one carries doc_. A tag starts by going to its
// object; a node outside a document gives null.
BaseDocument* GeListNode::GetDocument() const {
  const GeListNode* n = this;
  while (n->up_) n = n->up_;
  return n->doc_;
}

void GeListNode::CopyStateTo(GeListNode* dest) const { dest->info_ = info_; }

// Each class copies its own fields after those of its base, and dest must be of the same class.
// Serial, tree links and plug-in instance are left out, as they belong to one node alone.
void BaseList2D::CopyStateTo(GeListNode* dest) const {
  GeListNode::CopyStateTo(dest);
  BaseList2D* d = static_cast<BaseList2D*>(dest);
  d->name_ = name_;
  d->data_ = data_;
}

Bool BaseList2D::Message(LONG type, void* data) {
  // Recorded before the plug-in sees it, so messages it sends in response come later in the list.
  host::recordMessage(this, type);
  return nodeData_ ? nodeData_->Message(this, type, data) : true;
}

// ---- Tags -------------------------------------------------------------------------------------

BaseTag* BaseTag::Alloc(LONG type) {
  switch (type) {
    case Tuvw:
      return UVWTag::Alloc(0);
    case Tpolygonselection:
    case Tpointselection:
      return SelectionTag::Alloc(type);
    case Ttexture: {
      BaseTag* tag = named(SceneAccess::make<BaseTag>(type), "Texture");
      if (tag) {
        tag->data_.SetString(TEXTURETAG_MATERIAL, String());
        tag->data_.SetString(TEXTURETAG_RESTRICTION, String());
      }
      return tag;
    }
    default:
      break;
  }
  // A type not built in must be a registered tag plug-in; an id that belongs to a command or tool
  // gives null.
  host::RegisteredPlugin* p = host::findPlugin(type);
  if (!p || p->kind != host::PluginKind::Tag || !p->allocator) return nullptr;
  PluginTag* tag = SceneAccess::make<PluginTag>(type);
  if (!tag) return nullptr;
  NodeData* data = p->allocator();
  if (!data) {
    // No instance is attached yet, so the destructor has nothing to release.
    delete tag;
    return nullptr;
  }
  // The tag owns the instance from here on. Info and name are set before Init, so the plug-in
  // already finds them there.
  SceneAccess::setNodeData(tag, data);
  SceneAccess::setInfo(tag, p->info);
  tag->SetName(p->name);
  if (!data->Init(tag)) {
    // Deleting the tag is enough: its destructor calls Free on the instance and deletes it, even
    // though Init failed.
    delete tag;
    return nullptr;
  }
  return tag;
}

void BaseTag::Free(BaseTag*& tag) {
  if (!tag) return;
  // Taken out of the object's tag list before it is deleted; the caller's pointer is cleared last.
  tag->Remove();
  delete tag;
  tag = nullptr;
}

// For a tag, up_ is the object that carries it; it is null for a loose tag.
BaseObject* BaseTag::GetObject() const { return static_cast<BaseObject*>(up_); }

void BaseTag::Remove() { SceneAccess::unlink(this); }

BaseTag* BaseTag::GetClone(LONG flags, AliasTrans* trn) const {
  (void)flags, (void)trn;
  BaseTag* clone;
  if (nodeData_) {
    // A fresh plug-in instance set up by its own Init, never a copy of this one.
    clone = Alloc(type_);
  } else {
    clone = host::allocationAllowed() ? static_cast<BaseTag*>(NewSameKind()) : nullptr;
  }
  // Comes after Init, so the source's name and settings replace the defaults that Init stored.
  if (clone) CopyStateTo(clone);
  return clone;
}

GeListNode* BaseTag::NewSameKind() const { return new (std::nothrow) BaseTag(type_); }

// The plug-in's Free runs while the node is still whole and registered; only then is the instance
// deleted.
PluginTag::~PluginTag() {
  if (nodeData_) {
    nodeData_->Free(this);
    delete nodeData_;
    nodeData_ = nullptr;
  }
}

// Creates no plug-in instance. This is enough for snapshots, which only hold state; GetClone goes
// through Alloc for tags that have one.
GeListNode* PluginTag::NewSameKind() const { return new (std::nothrow) PluginTag(type_); }

VariableTag* VariableTag::Alloc(LONG type, LONG count) { return type == Tuvw ? UVWTag::Alloc(count) : nullptr; }

// Existing records stay and new ones are zero. With records of 48 bytes, a count of 3 makes 144
// bytes. If memory runs out, count_ still matches the old data.
Bool VariableTag::Resize(LONG count) {
  if (count < 0) return false;
  try {
    bytes_.resize(size_t(count) * size_t(recordSize_));
  } catch (const std::bad_alloc&) {
    return false;
  }
  count_ = count;
  return true;
}

void VariableTag::CopyStateTo(GeListNode* dest) const {
  BaseTag::CopyStateTo(dest);
  VariableTag* d = static_cast<VariableTag*>(dest);
  d->count_ = count_;
  // The record size goes along with the bytes, since the count and the bytes only fit together
  // through it.
  d->recordSize_ = recordSize_;
  d->bytes_ = bytes_;
}

GeListNode* VariableTag::NewSameKind() const { return new (std::nothrow) VariableTag(type_, recordSize_); }

UVWTag* UVWTag::Alloc(LONG count) {
  if (count < 0) return nullptr;
  UVWTag* tag = named(SceneAccess::make<UVWTag>(), "UVW");
  // A tag without room for its records is deleted again, so callers get a complete tag or null.
  if (tag && !tag->Resize(count)) {
    delete tag;
    return nullptr;
  }
  return tag;
}

GeListNode* UVWTag::NewSameKind() const { return new (std::nothrow) UVWTag; }

// Creates the two built-in selection kinds only; the type stays in the node and tells them apart.
SelectionTag* SelectionTag::Alloc(LONG type) {
  if (type == Tpolygonselection) return named(SceneAccess::make<SelectionTag>(type), "Polygon Selection");
  if (type == Tpointselection) return named(SceneAccess::make<SelectionTag>(type), "Point Selection");
  return nullptr;
}

void SelectionTag::CopyStateTo(GeListNode* dest) const {
  BaseTag::CopyStateTo(dest);
  static_cast<SelectionTag*>(dest)->select_ = select_;
}

GeListNode* SelectionTag::NewSameKind() const { return new (std::nothrow) SelectionTag(type_); }

// ---- Objects ----------------------------------------------------------------------------------

BaseObject* BaseObject::Alloc(LONG type) {
  switch (type) {
    case Opolygon:
      return PolygonObject::Alloc(0, 0);
    case Ospline:
      return named(SceneAccess::make<SplineObject>(), "Spline");
    case Onull:
      return named(SceneAccess::make<BaseObject>(type), "Null");
    case Obend:
    case Otaper: {
      BaseObject* op = named(SceneAccess::make<BaseObject>(type), type == Obend ? "Bend" : "Taper");
      // Marks the deformers as modifiers. GetClone needn't repeat this, because info_ is copied
      // with the state.
      if (op) SceneAccess::setInfo(op, OBJECT_MODIFIER);
      return op;
    }
    default:
      // Types that serve only as parents in the tree, such as Obase and Opoint, can't be created
      // here.
      return nullptr;
  }
}

void BaseObject::Free(BaseObject*& op) {
  if (!op) return;
  // Detached first; the destructor then deletes the tags and the whole subtree, so pointers to any
  // of these end here too.
  op->Remove();
  delete op;
  op = nullptr;
}

BaseObject::~BaseObject() {
  while (GeListNode* child = down_) {
    // Unlinking moves down_ on to the next child, which is what ends the loop. The child's
    // destructor unlinks again, with no effect by then.
    SceneAccess::unlink(child);
    delete child;
  }
  while (BaseTag* tag = firstTag_) {
    SceneAccess::unlink(tag);
    delete tag;
  }
}

void BaseObject::InsertUnder(BaseObject* parent) {
  if (!parent || parent == this) return;
  Remove();
  SceneAccess::linkFirstChild(this, parent);
}

void BaseObject::InsertUnderLast(BaseObject* parent) {
  if (!parent || parent == this) return;
  // Removed before the search: if this object was the parent's last child already, it would
  // otherwise be found as its own predecessor.
  Remove();
  BaseObject* last = parent->GetDown();
  while (last && last->GetNext()) last = last->GetNext();
  if (last) SceneAccess::linkAfter(this, last);
  else SceneAccess::linkFirstChild(this, parent);
}

void BaseObject::InsertAfter(BaseObject* pred) {
  if (!pred || pred == this) return;
  Remove();
  SceneAccess::linkAfter(this, pred);
}

void BaseObject::InsertBefore(BaseObject* next) {
  if (!next || next == this) return;
  Remove();
  SceneAccess::linkBefore(this, next);
}

void BaseObject::Remove() { SceneAccess::unlink(this); }

BaseTag* BaseObject::GetTag(LONG type, LONG nr) const {
  // nr counts only tags of the wanted type, from 0: with nr 1 the first match lowers it to 0 and
  // the second is returned.
  for (BaseTag* t = firstTag_; t; t = t->GetNext())
    if (t->GetType() == type && nr-- == 0) return t;
  return nullptr;
}

// The new tag belongs to this object; without a pred it goes to the front of the list.
BaseTag* BaseObject::MakeTag(LONG type, BaseTag* pred) {
  BaseTag* tag = BaseTag::Alloc(type);
  if (tag) InsertTag(tag, pred);
  return tag;
}

void BaseObject::InsertTag(BaseTag* tag, BaseTag* pred) {
  if (!tag) return;
  tag->Remove();
  // A pred on another object, or the tag itself, is ignored and the tag goes first; linking after
  // it would put the tag in the wrong list.
  if (pred && pred != tag && pred->GetObject() == this) SceneAccess::linkAfter(tag, pred);
  else SceneAccess::linkFirstTag(tag, this);
}

// Scale applies first, then rotation, then position. SetMl takes a matrix apart in the same order.
Matrix BaseObject::GetMl() const { return MatrixMove(pos_) * HPBToMatrix(rot_) * MatrixScale(scale_); }

void BaseObject::SetMl(const Matrix& m) {
  Vector s(m.v1.GetLength(), m.v2.GetLength(), m.v3.GetLength());
  // Lengths are never negative, so a mirroring shows only in the determinant. One axis gets a
  // minus sign, which leaves a proper rotation for MatrixToHPB. For axes of -2, 1 and 1 on an
  // object not mirrored before, z is chosen: the scale becomes 2, 1, -1 and the rest is a half
  // turn about y. Had scale x been negative, it would become -2, 1, 1 with no rotation.
  if (Determinant(m) < 0) {
    // A mirrored matrix: keep the sign where the object was mirrored already.
    int k = scale_.x < 0 ? 0 : (scale_.y < 0 ? 1 : 2);
    s[k] = -s[k];
  }
  // Dividing by the scale leaves the bare rotation; an axis of length zero is taken as it is, to
  // avoid dividing by zero.
  Matrix r(Vector(), s.x != 0 ? m.v1 / s.x : m.v1, s.y != 0 ? m.v2 / s.y : m.v2, s.z != 0 ? m.v3 / s.z : m.v3);
  rot_ = MatrixToHPB(r);
  pos_ = m.off;
  scale_ = s;
}

// Multiplies the local matrices from the topmost parent down to this object, computed anew on each
// call.
Matrix BaseObject::GetMg() const {
  const BaseObject* parent = GetUp();
  return parent ? parent->GetMg() * GetMl() : GetMl();
}

void BaseObject::SetMg(const Matrix& m) {
  const BaseObject* parent = GetUp();
  // Takes the parent's part out again, so that GetMg, which multiplies it back in, gives m.
  SetMl(parent ? Inverse(parent->GetMg()) * m : m);
}

Vector BaseObject::GetMp() const { return Vector(); }
Vector BaseObject::GetRad() const { return Vector(); }

void BaseObject::CopyStateTo(GeListNode* dest) const {
  BaseList2D::CopyStateTo(dest);
  BaseObject* d = static_cast<BaseObject*>(dest);
  d->pos_ = pos_;
  d->rot_ = rot_;
  d->scale_ = scale_;
  d->editorMode_ = editorMode_;
  d->renderMode_ = renderMode_;
  d->deformMode_ = deformMode_;
}

GeListNode* BaseObject::NewSameKind() const { return new (std::nothrow) BaseObject(type_); }

// Builds a loose copy with new serials, so links to the source still lead to the source. Tags are
// copied even with COPYFLAGS_NO_HIERARCHY, which leaves out only the children. The caller owns the
// result.
BaseObject* BaseObject::GetClone(LONG flags, AliasTrans* trn) const {
  if (!host::allocationAllowed()) return nullptr;
  BaseObject* clone = static_cast<BaseObject*>(NewSameKind());
  if (!clone) return nullptr;
  CopyStateTo(clone);
  BaseTag* lastTag = nullptr;
  for (BaseTag* t = firstTag_; t; t = t->GetNext()) {
    BaseTag* c = t->GetClone(flags, trn);
    if (!c) {
      // All or nothing: Free also deletes the tags and children attached so far.
      Free(clone);
      return nullptr;
    }
    // Inserting after the previous copy keeps the order; without lastTag each tag would go to the
    // front and the list would come out reversed.
    clone->InsertTag(c, lastTag);
    lastTag = c;
  }
  if (!(flags & COPYFLAGS_NO_HIERARCHY)) {
    BaseObject* lastChild = nullptr;
    for (BaseObject* child = GetDown(); child; child = child->GetNext()) {
      BaseObject* c = child->GetClone(flags, trn);
      if (!c) {
        Free(clone);
        return nullptr;
      }
      if (lastChild) c->InsertAfter(lastChild);
      else c->InsertUnder(clone);
      lastChild = c;
    }
  }
  return clone;
}

// The middle of the bounding box, not the average of the points: x values 0, 0 and 6 give 3, not
// 2. Without points it is the zero vector.
Vector PointObject::GetMp() const {
  if (points_.empty()) return Vector();
  Vector lo = points_[0], hi = points_[0];
  for (const Vector& p : points_) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  return (lo + hi) * Real(0.5);
}

// Half the size of the same box, so GetMp plus and minus this gives its corners; x values 0, 0 and
// 6 give 3.
Vector PointObject::GetRad() const {
  if (points_.empty()) return Vector();
  Vector lo = points_[0], hi = points_[0];
  for (const Vector& p : points_) {
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  return (hi - lo) * Real(0.5);
}

// Copies the selections along with the points, since they refer to points by index.
void PointObject::CopyStateTo(GeListNode* dest) const {
  BaseObject::CopyStateTo(dest);
  PointObject* d = static_cast<PointObject*>(dest);
  d->points_ = points_;
  d->pointS_ = pointS_;
  d->pointH_ = pointH_;
}

GeListNode* PointObject::NewSameKind() const { return new (std::nothrow) PointObject(type_); }

PolygonObject* PolygonObject::Alloc(LONG pointCount, LONG polygonCount) {
  if (pointCount < 0 || polygonCount < 0) return nullptr;
  PolygonObject* op = named(SceneAccess::make<PolygonObject>(), "Polygon");
  if (op && !op->ResizeObject(pointCount, polygonCount)) {
    delete op;
    return nullptr;
  }
  return op;
}

// Existing points and polygons within the new counts are kept. Negative counts are turned down
// before the casts, which would make them huge.
Bool PolygonObject::ResizeObject(LONG pointCount, LONG polygonCount) {
  if (pointCount < 0 || polygonCount < 0) return false;
  try {
    points_.resize(size_t(pointCount));
    polygons_.resize(size_t(polygonCount));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Builds on the point copy, so a polygon object brings over its points, polygons and all six
// selections.
void PolygonObject::CopyStateTo(GeListNode* dest) const {
  PointObject::CopyStateTo(dest);
  PolygonObject* d = static_cast<PolygonObject*>(dest);
  d->polygons_ = polygons_;
  d->polyS_ = polyS_;
  d->polyH_ = polyH_;
  d->edgeS_ = edgeS_;
  d->edgeH_ = edgeH_;
}

GeListNode* PolygonObject::NewSameKind() const { return new (std::nothrow) PolygonObject; }
