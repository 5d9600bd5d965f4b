// Modelling commands: the current state of an object with its deformers applied.
#include <algorithm>
#include <cmath>

#include "host.h"
#include "host_alloc.h"
#include "host_modeling.h"

namespace {

host::ModelingCommandHook& hook() {
  static host::ModelingCommandHook h;
  return h;
}
long commandsSent = 0;

bool isDeformer(const BaseObject* op) { return (op->GetInfo() & OBJECT_MODIFIER) != 0; }

// A point in the deformer's frame, bent over 0..length of Y about an axis parallel to Z at
// x = length / angle, so that Y curls towards +X; beyond the span the ends continue straight.
Vector bendPoint(const Vector& q, Real angle, Real length) {
  const Real radius = length / angle;
  const Real t = std::min(std::max(q.y, Real(0)), length);
  const Real phi = angle * t / length;
  // In double, then rounded: single-precision cosf and sinf differ by an ulp between C libraries
  // (glibc, msvcrt), the rounded double results agree.
  const Real c = Real(std::cos(double(phi))), s = Real(std::sin(double(phi))), beyond = q.y - t;
  return Vector(radius - (radius - q.x) * c + beyond * s, (radius - q.x) * s + beyond * c, q.z);
}

// X and Z grow linearly over 0..length of Y, by the strength at the top.
Vector taperPoint(const Vector& q, Real strength, Real length) {
  const Real t = std::min(std::max(q.y, Real(0)), length);
  const Real f = 1 + strength * t / length;
  return Vector(q.x * f, q.y, q.z * f);
}

// Applies one deformer to its parent's points (given in the parent's coordinates).
void deform(const BaseObject* deformer, Vector* points, LONG count) {
  const BaseContainer* bc = deformer->GetDataInstance();
  const Real length = bc->GetVector(DEFORMOBJECT_SIZE, Vector(1, 1, 1)).y;
  const Real strength = bc->GetReal(DEFORMOBJECT_STRENGTH);
  if (strength == 0 || !(length > 0)) return;
  const LONG type = deformer->GetType();
  if (type != Obend && type != Otaper) return;
  const Matrix m = deformer->GetMl(), im = Inverse(m);
  for (LONG i = 0; i < count; ++i) {
    const Vector q = im * points[i];
    points[i] = m * (type == Obend ? bendPoint(q, strength, length) : taperPoint(q, strength, length));
  }
}

// The state of op as new objects that belong to no document, or null when it cannot be had.
// Deformers act on their parent's points only and leave no object of their own.
BaseObject* stateOf(const BaseObject* op) {
  const bool polygon = op->IsInstanceOf(Opolygon);
  if (!polygon && !op->IsInstanceOf(Onull)) return nullptr;
  BaseObject* own = op->GetClone(COPYFLAGS_NO_HIERARCHY);
  if (!own) return nullptr;
  bool others = false;
  for (const BaseObject* c = op->GetDown(); c; c = c->GetNext()) {
    if (!isDeformer(c)) others = true;
    else if (polygon && c->GetDeformMode()) {
      PolygonObject* poly = static_cast<PolygonObject*>(own);
      deform(c, poly->GetPointW(), poly->GetPointCount());
    }
  }
  if (!others) return own;

  // A polygon object with children comes as a null in its place, holding its own state first.
  BaseObject* root = own;
  BaseObject* last = nullptr;
  if (polygon) {
    root = BaseObject::Alloc(Onull);
    if (!root) {
      BaseObject::Free(own);
      return nullptr;
    }
    root->SetName(op->GetName());
    root->SetPos(op->GetPos());
    root->SetRot(op->GetRot());
    root->SetScale(op->GetScale());
    own->SetPos(Vector());
    own->SetRot(Vector());
    own->SetScale(Vector(1, 1, 1));
    own->InsertUnder(root);
    last = own;
  }
  for (const BaseObject* c = op->GetDown(); c; c = c->GetNext()) {
    if (isDeformer(c)) continue;
    BaseObject* s = stateOf(c);
    if (!s) {
      BaseObject::Free(root);
      return nullptr;
    }
    if (last) s->InsertAfter(last);
    else s->InsertUnder(root);
    last = s;
  }
  return root;
}

}  // namespace

namespace host {

void overrideModelingCommand(ModelingCommandHook h) { hook() = std::move(h); }

long modelingCommandCount() { return commandsSent; }

Bool hostModelingCommand(LONG command, ModelingCommandData& data) {
  AtomArray::Free(data.result);  // an earlier answer's array; its objects are the caller's
  if (command != MCOMMAND_CURRENTSTATETOOBJECT || !data.op) return false;
  BaseObject* state = stateOf(data.op);
  if (!state) return false;
  AtomArray* arr = AtomArray::Alloc();
  if (!arr || !arr->Append(state)) {
    AtomArray::Free(arr);
    BaseObject::Free(state);
    return false;
  }
  data.result = arr;
  return true;
}

}  // namespace host

AtomArray* AtomArray::Alloc() { return host::allocationAllowed() ? new (std::nothrow) AtomArray : nullptr; }

void AtomArray::Free(AtomArray*& arr) {
  delete arr;
  arr = nullptr;
}

Bool AtomArray::Append(GeListNode* node) {
  try {
    nodes_.push_back(node);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

ModelingCommandData::~ModelingCommandData() { AtomArray::Free(result); }

Bool SendModelingCommand(LONG command, ModelingCommandData& data) {
  ++commandsSent;
  if (hook()) {
    const host::ModelingCommandHook h = hook();  // the hook may replace itself while it runs
    return h(command, data);
  }
  return host::hostModelingCommand(command, data);
}
