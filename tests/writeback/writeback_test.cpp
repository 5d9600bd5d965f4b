/*
 * Checks how the points of a UVW object are written back into two UVW tags, the source's and the
 * object's own copy, and how deformers are read or baked on the way. The WriteBack tests build a
 * Scene in a fresh document, change points, options or deformers, then evaluate or press a button
 * and compare tag entries, messages and undo steps. Hooks watch, alter or replace the host's
 * modeling command, and links in a container show which result objects were freed. The last tests
 * call the helper functions directly, without the plugin fixture.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "host_modeling.h"
#include "plugin_fixture.h"
#include "scene_builders.h"
#include "uvw.h"

namespace {

// Exact equality with no tolerance: a written entry has to carry the point values unchanged.
bool sameEntry(const UVWStruct& x, const UVWStruct& y) { return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d; }

std::vector<UVWStruct> entries(const UVWTag* tag) {
  std::vector<UVWStruct> out;
  for (LONG i = 0; i < tag->GetDataCount(); ++i) out.push_back(uvwEntry(tag, i));
  return out;
}

// A copy, so the positions can still be compared after the object has changed or been freed.
std::vector<Vector> points(const PointObject* op) {
  return std::vector<Vector>(op->GetPointR(), op->GetPointR() + op->GetPointCount());
}

// Returns a reference into e, so callers can assign through it. Any k other than 0, 1 or 2 means
// corner d.
Vector& corner(UVWStruct& e, int k) { return k == 0 ? e.a : k == 1 ? e.b : k == 2 ? e.c : e.d; }

// Counts over all nodes, where host::countMessages looks at one. A total equal to the expected
// per-node counts proves that no other node was told.
int messagesOfType(LONG type) {
  int n = 0;
  for (const host::MessageRecord& m : host::messages()) n += m.type == type;
  return n;
}

// Whether the node behind link id of bc still lives.
bool alive(const BaseContainer& bc, LONG id) { return bc.GetLink(id, nullptr) != nullptr; }

const Real kHalfPi = Real(1.5707963267948966);
// The three values are binary fractions, so they are held exactly and the exact comparisons work
// on them.
const Vector kMoved(Real(0.875), Real(0.0625), Real(0.25));

// A source of a quad, a triangle and a quad with its UVW object, built by the menu command. The
// UVW object's points: polygon 0 at 0..3, polygon 1 (the triangle) at 4..6, polygon 2 at 7..10.
struct Scene {
  // The order matters: the command works from the active object, so the source must be in the
  // document and active before it runs, and the new UVW object is then found as the active one.
  // The snapshots are taken before a test changes anything, and the records are cleared last so
  // that messages from the set-up aren't counted.
  explicit Scene(BaseDocument* d) : doc(d) {
    source = makePolygonObject("Mesh", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {1, 2, 0}, {0, 2, 0}},
                               {{0, 1, 2, 3}, {1, 4, 2}, {3, 2, 5, 6}});
    sourceTag = makeUVWTag(3);
    source->InsertTag(sourceTag);
    doc->InsertObject(source, nullptr, nullptr);
    doc->SetActiveObject(source);
    // This leaves one undo step in the document, which clearRecords() doesn't remove; tests that
    // expect a write to add no step therefore compare with 1.
    EXPECT_TRUE(host::runCommand(ID_UVWOBJMENU, doc).result);
    uvw = static_cast<PolygonObject*>(doc->GetActiveObject());
    tag = uvw->GetTag(ID_UVWOBJTAG);
    data = static_cast<UVWObjTag*>(tag->GetNodeData());
    bc = tag->GetDataInstance();
    copyTag = static_cast<UVWTag*>(uvw->GetTag(Tuvw));
    original = entries(sourceTag);
    originalPoints = points(uvw);
    host::clearRecords();
  }

  // Without a parent the deformer becomes a direct child of the UVW object. With a null as parent
  // it sits one level deeper, where the write-back must not find it.
  BaseObject* addDeformer(LONG type, Real strength, bool on, BaseObject* parent = nullptr) {
    BaseObject* d = BaseObject::Alloc(type);
    d->GetDataInstance()->SetReal(DEFORMOBJECT_STRENGTH, strength);
    d->SetDeformMode(on);
    d->InsertUnderLast(parent ? parent : uvw);
    return d;
  }

  BaseDocument* doc;
  PolygonObject* source = nullptr;
  UVWTag* sourceTag = nullptr;
  PolygonObject* uvw = nullptr;
  BaseTag* tag = nullptr;
  UVWObjTag* data = nullptr;
  BaseContainer* bc = nullptr;
  UVWTag* copyTag = nullptr;
  std::vector<UVWStruct> original;
  std::vector<Vector> originalPoints;
};

// Entry i as the write-back makes it from a deformed state of the UVW object's eleven points: its
// corners from the state, a triangle's fourth corner as the source's tag held it.
UVWStruct stateEntry(const Scene& s, const std::vector<Vector>& state, LONG i) {
  // The first point of each polygon: the quad takes 4, the triangle 3, so the starts are 0, 4 and
  // 7. Corner d of polygon 2 is then state[7 + 3], the last of the eleven points.
  const LONG first[] = {0, 4, 7};
  UVWStruct e = s.original[size_t(i)];
  // Polygon 1 stops after three corners; reading a fourth would take state[7], which belongs to
  // polygon 2.
  for (int k = 0; k < (i == 1 ? 3 : 4); ++k) corner(e, k) = state[size_t(first[i] + k)];
  return e;
}

class WriteBack : public ::testing::Test {
 protected:
  // The hooks capture locals of a test by reference, so none may stay set once the next test
  // starts.
  void TearDown() override { host::overrideModelingCommand(nullptr); }
  InProcessPlugin plugin;
};

TEST_F(WriteBack, MovedCornerWritesThatEntryIntoBothTags) {
  struct Case {
    LONG polygon, corner, point;
  };
  // The point is the polygon's start plus the corner: polygon 1, corner 2 is point 4 + 2 = 6, and
  // polygon 2, corner 3 is point 7 + 3 = 10. The cases touch each polygon, including the first and
  // last corners of the last one.
  for (const Case& c : {Case{0, 2, 2}, Case{1, 1, 5}, Case{1, 2, 6}, Case{2, 0, 7}, Case{2, 3, 10}}) {
    SCOPED_TRACE(c.point);
    ActiveDocument active;
    Scene s(active.doc);
    // The copy's other entries are marked: a write into any of them would show.
    UVWStruct mark(Vector(9, 9, 9), Vector(9, 9, 9), Vector(9, 9, 9), Vector(9, 9, 9));
    for (LONG i = 0; i < 3; ++i)
      if (i != c.polygon) setUVWEntry(s.copyTag, i, mark);
    s.uvw->GetPointW()[c.point] = kMoved;

    host::evaluate(s.doc);

    // The write replaces a whole entry, so the three corners that didn't move must come out as the
    // source held them.
    UVWStruct expected = s.original[size_t(c.polygon)];
    corner(expected, int(c.corner)) = kMoved;
    for (LONG i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, i), i == c.polygon ? expected : s.original[size_t(i)]));
      EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, i), i == c.polygon ? expected : mark));
    }
    EXPECT_EQ(host::countMessages(s.source, MSG_UPDATE), 1);
    EXPECT_EQ(host::countMessages(s.uvw, MSG_UPDATE), 1);
    // Two in all, one for each of the nodes counted above, so nothing else in the document was
    // notified.
    EXPECT_EQ(messagesOfType(MSG_UPDATE), 2);
    // The source hears first, then the UVW object.
    std::vector<uint64_t> order;
    for (const host::MessageRecord& m : host::messages())
      if (m.type == MSG_UPDATE) order.push_back(m.node);
    EXPECT_EQ(order, (std::vector<uint64_t>{s.source->GetSerial(), s.uvw->GetSerial()}));
    EXPECT_EQ(host::undoSteps(s.doc).size(), 1u);  // the command's own step only
    // The automatic write asks for no redraw itself.
    EXPECT_TRUE(host::drawViewsCalls().empty());
  }
}

// The points are read in layout order, never through the polygons' point indices: polygons that
// name other points (or points that don't exist) change nothing about which point is corner a.
TEST_F(WriteBack, PointsAreReadInLayoutOrder) {
  // With the option on there is still no deformer here, so both passes must end up reading the
  // object's own points.
  for (bool deformers : {false, true}) {
    SCOPED_TRACE(deformers);
    ActiveDocument active;
    Scene s(active.doc);
    s.bc->SetBool(UVWOBJ_USE_DEFORMERS, deformers);
    CPolygon* polys = s.uvw->GetPolygonW();
    polys[0] = CPolygon(3, 2, 1000, -5);
    // Equal c and d keep this a triangle, and polygon 0 stays a quad as 1000 and -5 differ. The
    // layout is still 4 + 3 + 4 points, which is all the write-back may take from the indices.
    polys[1] = CPolygon(99, 98, 97, 97);
    s.uvw->GetPointW()[0] = kMoved;
    host::evaluate(s.doc);
    UVWStruct expected = s.original[0];
    expected.a = kMoved;
    EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 0), expected));
    EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 1), s.original[1]));
  }
}

TEST_F(WriteBack, NoChangeWritesNothingAndSendsNothing) {
  ActiveDocument active;
  Scene s(active.doc);
  // The copy may drift from the source tag: it is only ever written, never compared.
  UVWStruct drift = s.original[0];
  // The copy now differs from both the points and the source tag, yet neither the entry nor the
  // message list may show a write.
  drift.b = Vector(5, 5, 5);
  setUVWEntry(s.copyTag, 0, drift);

  host::evaluate(s.doc);
  EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, 0), drift));
  for (LONG i = 0; i < 3; ++i) EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, i), s.original[size_t(i)]));
  EXPECT_TRUE(host::messages().empty());

  // After one write the next evaluation finds nothing new.
  s.uvw->GetPointW()[0] = kMoved;
  host::evaluate(s.doc);
  // Drops the messages of the first write, so that what is left afterwards comes from the second
  // evaluation.
  host::clearRecords();
  host::evaluate(s.doc);
  EXPECT_TRUE(host::messages().empty());
  // Polygon 1 had no change, so its entry in the copy stays as the command made it.
  EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, 1), s.original[1]));
}

TEST_F(WriteBack, AutoUpdateOffLeavesItToTheButton) {
  ActiveDocument active;
  Scene s(active.doc);
  s.bc->SetBool(UVWOBJ_AUTOUPDATE, false);
  // Point 4 is corner a of the triangle, the first one after the quad's 0..3.
  s.uvw->GetPointW()[4] = kMoved;
  host::evaluate(s.doc);
  EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 1), s.original[1]));
  EXPECT_EQ(messagesOfType(MSG_UPDATE), 0);

  // The button writes whatever the automatic option says, sends the same two messages and adds no
  // undo step of its own.
  EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_SETUVW));
  EXPECT_EQ(uvwEntry(s.sourceTag, 1).a, kMoved);
  EXPECT_EQ(uvwEntry(s.copyTag, 1).a, kMoved);
  EXPECT_EQ(host::countMessages(s.source, MSG_UPDATE), 1);
  EXPECT_EQ(host::countMessages(s.uvw, MSG_UPDATE), 1);
  EXPECT_EQ(host::undoSteps(s.doc).size(), 1u);
}

TEST_F(WriteBack, TriangleComparesThreePointsAndKeepsItsFourthCorner) {
  ActiveDocument active;
  Scene s(active.doc);
  // A fourth corner no point stands for: comparing it would find a change every time.
  UVWStruct tri = s.original[1];
  // The new d matches neither corner c nor a point, so a comparison that included it would write
  // on every evaluation.
  tri.d = Vector(Real(0.75), Real(0.75), Real(0.75));
  setUVWEntry(s.sourceTag, 1, tri);
  host::evaluate(s.doc);
  EXPECT_TRUE(host::messages().empty());
  // The changed d in the source tag isn't carried over to the copy until some point of the
  // triangle moves.
  EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, 1), s.original[1]));

  s.uvw->GetPointW()[6] = kMoved;
  host::evaluate(s.doc);
  UVWStruct expected = tri;
  // The entry starts from the source's tag, so its d of 0.75 goes into the copy as well, together
  // with the moved corner c.
  expected.c = kMoved;
  EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 1), expected));
  EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, 1), expected));
  // The quad after it is read from the right place and stays.
  EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 2), s.original[2]));
  EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, 2), s.original[2]));
}

TEST_F(WriteBack, CopyThatDiffersWhilePointsEqualTheSourceIsLeft) {
  ActiveDocument active;
  Scene s(active.doc);
  const UVWStruct other(Vector(1, 2, 3), Vector(4, 5, 6), Vector(7, 8, 9), Vector(1, 1, 1));
  // Every entry of the copy is made wrong. Changes are found by comparing points with the source
  // tag, so neither the evaluation nor the button repairs the copy.
  for (LONG i = 0; i < 3; ++i) setUVWEntry(s.copyTag, i, other);
  host::evaluate(s.doc);
  EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_SETUVW));
  for (LONG i = 0; i < 3; ++i) {
    EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, i), other));
    EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, i), s.original[size_t(i)]));
  }
  EXPECT_EQ(messagesOfType(MSG_UPDATE), 0);
}

// Without an enabled direct-child deformer the option changes nothing and no command runs.
TEST_F(WriteBack, DeformersOnWithoutAnEnabledDeformerBehavesAsOff) {
  struct Case {
    const char* what;
    bool option;
    std::function<void(Scene&)> setUp;
  };
  const Case cases[] = {
      {"no child", true, [](Scene&) {}},
      {"disabled bend", true, [](Scene& s) { s.addDeformer(Obend, kHalfPi, false); }},
      {"bend under a null child",
       true,
       [](Scene& s) {
         BaseObject* null = BaseObject::Alloc(Onull);
         null->InsertUnder(s.uvw);
         s.addDeformer(Obend, kHalfPi, true, null);
       }},
      {"option off with an enabled bend", false, [](Scene& s) { s.addDeformer(Obend, kHalfPi, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveDocument active;
    Scene s(active.doc);
    c.setUp(s);
    s.bc->SetBool(UVWOBJ_USE_DEFORMERS, c.option);
    // Point 9 is corner c of polygon 2, as 7 + 2 = 9. An undeformed move gives each case something
    // to write, so it shows which points were read.
    s.uvw->GetPointW()[9] = kMoved;
    const long commands = host::modelingCommandCount();
    host::evaluate(s.doc);
    // The check for an enabled direct child comes before the modeling command, which has to copy
    // and evaluate the object.
    EXPECT_EQ(host::modelingCommandCount(), commands);
    UVWStruct expected = s.original[2];
    expected.c = kMoved;
    EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 2), expected));
    EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, 2), expected));
    EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 0), s.original[0]));
    EXPECT_EQ(host::countMessages(s.source, MSG_UPDATE), 1);
    EXPECT_EQ(host::countMessages(s.uvw, MSG_UPDATE), 1);
  }
}

TEST_F(WriteBack, EnabledBendWritesTheDeformedPositionsAndFreesTheCopy) {
  ActiveDocument active;
  Scene s(active.doc);
  s.addDeformer(Obend, kHalfPi, true);
  s.addDeformer(Otaper, Real(0.5), false);
  s.bc->SetBool(UVWOBJ_USE_DEFORMERS, true);
  // The host's own answer, watched: its points and whether its objects live on.
  BaseContainer watch;
  std::vector<Vector> state;
  // The hook calls the host's implementation directly, so the answer is the real one, and notes it
  // before the plugin takes over. The points are copied here because the object is expected to be
  // gone after the evaluation.
  host::overrideModelingCommand([&](LONG command, ModelingCommandData& md) {
    EXPECT_EQ(md.op, s.uvw);
    EXPECT_EQ(md.doc, s.doc);
    const Bool ok = host::hostModelingCommand(command, md);
    watch.SetLink(1, static_cast<BaseList2D*>(md.result->GetIndex(0)));
    state = points(static_cast<PointObject*>(md.result->GetIndex(0)));
    return ok;
  });
  const long commands = host::modelingCommandCount();

  host::evaluate(s.doc);

  // One evaluation runs the command once, although the state serves three polygons and two tags.
  EXPECT_EQ(host::modelingCommandCount(), commands + 1);
  EXPECT_FALSE(alive(watch, 1));
  // The plugin's pointer must name the UVW object again afterwards and not the copy, which is
  // freed by now.
  EXPECT_EQ(s.data->uvwObject, s.uvw);
  EXPECT_EQ(points(s.uvw), s.originalPoints);
  ASSERT_EQ(state.size(), 11u);
  // Guards the checks below: if the bend moved nothing, reading the undeformed points would pass
  // as well.
  EXPECT_NE(state, s.originalPoints);
  for (LONG i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, i), stateEntry(s, state, i)));
    EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, i), stateEntry(s, state, i)));
  }
  EXPECT_EQ(host::countMessages(s.source, MSG_UPDATE), 1);
  EXPECT_EQ(host::countMessages(s.uvw, MSG_UPDATE), 1);
  EXPECT_EQ(messagesOfType(MSG_UPDATE), 2);  // none to the copy

  // The tags now hold the deformed state: the next evaluation writes nothing.
  host::clearRecords();
  host::evaluate(s.doc);
  EXPECT_EQ(messagesOfType(MSG_UPDATE), 0);
}

// Answers of the command that the write-back cannot read through, and copies it must not read.
TEST_F(WriteBack, UnusableDeformedStates) {
  struct Case {
    const char* what;
    bool readsOwnPoints;  // else it writes nothing at all
    host::ModelingCommandHook hook;
  };
  // Lets the host build the real state first and then changes it in place, so the one alteration
  // is what makes it unusable.
  auto withResult = [](std::function<void(ModelingCommandData&)> alter) {
    return [alter](LONG command, ModelingCommandData& md) {
      const Bool ok = host::hostModelingCommand(command, md);
      alter(md);
      return ok;
    };
  };
  // Answers without calling the host. The new object is handed over in the array and the plugin
  // has to free it, as it would a real state.
  auto replaceBy = [](LONG type) {
    return [type](LONG, ModelingCommandData& md) {
      md.result = AtomArray::Alloc();
      md.result->Append(BaseObject::Alloc(type));
      return true;
    };
  };
  const Case cases[] = {
      {"command fails", true, [](LONG, ModelingCommandData&) { return false; }},
      {"no array", true, [](LONG, ModelingCommandData&) { return true; }},
      {"empty array", true,
       [](LONG, ModelingCommandData& md) {
         md.result = AtomArray::Alloc();
         return true;
       }},
      {"a null without children", true, replaceBy(Onull)},
      {"a spline", true, replaceBy(Ospline)},
      {"copy with a point less", false,
       withResult([](ModelingCommandData& md) {
         auto* op = static_cast<PolygonObject*>(md.result->GetIndex(0));
         // Ten points are left where 4 + 3 + 4 = 11 are needed.
         op->ResizeObject(op->GetPointCount() - 1, op->GetPolygonCount());
       })},
      {"copy with a polygon less", false,
       withResult([](ModelingCommandData& md) {
         auto* op = static_cast<PolygonObject*>(md.result->GetIndex(0));
         op->ResizeObject(op->GetPointCount(), op->GetPolygonCount() - 1);
       })},
      {"copy whose triangle became a quad", false,
       withResult([](ModelingCommandData& md) {
         auto* op = static_cast<PolygonObject*>(md.result->GetIndex(0));
         // Corner c is point 6, so d = 7 makes the polygon a quad. The layout then needs 4 + 4 + 4
         // = 12 points and the copy has 11.
         op->GetPolygonW()[1].d = 7;
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveDocument active;
    Scene s(active.doc);
    s.addDeformer(Obend, kHalfPi, true);
    s.bc->SetBool(UVWOBJ_USE_DEFORMERS, true);
    // Point 1 is corner b of polygon 0. Moving it makes the fallback visible: b changes only if
    // the own points were read.
    s.uvw->GetPointW()[1] = kMoved;
    BaseContainer watch;
    host::overrideModelingCommand([&](LONG command, ModelingCommandData& md) {
      const Bool ok = c.hook(command, md);
      // Two of the hooks leave no array, so the pointer is tested before the count.
      for (LONG i = 0; md.result && i < md.result->GetCount(); ++i)
        watch.SetLink(i, static_cast<BaseList2D*>(md.result->GetIndex(i)));
      return ok;
    });

    host::evaluate(s.doc);

    // The container holds one link per returned object, so cases without objects have nothing to
    // check here.
    for (LONG i = 0; i < watch.GetCount(); ++i) EXPECT_FALSE(alive(watch, i)) << i;
    EXPECT_EQ(s.data->uvwObject, s.uvw);
    UVWStruct expected = s.original[0];
    if (c.readsOwnPoints) expected.b = kMoved;
    EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 0), expected));
    EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, 0), expected));
    // Either one message each to the source and the UVW object, or silence.
    EXPECT_EQ(messagesOfType(MSG_UPDATE), c.readsOwnPoints ? 2 : 0);
  }
}

// Result objects after the first are freed at once; the first is kept until the write is done.
TEST_F(WriteBack, FurtherResultObjectsAreFreed) {
  ActiveDocument active;
  Scene s(active.doc);
  s.addDeformer(Obend, kHalfPi, true);
  s.bc->SetBool(UVWOBJ_USE_DEFORMERS, true);
  BaseContainer watch;
  std::vector<Vector> state;
  host::overrideModelingCommand([&](LONG command, ModelingCommandData& md) {
    const Bool ok = host::hostModelingCommand(command, md);
    // A null and an empty polygon object follow the real state. Neither may be read in its place,
    // and the second is of the very type the write-back looks for.
    md.result->Append(BaseObject::Alloc(Onull));
    md.result->Append(BaseObject::Alloc(Opolygon));
    for (LONG i = 0; i < 3; ++i) watch.SetLink(i, static_cast<BaseList2D*>(md.result->GetIndex(i)));
    state = points(static_cast<PointObject*>(md.result->GetIndex(0)));
    return ok;
  });
  host::evaluate(s.doc);
  for (LONG i = 0; i < 3; ++i) EXPECT_FALSE(alive(watch, i)) << i;
  // The last corner of the last polygon comes from the first object's final point, so the first
  // object was still there to be read.
  EXPECT_EQ(uvwEntry(s.sourceTag, 2).d, state[10]);
}

// A UVW object under a parent comes back as a hierarchy under a null: its own state is read.
TEST_F(WriteBack, DeformedStateUnderANullIsUnwrapped) {
  ActiveDocument active;
  Scene s(active.doc);
  s.addDeformer(Obend, kHalfPi, true);
  // A child that is no deformer makes the host answer with a hierarchy: a null whose first child
  // is the UVW object's own state and whose second is this triangle's.
  BaseObject* child = makePolygonObject("Child", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2}});
  child->InsertUnderLast(s.uvw);
  s.bc->SetBool(UVWOBJ_USE_DEFORMERS, true);
  BaseContainer watch;
  std::vector<Vector> state;
  host::overrideModelingCommand([&](LONG command, ModelingCommandData& md) {
    const Bool ok = host::hostModelingCommand(command, md);
    BaseObject* root = static_cast<BaseObject*>(md.result->GetIndex(0));
    EXPECT_EQ(root->GetType(), Onull);
    watch.SetLink(1, root);
    state = points(static_cast<PointObject*>(root->GetDown()));
    return ok;
  });
  host::evaluate(s.doc);
  // Freeing the root takes its children along, so the root's link is enough to watch.
  EXPECT_FALSE(alive(watch, 1));
  ASSERT_EQ(state.size(), 11u);
  EXPECT_EQ(uvwEntry(s.sourceTag, 0).c, state[2]);
  // Without this, the check before it would also pass if the undeformed point had been written.
  EXPECT_NE(state[2], s.originalPoints[2]);
}

// Nulls in nulls are unwrapped down to the polygon object; a chain of nulls that ends without one
// leaves the UVW object's own points to be read. Every object of the answer is freed either way.
TEST_F(WriteBack, NestedNullsInTheStateAreUnwrapped) {
  for (bool polygonInside : {true, false}) {
    SCOPED_TRACE(polygonInside ? "null, null, polygon" : "null, null, nothing");
    ActiveDocument active;
    Scene s(active.doc);
    s.addDeformer(Obend, kHalfPi, true);
    s.bc->SetBool(UVWOBJ_USE_DEFORMERS, true);
    s.uvw->GetPointW()[1] = kMoved;
    BaseContainer watch;
    std::vector<Vector> state;
    host::overrideModelingCommand([&](LONG command, ModelingCommandData& md) {
      // The object has no child besides the bend, so the host answers with the polygon object
      // itself, which the hook then wraps or discards.
      const Bool ok = host::hostModelingCommand(command, md);
      BaseObject* own = static_cast<BaseObject*>(md.result->GetIndex(0));
      state = points(static_cast<PointObject*>(own));
      BaseObject* outer = BaseObject::Alloc(Onull);
      BaseObject* inner = BaseObject::Alloc(Onull);
      inner->InsertUnder(outer);
      watch.SetLink(0, outer);
      watch.SetLink(1, inner);
      if (polygonInside) {
        own->InsertUnder(inner);
        watch.SetLink(2, own);
      } else {
        // Flush() below drops the entry without freeing it, so the state would leak if it weren't
        // freed here.
        BaseObject::Free(own);
      }
      // The polygon object now hangs under the nulls. Left in the array as well, it would be freed
      // twice: once as an entry and once with its parent.
      md.result->Flush();
      md.result->Append(outer);
      return ok;
    });

    host::evaluate(s.doc);

    ASSERT_EQ(state.size(), 11u);
    ASSERT_NE(state[2], s.originalPoints[2]);  // the bend moved it
    // In the second pass no link was set under 2, which reads as not alive, so the same loop fits
    // both passes.
    for (LONG i = 0; i < 3; ++i) EXPECT_FALSE(alive(watch, i)) << i;
    EXPECT_EQ(s.data->uvwObject, s.uvw);
    std::vector<Vector> ownPoints = s.originalPoints;
    ownPoints[1] = kMoved;
    EXPECT_EQ(points(s.uvw), ownPoints);
    for (LONG i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      UVWStruct expected = s.original[size_t(i)];
      // With a polygon object inside, its state is written for all three polygons. Without one,
      // the own points are read and the moved corner b of polygon 0 is the one difference.
      if (polygonInside) expected = stateEntry(s, state, i);
      else if (i == 0) expected.b = kMoved;
      EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, i), expected));
      EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, i), expected));
    }
    EXPECT_EQ(host::countMessages(s.source, MSG_UPDATE), 1);
    EXPECT_EQ(host::countMessages(s.uvw, MSG_UPDATE), 1);
  }
}

// A tag shorter than the polygon count cannot be read or written for every polygon: neither the
// evaluation nor the button touches either tag, whether deformers are read or not.
TEST_F(WriteBack, TagsShorterThanThePolygonCountAreLeftAlone) {
  struct Case {
    const char* what;
    bool source;  // else the copy
    LONG entries;
  };
  const Case cases[] = {
      {"source tag one short", true, 2}, {"source tag empty", true, 0},
      {"copy one short", false, 2},      {"copy empty", false, 0},
  };
  for (const Case& c : cases) {
    for (bool deformers : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (deformers ? ", deformers on" : ""));
      ActiveDocument active;
      Scene s(active.doc);
      if (deformers) s.addDeformer(Obend, kHalfPi, true);
      s.bc->SetBool(UVWOBJ_USE_DEFORMERS, deformers);
      // The polygon count stays 3, so with 2 entries the last polygon has no place in the tag.
      ASSERT_TRUE((c.source ? s.sourceTag : s.copyTag)->Resize(c.entries));
      // Taken after the resize: the entries that remain are what must survive.
      const std::vector<UVWStruct> sourceBefore = entries(s.sourceTag), copyBefore = entries(s.copyTag);
      s.uvw->GetPointW()[0] = kMoved;  // a change in polygon 0, which both tags may still hold
      BaseContainer watch;
      // With deformers on, a state may be computed before the tags are found too short. If so, its
      // objects still have to be freed, which the links check afterwards.
      host::overrideModelingCommand([&](LONG command, ModelingCommandData& md) {
        const Bool ok = host::hostModelingCommand(command, md);
        for (LONG i = 0; md.result && i < md.result->GetCount(); ++i)
          watch.SetLink(i, static_cast<BaseList2D*>(md.result->GetIndex(i)));
        return ok;
      });

      host::evaluate(s.doc);
      // The press counts as handled even though it writes nothing.
      EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_SETUVW));

      for (LONG i = 0; i < watch.GetCount(); ++i) EXPECT_FALSE(alive(watch, i)) << i;
      EXPECT_EQ(s.data->uvwObject, s.uvw);
      const std::vector<UVWStruct> sourceAfter = entries(s.sourceTag), copyAfter = entries(s.copyTag);
      ASSERT_EQ(sourceAfter.size(), sourceBefore.size());
      ASSERT_EQ(copyAfter.size(), copyBefore.size());
      for (size_t i = 0; i < sourceAfter.size(); ++i) EXPECT_TRUE(sameEntry(sourceAfter[i], sourceBefore[i])) << i;
      for (size_t i = 0; i < copyAfter.size(); ++i) EXPECT_TRUE(sameEntry(copyAfter[i], copyBefore[i])) << i;
      EXPECT_EQ(messagesOfType(MSG_UPDATE), 0);
      // The hook refers to watch, which ends with this pass, so it must be removed before that.
      host::overrideModelingCommand(nullptr);
    }
  }
}

TEST_F(WriteBack, PointsMergedWithThePolygonCountKeptAreLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(PolygonObject*)> change;
  };
  // The polygon count is 3 in each case, so comparing that alone would let them through. The
  // points must also add up: 10 or 0 are fewer than the 11 needed, and with a quad in the middle
  // 12 are needed.
  const Case cases[] = {
      {"one point less", [](PolygonObject* op) { op->ResizeObject(10, 3); }},
      {"no points", [](PolygonObject* op) { op->ResizeObject(0, 3); }},
      {"the triangle became a quad", [](PolygonObject* op) { op->GetPolygonW()[1].d = 7; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveDocument active;
    Scene s(active.doc);
    // Set before the change, since one case leaves no point 0 to write to.
    s.uvw->GetPointW()[0] = kMoved;
    c.change(s.uvw);
    host::evaluate(s.doc);
    EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_SETUVW));
    EXPECT_EQ(entries(s.sourceTag).size(), 3u);
    for (LONG i = 0; i < 3; ++i) {
      EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, i), s.original[size_t(i)]));
      EXPECT_TRUE(sameEntry(uvwEntry(s.copyTag, i), s.original[size_t(i)]));
    }
    EXPECT_EQ(messagesOfType(MSG_UPDATE), 0);
  }
}

TEST_F(WriteBack, BakingCopiesTheStateAndSwitchesEnabledDeformersOff) {
  ActiveDocument active;
  Scene s(active.doc);
  // Two enabled deformers and a disabled one: baking must use and switch off the first two and
  // leave the third out of the undo step and the messages.
  BaseObject* bend = s.addDeformer(Obend, Real(0.8), true);
  BaseObject* taper = s.addDeformer(Otaper, Real(0.5), true);
  BaseObject* off = s.addDeformer(Obend, Real(-1.0), false);
  std::vector<Vector> state;
  {
    // The expected state comes from the host itself, taken before the press while the deformers
    // are still on. The inner block ends the record, which frees the array; the object in it has
    // to be freed by hand.
    ModelingCommandData md;
    md.doc = s.doc;
    md.op = s.uvw;
    ASSERT_TRUE(host::hostModelingCommand(MCOMMAND_CURRENTSTATETOOBJECT, md));
    state = points(static_cast<PointObject*>(md.result->GetIndex(0)));
    freeArray(md.result, 0);
  }
  ASSERT_NE(state, s.originalPoints);
  const size_t steps = host::undoSteps(s.doc).size();

  EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_APPLYDEFORMERS));

  EXPECT_EQ(points(s.uvw), state);
  EXPECT_FALSE(bend->GetDeformMode());
  EXPECT_FALSE(taper->GetDeformMode());
  EXPECT_FALSE(off->GetDeformMode());
  std::vector<host::UndoStepRecord> undo = host::undoSteps(s.doc);
  ASSERT_EQ(undo.size(), steps + 1);
  const std::vector<host::UndoEntryRecord>& e = undo.back().entries;
  // The object and the two enabled deformers, in child order, share one step, so a single undo
  // restores points and modes together.
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].node, s.uvw->GetSerial());
  EXPECT_EQ(e[1].node, bend->GetSerial());
  EXPECT_EQ(e[2].node, taper->GetSerial());
  for (const host::UndoEntryRecord& r : e) EXPECT_EQ(r.type, UNDOTYPE_CHANGE);
  EXPECT_EQ(host::countMessages(s.uvw, MSG_POINTS_CHANGED), 1);
  EXPECT_EQ(host::countMessages(bend, MSG_UPDATE), 1);
  EXPECT_EQ(host::countMessages(taper, MSG_UPDATE), 1);
  EXPECT_EQ(host::countMessages(off, MSG_UPDATE), 0);
  EXPECT_EQ(host::drawViewsCalls(), std::vector<LONG>{1286});
  EXPECT_EQ(host::undoBracketCount(), 0);
  // The tags follow at the next write-back.
  EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 0), s.original[0]));

  // Points and deformers must come back together: restored points with the bend still off, or the
  // reverse, would show a different shape.
  EXPECT_TRUE(s.doc->DoUndo());
  EXPECT_EQ(points(s.uvw), s.originalPoints);
  EXPECT_TRUE(bend->GetDeformMode());
  EXPECT_TRUE(taper->GetDeformMode());
  EXPECT_FALSE(off->GetDeformMode());

  // Baked again and written back: the tags hold the deformed state, read once.
  EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_APPLYDEFORMERS));
  // After the bake no deformer is enabled, so the own points, already bent, are read as they
  // stand. A deformer left on would bend them a second time.
  s.bc->SetBool(UVWOBJ_USE_DEFORMERS, true);
  host::evaluate(s.doc);
  EXPECT_EQ(uvwEntry(s.sourceTag, 2).d, state[10]);
}

TEST_F(WriteBack, BakingThatFindsNothingToCopyChangesNothing) {
  enum Deformer { kNone, kOn, kOff };
  struct Case {
    const char* what;
    Deformer deformer;
    host::ModelingCommandHook hook;
  };
  const Case cases[] = {
      {"no deformers", kNone, nullptr},
      {"only a disabled deformer", kOff, nullptr},
      {"command fails", kOn, [](LONG, ModelingCommandData&) { return false; }},
      {"no array", kOn, [](LONG, ModelingCommandData&) { return true; }},
      {"empty array", kOn,
       [](LONG, ModelingCommandData& md) {
         md.result = AtomArray::Alloc();
         return true;
       }},
      {"state with a point less", kOn,
       [](LONG command, ModelingCommandData& md) {
         const Bool ok = host::hostModelingCommand(command, md);
         auto* op = static_cast<PolygonObject*>(md.result->GetIndex(0));
         // A state with 10 points can't be copied onto an object with 11, so it is refused as a
         // whole and no part of it is copied.
         op->ResizeObject(op->GetPointCount() - 1, op->GetPolygonCount());
         return ok;
       }},
      {"a spline state", kOn,
       [](LONG, ModelingCommandData& md) {
         md.result = AtomArray::Alloc();
         md.result->Append(BaseObject::Alloc(Ospline));
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ActiveDocument active;
    Scene s(active.doc);
    BaseObject* d = c.deformer == kNone ? nullptr : s.addDeformer(Obend, kHalfPi, c.deformer == kOn);
    host::overrideModelingCommand(c.hook);
    const size_t steps = host::undoSteps(s.doc).size();
    const long commands = host::modelingCommandCount();
    // As with the other button, the press counts as handled whether or not there was something to
    // bake.
    EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_APPLYDEFORMERS));
    EXPECT_EQ(host::modelingCommandCount(), commands + 1);  // no test for deformers comes first
    EXPECT_EQ(points(s.uvw), s.originalPoints);
    EXPECT_EQ(host::undoSteps(s.doc).size(), steps);
    EXPECT_TRUE(host::drawViewsCalls().empty());
    EXPECT_EQ(messagesOfType(MSG_POINTS_CHANGED), 0);
    EXPECT_EQ(messagesOfType(MSG_UPDATE), 0);
    if (d) {
      // An enabled deformer has to stay on when its effect wasn't copied; otherwise the
      // deformation would be lost.
      EXPECT_EQ(d->GetDeformMode(), c.deformer == kOn);
    }
    host::overrideModelingCommand(nullptr);
  }
}

TEST_F(WriteBack, LinksThatDoNotResolveStopBothButtons) {
  ActiveDocument active;
  Scene s(active.doc);
  s.addDeformer(Obend, kHalfPi, true);
  s.uvw->GetPointW()[0] = kMoved;
  // Everything else is in place, an enabled deformer and a moved point, so this missing link alone
  // has to stop the buttons and the evaluation.
  s.bc->SetLink(UVWOBJ_LINK_UVWOBJECTTAG, nullptr);
  const long commands = host::modelingCommandCount();
  EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_SETUVW));
  EXPECT_TRUE(host::pressButton(s.tag, UVWOBJ_APPLYDEFORMERS));
  host::evaluate(s.doc);
  // The links are resolved before the command, so no state is computed that nobody could use.
  EXPECT_EQ(host::modelingCommandCount(), commands);
  EXPECT_TRUE(sameEntry(uvwEntry(s.sourceTag, 0), s.original[0]));
  EXPECT_EQ(host::undoSteps(s.doc).size(), 1u);
  EXPECT_EQ(messagesOfType(MSG_UPDATE), 0);
}

// An entry is freed when its index is at least start: start 0 frees all three, start 2 just the
// last, start 3 none. This lets a caller keep the first result and drop the rest.
TEST(FreeArray, FreesFromTheStartIndexOn) {
  for (LONG start : {0, 1, 2, 3}) {
    SCOPED_TRACE(start);
    AtomArray* arr = AtomArray::Alloc();
    BaseContainer watch;
    BaseObject* objects[] = {PolygonObject::Alloc(3, 1), BaseObject::Alloc(Onull), BaseObject::Alloc(Onull)};
    BaseObject::Alloc(Onull)->InsertUnder(objects[2]);  // freed with its parent
    watch.SetLink(3, objects[2]->GetDown());
    for (LONG i = 0; i < 3; ++i) {
      arr->Append(objects[i]);
      watch.SetLink(i, objects[i]);
    }
    freeArray(arr, start);
    for (LONG i = 0; i < 3; ++i) EXPECT_EQ(alive(watch, i), i < start) << i;
    EXPECT_EQ(alive(watch, 3), start == 3);
    // The slots of freed objects stay in the array, so entries from start on must not be used
    // afterwards.
    EXPECT_EQ(arr->GetCount(), 3);  // the array is its owner's
    // Frees what freeArray left; going further would free objects twice.
    for (LONG i = 0; i < start; ++i) BaseObject::Free(objects[i]);
    AtomArray::Free(arr);
  }
  // A null array is accepted, so callers needn't test for one after a failed command.
  freeArray(nullptr, 0);
}

TEST(DeformedObject, IsNullWithoutAnEnabledDeformer) {
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* op = makePolygonObject("P", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
  doc->InsertObject(op, nullptr, nullptr);
  const long commands = host::modelingCommandCount();
  EXPECT_EQ(deformedObject(doc, op), nullptr);
  BaseObject* bend = BaseObject::Alloc(Obend);
  bend->SetDeformMode(false);
  bend->InsertUnder(op);
  EXPECT_EQ(deformedObject(doc, op), nullptr);
  // Both null answers, no deformer and a disabled one, came without running the command.
  EXPECT_EQ(host::modelingCommandCount(), commands);

  bend->SetDeformMode(true);
  // A bend without a strength would leave the points where they are, and the comparison below
  // would fail.
  bend->GetDataInstance()->SetReal(DEFORMOBJECT_STRENGTH, kHalfPi);
  PolygonObject* state = deformedObject(doc, op);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(host::modelingCommandCount(), commands + 1);
  // The state has no document and no parent, so nothing else will free it and the caller has to.
  EXPECT_EQ(state->GetDocument(), nullptr);
  EXPECT_EQ(state->GetUp(), nullptr);
  EXPECT_NE(points(state), points(op));
  BaseObject* root = state;
  BaseObject::Free(root);
  BaseDocument::Free(doc);
}

TEST(ApplyDeform, UnwrapsNullsAndRefusesOtherStates) {
  BaseDocument* doc = BaseDocument::Alloc();
  PolygonObject* target = makePolygonObject("T", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}});
  doc->InsertObject(target, nullptr, nullptr);
  BaseObject* bend = BaseObject::Alloc(Obend);
  bend->InsertUnder(target);

  BaseObject* spline = BaseObject::Alloc(Ospline);
  // A spline, a null without children and a null pointer hold no polygon object to copy from. Each
  // must leave the undo list empty and the enabled bend as it is.
  applyDeform(doc, target, spline);
  BaseObject* emptyNull = BaseObject::Alloc(Onull);
  applyDeform(doc, target, emptyNull);
  applyDeform(doc, target, nullptr);
  EXPECT_TRUE(host::undoSteps(doc).empty());
  EXPECT_TRUE(bend->GetDeformMode());

  BaseObject* wrapped = BaseObject::Alloc(Onull);
  PolygonObject* state = makePolygonObject("S", {{0, 0, 0}, {0, 2, 0}, {1, 1, 0}}, {{0, 1, 2}});
  state->InsertUnder(wrapped);
  // The polygon object is found inside the null and its points are copied to the target. The
  // target and its bend then make up the two entries of one undo step.
  host::asAction([&] { applyDeform(doc, target, wrapped); });
  EXPECT_EQ(target->GetPointR()[1], Vector(0, 2, 0));
  EXPECT_FALSE(bend->GetDeformMode());
  ASSERT_EQ(host::undoSteps(doc).size(), 1u);
  EXPECT_EQ(host::undoSteps(doc)[0].entries.size(), 2u);

  // applyDeform() doesn't take over the state it is given, whether used or refused, so all three
  // are freed here. The state goes with wrapped, its parent.
  for (BaseObject* op : {spline, emptyNull, wrapped}) BaseObject::Free(op);
  BaseDocument::Free(doc);
}

}  // namespace
