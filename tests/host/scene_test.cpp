// Scene nodes: allocation, types, hierarchy, tags, links, matrices, bounding boxes and clones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c4d.h"
#include "host.h"
#include "scene_builders.h"

namespace {

#ifdef API_R12
// The tolerance follows the build: 1e-9 when API_R12 is defined, 2e-3 otherwise. It is an absolute
// limit, so checks on large values or long calculations have to widen it through the scale
// argument of expectNear.
const double kTol = 1e-9;
#else
const double kTol = 2e-3;
#endif

// Compares component by component against kTol times scale. A scale of 100 allows a difference of
// 0.2 in the build without API_R12 and 1e-7 in the other. The checks are non-fatal, so one call
// can report up to three wrong components.
void expectNear(const Vector& a, const Vector& b, double scale = 1) {
  EXPECT_NEAR(a.x, b.x, kTol * scale);
  EXPECT_NEAR(a.y, b.y, kTol * scale);
  EXPECT_NEAR(a.z, b.z, kTol * scale);
}
// The offset and the three axis vectors share one absolute tolerance, so scale has to suit the
// largest of them.
void expectNear(const Matrix& a, const Matrix& b, double scale = 1) {
  expectNear(a.off, b.off, scale);
  expectNear(a.v1, b.v1, scale);
  expectNear(a.v2, b.v2, scale);
  expectNear(a.v3, b.v3, scale);
}

// Lists direct children in sibling order and does not descend further. A childless parent gives an
// empty vector; parent itself must not be null.
std::vector<std::string> childNames(const BaseObject* parent) {
  std::vector<std::string> names;
  for (BaseObject* op = parent->GetDown(); op; op = op->GetNext()) names.push_back(op->GetName().str());
  return names;
}
// Same walk as childNames, started at the document's first object, so only top-level objects
// appear.
std::vector<std::string> topNames(const BaseDocument* doc) {
  std::vector<std::string> names;
  for (BaseObject* op = doc->GetFirstObject(); op; op = op->GetNext()) names.push_back(op->GetName().str());
  return names;
}

// ---- Allocation and types -----------------------------------------------------------------

TEST(SceneNodes, ObjectAllocationNamesTypesAndInfo) {
  // Each row holds the expected default name, the types the object must and must not answer to,
  // and its exact info value. The negative lists matter as much as the positive ones: a spline
  // counts as Opoint but must not pass for Opolygon.
  const struct {
    LONG type;
    const char* name;
    std::vector<LONG> instanceOf, notInstanceOf;
    LONG info;
  } cases[] = {
      {Opolygon, "Polygon", {Opolygon, Opoint, Obase}, {Ospline, Onull, Tbase}, 0},
      {Ospline, "Spline", {Ospline, Opoint, Obase}, {Opolygon}, 0},
      {Onull, "Null", {Onull, Obase}, {Opoint}, 0},
      {Obend, "Bend", {Obend, Obase}, {Opoint, Otaper}, OBJECT_MODIFIER},
      {Otaper, "Taper", {Otaper, Obase}, {Obend}, OBJECT_MODIFIER},
  };
  for (const auto& c : cases) {
    // All rows run through the same check lines, so the trace is what tells which type failed.
    SCOPED_TRACE(c.name);
    BaseObject* op = BaseObject::Alloc(c.type);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->GetType(), c.type);
    EXPECT_EQ(op->GetName(), String(c.name));
    EXPECT_EQ(op->GetInfo(), c.info);
    for (LONG t : c.instanceOf) EXPECT_TRUE(op->IsInstanceOf(t)) << t;
    for (LONG t : c.notInstanceOf) EXPECT_FALSE(op->IsInstanceOf(t)) << t;
    EXPECT_EQ(op->GetDocument(), nullptr);
    // Free takes the caller's pointer by reference and sets it to null, which the next line
    // checks.
    BaseObject::Free(op);
    EXPECT_EQ(op, nullptr);
  }
  // Object allocation refuses both a tag type and a number that names no known type, with null as
  // the answer in each case.
  EXPECT_EQ(BaseObject::Alloc(Tuvw), nullptr);
  EXPECT_EQ(BaseObject::Alloc(123456), nullptr);
}

