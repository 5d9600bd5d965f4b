// The host's current-state command and its deformers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "host_modeling.h"
#include "scene_builders.h"

namespace {

const Real kPi = Real(3.14159265358979323846);
const Real kTolerance = Real(1e-5);

void expectNear(const Vector& got, const Vector& want) {
  EXPECT_NEAR(got.x, want.x, kTolerance);
  EXPECT_NEAR(got.y, want.y, kTolerance);
  EXPECT_NEAR(got.z, want.z, kTolerance);
}

// The parent owns the deformer from here on. Later calls add behind earlier ones, so children
// stand in call order.
BaseObject* deformer(LONG type, Real strength, BaseObject* parent, bool on = true) {
  BaseObject* d = BaseObject::Alloc(type);
  d->GetDataInstance()->SetReal(DEFORMOBJECT_STRENGTH, strength);
  d->SetDeformMode(on);
  d->InsertUnderLast(parent);
  return d;
}

// The evaluated copy that state() returns stays outside the document and belongs to the caller, so
// the fixture keeps the last one in result and frees it in its destructor, after TearDown has
// freed the document.
class CurrentState : public ::testing::Test {
 protected:
  void TearDown() override {
    host::overrideModelingCommand(nullptr);
    BaseDocument::Free(doc);
  }
  // Runs the command on op; the single result object, or null when it failed.
  BaseObject* state(BaseObject* op) {
    // A fresh record per call: the previous one goes and frees its array, but not the object that
    // was in it.
    md.reset(new ModelingCommandData);
    md->doc = doc;
    md->op = op;
    if (!SendModelingCommand(MCOMMAND_CURRENTSTATETOOBJECT, *md)) {
      EXPECT_EQ(md->result, nullptr);
      return nullptr;
    }
    EXPECT_NE(md->result, nullptr);
    EXPECT_EQ(md->result->GetCount(), 1);
    // This overwrites the pointer to an earlier copy, so a test that calls state() again after a
    // success must free result first.
    result = static_cast<BaseObject*>(md->result->GetIndex(0));
    return result;
  }
  ~CurrentState() override { BaseObject::Free(result); }

  BaseDocument* doc = BaseDocument::Alloc();
  std::unique_ptr<ModelingCommandData> md;
  BaseObject* result = nullptr;
};

// A column of points up the Y axis, one at each given height and x.
PolygonObject* column(const std::vector<Vector>& pts) {
  std::vector<CPolygon> none;
  return makePolygonObject("Column", pts, none);
}

// A point at height y within the span turns by y * pi/2 about an axis at x = r: x becomes r - (r -
// x) * cos and y becomes (r - x) * sin. Half way up the angle is 45 degrees, where sine and cosine
// are both h. For (0.1, 1, 0.3) it is 90, giving (r, r - 0.1, 0.3).
TEST_F(CurrentState, BendCurlsTheYAxisTowardsX) {
  const Real r = 2 / kPi;  // the radius of a quarter turn over length 1
  const Real h = std::sqrt(Real(0.5));
  struct Case {
    Vector in, out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, -1, Real(0.5)}, {0, -1, Real(0.5)}},  // below the span: untouched
      {{0, Real(0.5), 0}, {r * (1 - h), r * h, 0}},
      {{0, 1, 0}, {r, r, 0}},
      {{Real(0.1), 1, Real(0.3)}, {r, r - Real(0.1), Real(0.3)}},
      {{0, 2, 0}, {r + 1, r, 0}},  // beyond the span: straight on from the end
  };
  std::vector<Vector> in;
  for (const Case& c : cases) in.push_back(c.in);
  PolygonObject* op = column(in);
  doc->InsertObject(op, nullptr, nullptr);
  deformer(Obend, kPi / 2, op);
  auto* out = static_cast<PolygonObject*>(state(op));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->GetPointCount(), LONG(in.size()));
  for (size_t i = 0; i < in.size(); ++i) {
    SCOPED_TRACE(i);
    expectNear(out->GetPointR()[i], cases[i].out);
    EXPECT_EQ(op->GetPointR()[i], cases[i].in);  // the object itself stays
  }
}