TEST(SceneNodes, TagAllocationNamesAndTypes) {
  const struct {
    LONG type;
    const char* name;
  } cases[] = {
      {Tuvw, "UVW"},
      {Tpolygonselection, "Polygon Selection"},
      {Tpointselection, "Point Selection"},
      {Ttexture, "Texture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BaseTag* tag = BaseTag::Alloc(c.type);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->GetType(), c.type);
    EXPECT_EQ(tag->GetName(), String(c.name));
    EXPECT_TRUE(tag->IsInstanceOf(c.type));
    EXPECT_TRUE(tag->IsInstanceOf(Tbase));
    // Tags and objects have separate base types, so a tag must never pass as an Obase.
    EXPECT_FALSE(tag->IsInstanceOf(Obase));
    EXPECT_EQ(tag->GetObject(), nullptr);
    BaseTag::Free(tag);
    EXPECT_EQ(tag, nullptr);
  }
  // The counterpart of the object test: an object type given to the tag allocator yields null.
  EXPECT_EQ(BaseTag::Alloc(Opolygon), nullptr);
  EXPECT_EQ(BaseTag::Alloc(987654), nullptr);
}

TEST(SceneNodes, TextureTagHoldsMaterialAndRestriction) {
  BaseTag* tag = BaseTag::Alloc(Ttexture);
  const BaseContainer* bc = tag->GetDataInstance();
  // Both entries must already exist in a freshly allocated tag. The checks are fatal because the
  // type checks below dereference the same pointers.
  ASSERT_NE(bc->GetDataPointer(TEXTURETAG_MATERIAL), nullptr);
  ASSERT_NE(bc->GetDataPointer(TEXTURETAG_RESTRICTION), nullptr);
  EXPECT_EQ(bc->GetDataPointer(TEXTURETAG_MATERIAL)->GetType(), DA_STRING);
  EXPECT_EQ(bc->GetDataPointer(TEXTURETAG_RESTRICTION)->GetType(), DA_STRING);
  BaseTag::Free(tag);
}

// Objects and tags draw serials from one common sequence: the tag allocated between the two nulls
// must land strictly between them. Gaps are allowed, and zero is not a valid serial.
TEST(SceneNodes, SerialsAreUniqueAndIncreasing) {
  BaseObject* a = BaseObject::Alloc(Onull);
  BaseTag* t = BaseTag::Alloc(Tuvw);
  BaseObject* b = BaseObject::Alloc(Onull);
  EXPECT_GT(a->GetSerial(), 0u);
  EXPECT_LT(a->GetSerial(), t->GetSerial());
  EXPECT_LT(t->GetSerial(), b->GetSerial());
  BaseObject::Free(a);
  BaseTag::Free(t);
  BaseObject::Free(b);
}

TEST(SceneNodes, PolygonObjectSizesAndResizeKeepsFirstElements) {
  PolygonObject* op = PolygonObject::Alloc(3, 2);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->GetName(), String("Polygon"));
  ASSERT_EQ(op->GetPointCount(), 3);
  ASSERT_EQ(op->GetPolygonCount(), 2);
  // New points start at the zero vector and new polygons with zero indices, so callers may rely on
  // the contents before writing anything.
  for (LONG i = 0; i < 3; ++i) EXPECT_EQ(op->GetPointR()[i], Vector());
  EXPECT_EQ(op->GetPolygonR()[1].a, 0);
  EXPECT_EQ(op->GetPolygonR()[1].d, 0);
  op->GetPointW()[0] = Vector(1, 2, 3);
  op->GetPointW()[1] = Vector(4, 5, 6);
  op->GetPolygonW()[0] = CPolygon(0, 1, 2);
  // One call grows the points from 3 to 5 and shrinks the polygons from 2 to 1. Elements that
  // exist both before and after keep their values, and added points are zero like freshly
  // allocated ones.
  ASSERT_TRUE(op->ResizeObject(5, 1));
  EXPECT_EQ(op->GetPointCount(), 5);
  EXPECT_EQ(op->GetPolygonCount(), 1);
  EXPECT_EQ(op->GetPointR()[0], Vector(1, 2, 3));
  EXPECT_EQ(op->GetPointR()[1], Vector(4, 5, 6));
  EXPECT_EQ(op->GetPointR()[4], Vector());
  EXPECT_EQ(op->GetPolygonR()[0].c, 2);
  // Negative counts are refused by resizing and by allocation alike.
  EXPECT_FALSE(op->ResizeObject(-1, 0));
  EXPECT_EQ(PolygonObject::Alloc(-1, 0), nullptr);
  // Free needs a BaseObject pointer it can set to null, and a PolygonObject pointer cannot bind to
  // that reference. The copy is what gets nulled; op itself is left dangling and must not be used
  // afterwards.
  BaseObject* base = op;
  BaseObject::Free(base);
}

TEST(SceneNodes, VariableTagSizedAndZeroed) {
  VariableTag* tag = VariableTag::Alloc(Tuvw, 4);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->GetType(), Tuvw);
  EXPECT_EQ(tag->GetDataCount(), 4);
  EXPECT_EQ(tag->GetDataSize(), LONG(sizeof(UVWStruct)));
  const unsigned char* bytes = static_cast<const unsigned char*>(tag->GetDataAddressR());
  // Looks at the raw bytes of all four entries rather than at single fields, so no part of an
  // entry escapes the check. The fatal form stops at the first nonzero byte instead of reporting
  // each one.
  for (size_t i = 0; i < 4 * sizeof(UVWStruct); ++i) ASSERT_EQ(bytes[i], 0);
  ASSERT_TRUE(tag->Resize(6));
  EXPECT_EQ(tag->GetDataCount(), 6);
  EXPECT_FALSE(tag->Resize(-1));
  BaseTag* t = tag;
  BaseTag::Free(t);
  // Having a tag type is not enough here: a polygon selection holds no sized data array, so
  // allocating it as a VariableTag yields null.
  EXPECT_EQ(VariableTag::Alloc(Tpolygonselection, 4), nullptr);
  EXPECT_EQ(UVWTag::Alloc(-1), nullptr);
}

TEST(SceneNodes, AllocationFaultsYieldNull) {
  // The first argument is how many allocations still succeed, the second how many fail after that.
  // One failure is armed before each call below, because the previous call has used up its own.
  host::failAllocations(0, 1);
  EXPECT_EQ(BaseObject::Alloc(Onull), nullptr);
  host::failAllocations(0, 1);
  EXPECT_EQ(PolygonObject::Alloc(4, 1), nullptr);
  host::failAllocations(0, 1);
  EXPECT_EQ(BaseTag::Alloc(Tuvw), nullptr);
  host::failAllocations(0, 1);
  EXPECT_EQ(BaseDocument::Alloc(), nullptr);
  host::failAllocations(0, 1);
  EXPECT_EQ(BaseBitmap::Alloc(), nullptr);
  // Switches the failures off. The allocation that follows shows that earlier failures leave
  // nothing behind that would block later ones.
  host::failAllocations(0, 0);
  BaseObject* op = BaseObject::Alloc(Onull);
  EXPECT_NE(op, nullptr);
  BaseObject::Free(op);
}

TEST(SceneNodes, DescIdOutOfRangeAnswersZeroLevel) {
  DescID id(DescLevel(2010, 1, 3));
  id.PushId(DescLevel(7));
  EXPECT_EQ(id.GetDepth(), 2);
  EXPECT_EQ(id[0].id, 2010);
  EXPECT_EQ(id[0].dtype, 1);
  EXPECT_EQ(id[1].id, 7);
  // Depth is 2, so 0 and 1 are the valid positions. The loop takes one below, the first one past
  // the end and one far beyond; each must read as a level of zeros rather than touch memory
  // outside the path.
  for (LONG pos : {-1, 2, 100}) {
    EXPECT_EQ(id[pos].id, 0);
    EXPECT_EQ(id[pos].dtype, 0);
    EXPECT_EQ(id[pos].creator, 0);
  }
  // An empty path has no level at all, so even position 0 is out of range.
  EXPECT_EQ(DescID()[0].id, 0);
}

// ---- Hierarchy ----------------------------------------------------------------------------

TEST(SceneHierarchy, InsertVariantsAndRemove) {
  BaseObject* parent = makeNull("P");
  BaseObject* a = makeNull("A");
  BaseObject* b = makeNull("B");
  BaseObject* c = makeNull("C");
  BaseObject* d = makeNull("D");
  // InsertUnder places the object before the existing children, which is why B, inserted second,
  // comes out ahead of A. InsertUnderLast is the variant that appends.
  a->InsertUnder(parent);
  b->InsertUnder(parent);  // first child
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"B", "A"}));
  c->InsertUnderLast(parent);
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"B", "A", "C"}));
  d->InsertBefore(b);
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"D", "B", "A", "C"}));
  // No Remove is needed first: inserting an object that already has a place unlinks it from there.
  // D B A C becomes B A D C, with no second D left at the front.
  d->InsertAfter(a);  // moves
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"B", "A", "D", "C"}));
  EXPECT_EQ(d->GetUp(), parent);
  EXPECT_EQ(d->GetPred(), a);
  EXPECT_EQ(d->GetNext(), c);

  // Removing the first child has to clear all three links of b and also make A the new head, with
  // no predecessor. The removed object stays alive and now belongs to the caller.
  b->Remove();
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"A", "D", "C"}));
  EXPECT_EQ(b->GetUp(), nullptr);
  EXPECT_EQ(b->GetNext(), nullptr);
  EXPECT_EQ(b->GetPred(), nullptr);
  EXPECT_EQ(a->GetPred(), nullptr);
  // Removing the last child must clear the next link of the one before it, here D.
  c->Remove();
  EXPECT_EQ(childNames(parent), (std::vector<std::string>{"A", "D"}));
  EXPECT_EQ(d->GetNext(), nullptr);

  b->InsertUnder(c);  // b is the only child of a free object
  EXPECT_EQ(childNames(c), (std::vector<std::string>{"B"}));
  BaseObject::Free(c);  // frees b with it
  BaseObject::Free(parent);
}