// The taper scales x and z by 1 + 0.5 * y, with y held at the span's end: y = 0.5 gives 1.25, and
// both y = 1 and y = 2 give 1.5.
TEST_F(CurrentState, TaperAndTheDeformersFrame) {
  PolygonObject* op = column({{1, 1, 1}, {1, Real(0.5), -1}, {1, 2, 0}, {0, 2, 0}});
  doc->InsertObject(op, nullptr, nullptr);
  BaseObject* taper = deformer(Otaper, Real(0.5), op);
  BaseObject* bend = deformer(Obend, kPi / 2, op);
  // The bend starts one unit up and spans two: the top point lies half way along.
  bend->SetPos(Vector(0, 1, 0));
  bend->GetDataInstance()->SetVector(DEFORMOBJECT_SIZE, Vector(1, 2, 1));
  bend->SetDeformMode(false);
  auto* out = static_cast<PolygonObject*>(state(op));
  ASSERT_TRUE(out);
  expectNear(out->GetPointR()[0], Vector(Real(1.5), 1, Real(1.5)));
  expectNear(out->GetPointR()[1], Vector(Real(1.25), Real(0.5), Real(-1.25)));
  expectNear(out->GetPointR()[2], Vector(Real(1.5), 2, 0));
  BaseObject::Free(result);

  taper->SetDeformMode(false);
  bend->SetDeformMode(true);
  out = static_cast<PolygonObject*>(state(op));
  ASSERT_TRUE(out);
  // The radius is span over angle, 2 / (pi/2) = 4/pi. Point 3 is 1 above the bend's base, half of
  // 2, so it turns 45 degrees and the base height 1 is added back; point 1 at 0.5 lies below the
  // base and stays.
  const Real r = 4 / kPi, h = std::sqrt(Real(0.5));
  expectNear(out->GetPointR()[3], Vector(r * (1 - h), 1 + r * h, 0));
  expectNear(out->GetPointR()[1], Vector(1, Real(0.5), -1));
}

// Disabled deformers, deformers that are not direct children and unset strengths do nothing.
TEST_F(CurrentState, OnlyEnabledDirectChildrenDeform) {
  PolygonObject* op = column({{0, 1, 0}, {1, 1, 1}});
  doc->InsertObject(op, nullptr, nullptr);
  deformer(Obend, 1, op, false);
  BaseObject* unset = BaseObject::Alloc(Otaper);
  unset->InsertUnderLast(op);
  auto* out = static_cast<PolygonObject*>(state(op));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetType(), Opolygon);  // deformers alone make no hierarchy
  EXPECT_EQ(out->GetDown(), nullptr);
  EXPECT_EQ(out->GetPointR()[0], op->GetPointR()[0]);
  EXPECT_EQ(out->GetPointR()[1], op->GetPointR()[1]);
  EXPECT_EQ(out->GetDocument(), nullptr);
  EXPECT_NE(out, op);
}

// The null takes op's name and matrix, its first child is op's own state, and the states of op's
// children follow as siblings. Code that wants op's own points therefore looks at the null's first
// child.
TEST_F(CurrentState, ChildrenComeAsAHierarchyUnderANull) {
  PolygonObject* op = column({{0, 1, 0}});
  op->SetName("Parent");
  op->SetPos(Vector(5, 0, 0));
  doc->InsertObject(op, nullptr, nullptr);
  deformer(Obend, kPi / 2, op);
  PolygonObject* child = column({{1, 1, 0}});
  child->SetName("Child");
  child->SetPos(Vector(0, 3, 0));
  child->InsertUnderLast(op);
  deformer(Otaper, 1, child);

  BaseObject* root = state(op);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetType(), Onull);
  EXPECT_EQ(root->GetName(), String("Parent"));
  EXPECT_EQ(root->GetMg(), op->GetMg());
  auto* own = static_cast<PolygonObject*>(root->GetDown());
  ASSERT_TRUE(own);
  EXPECT_EQ(own->GetType(), Opolygon);
  // The null already carries the offset of 5, so an equal global matrix means the state beneath it
  // adds none of its own.
  EXPECT_EQ(own->GetMg(), op->GetMg());
  expectNear(own->GetPointR()[0], Vector(2 / kPi, 2 / kPi, 0));
  auto* childState = static_cast<PolygonObject*>(own->GetNext());
  ASSERT_TRUE(childState);
  EXPECT_EQ(childState->GetName(), String("Child"));
  EXPECT_EQ(childState->GetMg(), child->GetMg());
  // The parent's bend leaves the child alone; the child's own taper widens it.
  expectNear(childState->GetPointR()[0], Vector(2, 1, 0));
  EXPECT_EQ(childState->GetNext(), nullptr);
}