TEST(SceneHierarchy, DocumentIsTheRootOfItsObjects) {
  ScopedDocument d;
  BaseObject* a = makeNull("A");
  BaseObject* b = makeNull("B");
  BaseObject* child = makeNull("Child");
  // The arguments are the object, its parent and its predecessor. With both null the object
  // becomes the first at top level, so inserting A and then B gives B, A.
  d.doc->InsertObject(a, nullptr, nullptr);
  d.doc->InsertObject(b, nullptr, nullptr);  // first
  d.doc->InsertObject(child, a, nullptr);
  EXPECT_EQ(topNames(d.doc), (std::vector<std::string>{"B", "A"}));
  // A top-level object has no parent object: the document is reached through GetDocument, not
  // through GetUp.
  EXPECT_EQ(a->GetUp(), nullptr);
  EXPECT_EQ(child->GetUp(), a);
  BaseTag* tag = child->MakeTag(Tuvw);
  // The element type is spelled out because objects and a tag have no common pointer type the
  // compiler could deduce. The tag hangs on a nested child, so its document is found through its
  // object and that object's parent.
  for (GeListNode* n : std::vector<GeListNode*>{a, b, child, tag}) EXPECT_EQ(n->GetDocument(), d.doc);
  EXPECT_EQ(d.doc->GetDocument(), d.doc);

  BaseObject* c = makeNull("C");
  // Inserting beside a top-level object also brings the new one into that object's document, and
  // the document's first object has to be updated to C.
  c->InsertBefore(b);  // new first top-level object
  EXPECT_EQ(topNames(d.doc), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(c->GetDocument(), d.doc);
  c->Remove();
  EXPECT_EQ(c->GetDocument(), nullptr);
  EXPECT_EQ(d.doc->GetFirstObject(), b);
  b->InsertAfter(a);
  EXPECT_EQ(topNames(d.doc), (std::vector<std::string>{"A", "B"}));

  BaseObject* x = makeNull("X");
  d.doc->InsertObject(x, a, child);  // after child under a
  EXPECT_EQ(childNames(a), (std::vector<std::string>{"Child", "X"}));
  // Removing A takes its whole subtree out of the document. The tag on Child is two steps below A
  // and still has to lose its document.
  a->Remove();
  EXPECT_EQ(tag->GetDocument(), nullptr);
  EXPECT_EQ(topNames(d.doc), (std::vector<std::string>{"B"}));
  // Child, X and the tag are freed along with A, so they need no calls of their own.
  BaseObject::Free(a);
  BaseObject::Free(c);
  EXPECT_EQ(d.doc->SearchObject("B"), b);
}

TEST(SceneHierarchy, FreeRemovesFromDocumentAndFreesChildrenAndTags) {
  ScopedDocument d;
  BaseObject* a = makeNull("A");
  BaseObject* b = makeNull("B");
  d.doc->InsertObject(b, nullptr, nullptr);
  d.doc->InsertObject(a, nullptr, nullptr);
  BaseObject* child = makeNull("Child");
  child->InsertUnder(a);
  BaseTag* tag = child->MakeTag(Tuvw);
  // The links act as observers. A link to a freed node resolves to null, so the test can see what
  // was destroyed without touching dangling pointers.
  BaseContainer links;
  links.SetLink(1, child);
  links.SetLink(2, tag);
  links.SetLink(3, a);
  // A is still in the document here: Free has to unlink it first, then destroy its child and the
  // child's tag.
  BaseObject::Free(a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(topNames(d.doc), (std::vector<std::string>{"B"}));
  for (LONG id : {1, 2, 3}) EXPECT_EQ(links.GetLink(id, nullptr), nullptr) << id;
}

TEST(SceneHierarchy, SearchObjectDepthFirst) {
  ScopedDocument d;
  BaseObject* a = makeNull("A");
  BaseObject* deep = makeNull("Same");
  BaseObject* b = makeNull("Same");
  // B goes in first and A is then placed ahead of it, so the top level reads A, Same, with a
  // second Same under A. A depth-first search meets the nested one first; a search level by level
  // would return b.
  d.doc->InsertObject(b, nullptr, nullptr);
  d.doc->InsertObject(a, nullptr, nullptr);
  deep->InsertUnder(a);
  EXPECT_EQ(d.doc->SearchObject("Same"), deep);
  EXPECT_EQ(d.doc->SearchObject("A"), a);
  EXPECT_EQ(d.doc->SearchObject("none"), nullptr);
}

// ---- Tags ---------------------------------------------------------------------------------

TEST(SceneTags, InsertTagMakeTagOrderAndGetTag) {
  PolygonObject* op = makeCube();
  BaseTag* uvw = op->MakeTag(Tuvw);
  // The second argument is the tag to insert after; without it, as in the InsertTag call below,
  // the tag goes to the front. The resulting order is sel, uvw, tex1, tex2, uvw2.
  BaseTag* tex1 = op->MakeTag(Ttexture, uvw);
  BaseTag* sel = BaseTag::Alloc(Tpolygonselection);
  op->InsertTag(sel);  // first
  BaseTag* tex2 = op->MakeTag(Ttexture, tex1);
  BaseTag* uvw2 = BaseTag::Alloc(Tuvw);
  op->InsertTag(uvw2, tex2);
  EXPECT_EQ(tagTypes(op), (std::vector<LONG>{Tpolygonselection, Tuvw, Ttexture, Ttexture, Tuvw}));
  EXPECT_EQ(op->GetFirstTag(), sel);
  EXPECT_EQ(op->GetTag(Ttexture), tex1);
  // The second argument counts from zero among tags of the requested type only, so 1 means the
  // second texture tag, wherever other types lie between.
  EXPECT_EQ(op->GetTag(Ttexture, 1), tex2);
  EXPECT_EQ(op->GetTag(Ttexture, 2), nullptr);
  EXPECT_EQ(op->GetTag(Tuvw, 1), uvw2);
  EXPECT_EQ(op->GetTag(Tpointselection), nullptr);
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) EXPECT_EQ(t->GetObject(), op);
  EXPECT_EQ(tex1->GetPred(), uvw);

  sel->Remove();  // the first
  tex1->Remove();  // a middle one
  EXPECT_EQ(tagTypes(op), (std::vector<LONG>{Tuvw, Ttexture, Tuvw}));
  EXPECT_EQ(sel->GetObject(), nullptr);
  EXPECT_EQ(sel->GetNext(), nullptr);
  // Another object's tag as pred does not count: the tag goes first.
  BaseObject* other = makeNull("Other");
  // The predecessor belongs to another object, so it cannot give a position in this list. The tag
  // must go to op and not to the other object.
  op->InsertTag(tex1, other->MakeTag(Tuvw));
  EXPECT_EQ(op->GetFirstTag(), tex1);
  // Moving a tag between objects.
  other->InsertTag(uvw2);
  // Inserting a tag that is still attached detaches it from its former owner, so uvw2 leaves the
  // end of op's list and leads that of other.
  EXPECT_EQ(uvw2->GetObject(), other);
  EXPECT_EQ(tagTypes(op), (std::vector<LONG>{Ttexture, Tuvw, Ttexture}));
  EXPECT_EQ(tagTypes(other), (std::vector<LONG>{Tuvw, Tuvw}));
  // Only sel is on no object at this point, so it is freed by itself; the remaining tags go with
  // their objects.
  BaseTag::Free(sel);
  BaseObject::Free(other);
  BaseObject* base = op;
  BaseObject::Free(base);
}

// ---- Links --------------------------------------------------------------------------------

TEST(SceneLinks, ResolutionTable) {
  // Two documents and one object outside both cover the cases the document argument of GetLink
  // must tell apart.
  ScopedDocument home, away;
  PolygonObject* poly = makeCube();
  home.doc->InsertObject(poly, nullptr, nullptr);
  BaseTag* uvw = poly->MakeTag(Tuvw);
  BaseObject* foreign = makeNull("Foreign");
  away.doc->InsertObject(foreign, nullptr, nullptr);
  BaseObject* loose = makeNull("Loose");
  BaseObject* gone = makeNull("Gone");

  BaseContainer bc;
  enum { EMPTY = 1, POLY, TAG, FOREIGN, LOOSE, GONE };
  bc.SetLink(EMPTY, nullptr);
  bc.SetLink(POLY, poly);
  bc.SetLink(TAG, uvw);
  bc.SetLink(FOREIGN, foreign);
  bc.SetLink(LOOSE, loose);
  bc.SetLink(GONE, gone);
  // Must come after SetLink: the case is a link whose target dies later, and it has to resolve to
  // null.
  BaseObject::Free(gone);

  // A null doc accepts a node anywhere, even in no document, and type 0 accepts any type. Given a
  // document, only nodes inside it resolve; given a type, base types match too, so the polygon
  // object is found as Opoint and Obase but not as Ospline.
  const struct {
    const char* what;
    LONG id;
    const BaseDocument* doc;
    LONG type;
    BaseList2D* expected;
  } cases[] = {
      {"empty link", EMPTY, nullptr, 0, nullptr},
      {"freed node", GONE, nullptr, 0, nullptr},
      {"in the document", POLY, home.doc, 0, poly},
      {"any document", POLY, nullptr, 0, poly},
      {"in another document", FOREIGN, home.doc, 0, nullptr},
      {"other document, any asked", FOREIGN, nullptr, 0, foreign},
      {"in no document, doc asked", LOOSE, home.doc, 0, nullptr},
      {"in no document, any asked", LOOSE, nullptr, 0, loose},
      {"exact type", POLY, home.doc, Opolygon, poly},
      {"base type Opoint", POLY, home.doc, Opoint, poly},
      {"base type Obase", POLY, home.doc, Obase, poly},
      {"wrong type", POLY, home.doc, Ospline, nullptr},
      {"tag as object", TAG, home.doc, Obase, nullptr},
      {"tag type", TAG, home.doc, Tuvw, uvw},
      {"tag base type", TAG, home.doc, Tbase, uvw},
      {"object as tag", POLY, home.doc, Tuvw, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(bc.GetLink(c.id, c.doc, c.type), c.expected) << c.what;
  // Loose was never inserted anywhere, so no document frees it.
  BaseObject::Free(loose);
}

// ---- Matrices and bounding boxes ----------------------------------------------------------

TEST(SceneMatrices, LocalMatrixIsMoveRotateScale) {
  BaseObject* op = makeNull("Op");
  op->SetPos(Vector(1, 2, 3));
  op->SetRot(Vector(Real(0.5), Real(-0.25), Real(0.125)));
  op->SetScale(Vector(2, 3, 4));
  // The product applies from right to left: a point is scaled first, then rotated, then moved.
  // Another order would scale or rotate the position as well.
  Matrix expected = MatrixMove(op->GetPos()) * HPBToMatrix(op->GetRot()) * MatrixScale(op->GetScale());
  expectNear(op->GetMl(), expected);
  // Without a parent the global matrix equals the local one.
  expectNear(op->GetMg(), expected);
  BaseObject::Free(op);
}

TEST(SceneMatrices, SetMgGetMgRoundTripUnderRotatedScaledParent) {
  BaseObject* parent = makeNull("Parent");
  parent->SetPos(Vector(10, -5, 2));
  parent->SetRot(Vector(Real(0.3), Real(0.2), Real(-0.4)));
  parent->SetScale(Vector(2, 2, 2));
  BaseObject* child = makeNull("Child");
  child->InsertUnder(parent);

  const Vector pos(3, 4, -1), rot(Real(-0.7), Real(0.35), Real(0.9)), scale(Real(1.5), Real(0.5), 3);
  // Builds the global matrix from known local values, so SetMg has to take the parent's part out
  // again to recover them. The scales are positive and the pitch of 0.35 is well inside a quarter
  // turn, which keeps the split into angles and scale unambiguous.
  Matrix global = parent->GetMg() * MatrixMove(pos) * HPBToMatrix(rot) * MatrixScale(scale);
  child->SetMg(global);
  expectNear(child->GetPos(), pos, 10);
  expectNear(child->GetRot(), rot, 10);
  expectNear(child->GetScale(), scale, 10);
  expectNear(child->GetMg(), global, 10);
  BaseObject::Free(parent);
}

TEST(SceneMatrices, MirroredMatrixKeepsTheNegativeScaleComponent) {
  // The three axes are 100 long and the second is flipped, so the matrix is a mirror. Axis lengths
  // alone would give a scale of 100, 100, 100 and lose the flip; one component has to carry the
  // minus sign.
  const Matrix m(Vector(0, 100, 0), Vector(100, 0, 0), Vector(0, -100, 0), Vector(0, 0, 100));
  // The same matrix can be split with the sign on any axis. SetMg decides by the scale the object
  // had before: the component that was negative stays negative, and z takes the sign when none
  // was.
  const struct {
    Vector before, after;
  } cases[] = {
      {Vector(100, -100, 100), Vector(100, -100, 100)},
      {Vector(-1, 1, 1), Vector(-100, 100, 100)},  // mirrored in x before: x carries the sign
      {Vector(1, 1, 1), Vector(100, 100, -100)},   // none negative: z does
  };
  for (const auto& c : cases) {
    BaseObject* op = makeNull("Op");
    op->SetScale(c.before);
    op->SetMg(m);
    EXPECT_EQ(op->GetPos(), Vector(0, 100, 0));
    expectNear(op->GetScale(), c.after, 100);
    // Whichever component carries the sign, rotation and scale together must still give back the
    // same matrix.
    expectNear(op->GetMg(), m, 100);
    // Only with the sign on y does the matrix need no rotation. With it on x or z, a half turn has
    // to make up the difference, so the angles are not zero there.
    if (c.before == Vector(100, -100, 100)) expectNear(op->GetRot(), Vector());
    BaseObject::Free(op);
  }
}

TEST(SceneMatrices, BoundingBox) {
  PolygonObject* empty = PolygonObject::Alloc(0, 0);
  // Without points there are no extremes to take, and both centre and radius must be zero.
  EXPECT_EQ(empty->GetMp(), Vector());
  EXPECT_EQ(empty->GetRad(), Vector());
  PolygonObject* op = makePolygonObject("Box", {{1, -2, 3}, {5, 2, 3}, {3, 0, -7}}, {});
  op->SetPos(Vector(100, 100, 100));  // own coordinates: the position plays no part
  // GetMp is the middle of the extremes and GetRad half their distance. X runs from 1 to 5, giving
  // 3 and 2; y from -2 to 2, giving 0 and 2; z from -7 to 3, giving -2 and 5.
  EXPECT_EQ(op->GetMp(), Vector(3, 0, -2));
  EXPECT_EQ(op->GetRad(), Vector(2, 2, 5));
  op->GetPointW()[0] = Vector(-3, -2, 3);  // computed afresh
  // X now runs from -3 to 5, so the centre moves to 1 with no update call after the write.
  EXPECT_EQ(op->GetMp(), Vector(1, 0, -2));
  BaseObject* null = makeNull("Null");
  EXPECT_EQ(null->GetMp(), Vector());
  EXPECT_EQ(null->GetRad(), Vector());
  for (BaseObject* o : std::vector<BaseObject*>{empty, op, null}) BaseObject::Free(o);
}

// ---- Clones -------------------------------------------------------------------------------

TEST(SceneClone, DeepCloneWithTagsInNoDocument) {
  ScopedDocument d;
  PolygonObject* src = makeCube("Src");
  // From here on the source gets recognisable values in each kind of state the clone is checked
  // for, so that a part left at its default shows up as a difference.
  src->SetPos(Vector(1, 2, 3));
  src->SetRot(Vector(Real(0.5), 0, 0));
  src->SetScale(Vector(2, 2, 2));
  src->SetEditorMode(MODE_OFF);
  src->SetRenderMode(MODE_ON);
  src->SetDeformMode(false);
  src->GetDataInstance()->SetLong(5, 9);
  src->GetPolygonS()->Select(2);
  src->GetPointS()->Select(4);
  src->GetEdgeS()->Select(7);
  UVWTag* uvw = makeUVWTag(6);
  src->InsertTag(uvw);
  SelectionTag* sel = static_cast<SelectionTag*>(src->MakeTag(Tpolygonselection, uvw));
  sel->GetBaseSelect()->SelectRange(1, 3);
  sel->SetName("Sel");
  BaseObject* child = makeNull("Child");
  child->InsertUnder(src);
  makeNull("Grandchild")->InsertUnder(child);
  // The source is put into a document so that the checks for a null document on the clone mean
  // something.
  d.doc->InsertObject(src, nullptr, nullptr);

  BaseObject* clone = src->GetClone();
  ASSERT_NE(clone, nullptr);
  // Has to hold before the cast below, which does no check of its own.
  ASSERT_TRUE(clone->IsInstanceOf(Opolygon));
  PolygonObject* pc = static_cast<PolygonObject*>(clone);
  EXPECT_EQ(clone->GetDocument(), nullptr);
  // A clone is a new node with its own serial, not a copy of the source's identity.
  EXPECT_NE(clone->GetSerial(), src->GetSerial());
  EXPECT_EQ(clone->GetName(), String("Src"));
  EXPECT_EQ(clone->GetPos(), src->GetPos());
  EXPECT_EQ(clone->GetRot(), src->GetRot());
  EXPECT_EQ(clone->GetScale(), src->GetScale());
  EXPECT_EQ(clone->GetEditorMode(), MODE_OFF);
  EXPECT_EQ(clone->GetRenderMode(), MODE_ON);
  EXPECT_FALSE(clone->GetDeformMode());
  EXPECT_EQ(clone->GetDataInstance()->GetLong(5), 9);
  ASSERT_EQ(pc->GetPointCount(), src->GetPointCount());
  for (LONG i = 0; i < pc->GetPointCount(); ++i) EXPECT_EQ(pc->GetPointR()[i], src->GetPointR()[i]);
  ASSERT_EQ(pc->GetPolygonCount(), 6);
  EXPECT_EQ(pc->GetPolygonR()[1].b, 4);
  EXPECT_TRUE(pc->GetPolygonS()->IsSelected(2));
  EXPECT_TRUE(pc->GetPointS()->IsSelected(4));
  EXPECT_TRUE(pc->GetEdgeS()->IsSelected(7));

  EXPECT_EQ(tagTypes(clone), (std::vector<LONG>{Tuvw, Tpolygonselection}));
  UVWTag* cu = static_cast<UVWTag*>(clone->GetTag(Tuvw));
  // The tag must be a copy owned by the clone. Sharing the original would leave one tag with two
  // owners.
  EXPECT_NE(cu, uvw);
  EXPECT_EQ(cu->GetObject(), clone);
  ASSERT_EQ(cu->GetDataCount(), 6);
  for (LONG i = 0; i < 6; ++i) EXPECT_EQ(uvwEntry(cu, i).c, uvwEntry(uvw, i).c);
  SelectionTag* cs = static_cast<SelectionTag*>(clone->GetTag(Tpolygonselection));
  EXPECT_EQ(cs->GetName(), String("Sel"));
  // Compares the selections by content; the pointers are expected to differ.
  EXPECT_EQ(*cs->GetBaseSelect(), *sel->GetBaseSelect());

  ASSERT_NE(clone->GetDown(), nullptr);
  EXPECT_NE(clone->GetDown(), child);
  EXPECT_EQ(clone->GetDown()->GetName(), String("Child"));
  ASSERT_NE(clone->GetDown()->GetDown(), nullptr);
  EXPECT_EQ(clone->GetDown()->GetDown()->GetName(), String("Grandchild"));
  EXPECT_EQ(clone->GetDown()->GetDown()->GetDocument(), nullptr);

  // The clone is independent of the original.
  pc->GetPointW()[0] = Vector(9, 9, 9);
  // If the clone shared its point array with the source, the write above would show up here.
  EXPECT_NE(src->GetPointR()[0], Vector(9, 9, 9));

  // Leaves out the children but keeps the tags, so tags do not count as hierarchy for this flag.
  BaseObject* flat = src->GetClone(COPYFLAGS_NO_HIERARCHY | COPYFLAGS_NO_ANIMATION);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->GetDown(), nullptr);
  EXPECT_EQ(tagTypes(flat), (std::vector<LONG>{Tuvw, Tpolygonselection}));
  BaseObject::Free(flat);
  BaseObject::Free(clone);
  // Src, Child and Grandchild are the only objects in the document: neither clone was added to it,
  // and freeing them took nothing away.
  EXPECT_EQ(objectCount(d.doc), 3);
}

TEST(SceneClone, TagCloneAndCloneFaults) {
  UVWTag* uvw = makeUVWTag(3);
  BaseTag* clone = uvw->GetClone(COPYFLAGS_NO_HIERARCHY | COPYFLAGS_NO_ANIMATION);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetType(), Tuvw);
  EXPECT_EQ(clone->GetObject(), nullptr);
  EXPECT_EQ(uvwEntry(static_cast<UVWTag*>(clone), 2).d, uvwEntry(uvw, 2).d);
  BaseTag::Free(clone);

  PolygonObject* op = makeCube();
  // The object owns the tag from here on and frees it at the end.
  op->InsertTag(uvw);
  makeNull("Child")->InsertUnder(op);
  // Object, its tag, its child: each clone allocation failing yields null as a whole.
  for (long skip = 0; skip < 3; ++skip) {
    // With skip 0 the object itself fails, with 1 its tag, with 2 the child. In the later cases
    // part of the clone already exists, and the caller must still get null rather than an
    // incomplete copy.
    host::failAllocations(skip, 1);
    BaseObject* c = op->GetClone();
    // Switched off before the check, so that a failure left unused cannot hit a later allocation.
    host::failAllocations(0, 0);
    EXPECT_EQ(c, nullptr) << skip;
  }
  BaseObject* base = op;
  BaseObject::Free(base);
}

}  // namespace