TEST_F(CurrentState, FailsForWhatItCannotEvaluate) {
  // One child that can't be evaluated fails the whole hierarchy, even though the parent itself is
  // a polygon object.
  PolygonObject* withSpline = column({{0, 0, 0}});
  BaseObject* spline = BaseObject::Alloc(Ospline);
  spline->InsertUnder(withSpline);
  doc->InsertObject(withSpline, nullptr, nullptr);
  BaseObject* lone = BaseObject::Alloc(Ospline);
  BaseObject* bend = BaseObject::Alloc(Obend);
  EXPECT_EQ(state(withSpline), nullptr);
  EXPECT_EQ(state(lone), nullptr);
  EXPECT_EQ(state(bend), nullptr);
  EXPECT_EQ(state(nullptr), nullptr);

  ModelingCommandData other;
  other.op = withSpline;
  EXPECT_FALSE(SendModelingCommand(1, other));
  EXPECT_EQ(other.result, nullptr);

  // Memory short anywhere on the way: nothing comes back, nothing leaks.
  PolygonObject* fine = column({{0, 1, 0}});
  deformer(Obend, 1, fine);
  column({{0, 1, 0}})->InsertUnderLast(fine);
  // The failure moves one allocation further on each pass. state() checks that a failed run leaves
  // no array, and a run that got through has its copy freed before the next one overwrites the
  // pointer.
  for (long skip = 0; skip < 8; ++skip) {
    host::failAllocations(skip, 1);
    BaseObject* got = state(fine);
    host::failAllocations(0, 0);
    if (got) BaseObject::Free(result);
  }
  EXPECT_NE(state(fine), nullptr);
  for (BaseObject* op : {lone, bend, static_cast<BaseObject*>(fine)}) BaseObject::Free(op);
}

TEST_F(CurrentState, TheRecordFreesItsArrayButNotTheObjects) {
  PolygonObject* op = column({{0, 1, 0}});
  doc->InsertObject(op, nullptr, nullptr);
  BaseContainer watch;
  {
    ModelingCommandData data;
    data.op = op;
    ASSERT_TRUE(SendModelingCommand(MCOMMAND_CURRENTSTATETOOBJECT, data));
    result = static_cast<BaseObject*>(data.result->GetIndex(0));
    // A link stops resolving once its object is freed, so it tells whether the object outlived the
    // record.
    watch.SetLink(1, result);
  }
  EXPECT_EQ(watch.GetLink(1, nullptr), result);
}

TEST_F(CurrentState, TestsCanTakeTheCommandOver) {
  PolygonObject* op = column({{0, 1, 0}});
  doc->InsertObject(op, nullptr, nullptr);
  const long before = host::modelingCommandCount();
  host::overrideModelingCommand([](LONG, ModelingCommandData&) { return false; });
  EXPECT_EQ(state(op), nullptr);
  host::overrideModelingCommand([](LONG, ModelingCommandData&) { return true; });
  // state() expects an object after a success, which this hook doesn't supply, so the command is
  // sent directly.
  ModelingCommandData data;
  data.op = op;
  EXPECT_TRUE(SendModelingCommand(MCOMMAND_CURRENTSTATETOOBJECT, data));
  EXPECT_EQ(data.result, nullptr);
  host::overrideModelingCommand(nullptr);
  EXPECT_NE(state(op), nullptr);
  // Two calls answered by hooks and one by the host: hooked calls count too.
  EXPECT_EQ(host::modelingCommandCount(), before + 3);
}

// Indices outside 0 to count - 1 give null, Free clears the caller's pointer, and the array
// doesn't own its entries: a is freed separately.
TEST(AtomArray, HoldsWhatIsAppended) {
  AtomArray* arr = AtomArray::Alloc();
  ASSERT_TRUE(arr);
  BaseObject* a = BaseObject::Alloc(Onull);
  EXPECT_EQ(arr->GetCount(), 0);
  EXPECT_EQ(arr->GetIndex(0), nullptr);
  EXPECT_TRUE(arr->Append(a));
  EXPECT_EQ(arr->GetCount(), 1);
  EXPECT_EQ(arr->GetIndex(0), a);
  EXPECT_EQ(arr->GetIndex(-1), nullptr);
  EXPECT_EQ(arr->GetIndex(1), nullptr);
  AtomArray::Free(arr);
  EXPECT_EQ(arr, nullptr);
  BaseObject::Free(a);
}

}  // namespace
