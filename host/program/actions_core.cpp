// The host user's basic actions: meshes in and out, the active object, selections, modelling,
// commands, evaluation, the attribute panel, undo, printing and expectations.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "mesh_io.h"
#include "script.h"

namespace {

using script::Args;
using script::Context;
using script::Error;

std::string quoted(const std::string& s) { return "'" + s + "'"; }
std::string nameOf(const BaseList2D* node) { return quoted(node->GetName().str()); }

// Six significant digits are for reading, not for comparing: 0.1234567 prints as 0.123457, so two
// values that differ can show the same text in an expectation's message. The longest result, such
// as -1.23457e-308, fits the buffer easily.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}
std::string vec(const Vector& v) { return "(" + num(v.x) + ", " + num(v.y) + ", " + num(v.z) + ")"; }
// Looks at the last letter alone: 2 of "entry" gives "2 entries", 0 of "point" gives "0 points",
// and exactly 1 leaves the word as it is. A word whose final y follows a vowel would come out
// wrong, so pass words like "entry" or ones that take a plain s.
std::string plural(long n, const std::string& what) {
  if (n == 1) return "1 " + what;
  if (what.size() > 1 && what.back() == 'y') return std::to_string(n) + " " + what.substr(0, what.size() - 1) + "ies";
  return std::to_string(n) + " " + what + "s";
}

// UVW entries through the variable tag's storage: the same at both levels.
const UVWStruct* uvwEntries(const UVWTag* tag) {
  // The returned address is tied to the tag's current storage; code that resizes a tag has to ask
  // for it again afterwards, as deleteElements does.
  return static_cast<const UVWStruct*>(static_cast<const VariableTag*>(tag)->GetDataAddressR());
}
UVWStruct* uvwEntries(UVWTag* tag) { return static_cast<UVWStruct*>(static_cast<VariableTag*>(tag)->GetDataAddressW()); }

// The lookup's result is used without a null test, so this relies on script::findObject reporting
// an unknown name itself. The type test is what makes the cast valid. Polygon objects pass it too,
// which is why printPoints asks again for Opolygon before it touches polygons.
PointObject* findPointObject(Context& ctx, const std::string& name) {
  BaseObject* op = script::findObject(ctx, name);
  if (!op->IsInstanceOf(Opoint)) throw Error(quoted(name) + " has no points");
  return static_cast<PointObject*>(op);
}

// The type test guards the cast: wanted may name a tag of another kind on the same object, and
// reading that as UVW entries would misread its storage.
UVWTag* findUVWTag(Context& ctx, BaseObject* op, const std::string& wanted) {
  BaseTag* tag = script::findTag(ctx, op, wanted);
  if (!tag->IsInstanceOf(Tuvw)) throw Error("tag " + nameOf(tag) + " of " + nameOf(op) + " is not a UVW tag");
  return static_cast<UVWTag*>(tag);
}

// The chosen UVW tag of an object (its first when wanted is empty); null when it has none.
UVWTag* chosenUVWTag(Context& ctx, BaseObject* op, const std::string& wanted) {
  // A name that was asked for must resolve to a UVW tag or findUVWTag throws; null can come back
  // just for an empty name. The callers treat that null differently: save writes the mesh without
  // UVs, printUVs refuses.
  if (!wanted.empty()) return findUVWTag(ctx, op, wanted);
  return static_cast<UVWTag*>(op->GetTag(Tuvw));
}

// The sign is tested on the long, before the value is narrowed to LONG.
LONG count(const Args& a, size_t i) {
  long v = a.integer(i);
  if (v < 0) throw Error("a count can't be negative");
  return LONG(v);
}

// ---- Element kinds ------------------------------------------------------------------------------

enum class Elements { Points, Edges, Polygons };

// Singular and plural are the same to a script. Any other word is an error here, so the functions
// below can treat Polygons as the remaining case.
Elements elementKind(const std::string& w) {
  if (w == "points" || w == "point") return Elements::Points;
  if (w == "edges" || w == "edge") return Elements::Edges;
  if (w == "polygons" || w == "polygon") return Elements::Polygons;
  throw Error("'" + w + "' is not points, edges or polygons");
}

// Gives the singular, because callers build the plural themselves: setElements through plural,
// expectElements by adding an s.
const char* elementName(Elements k) {
  return k == Elements::Points ? "point" : (k == Elements::Edges ? "edge" : "polygon");
}

// Edges are numbered 4 * polygon + side, with four numbers reserved for triangles as well. An
// object of 3 polygons therefore has edges 0-11, and edge 6 is side 2 of polygon 1. deleteElements
// renumbers edges by the same rule.
LONG elementCount(PolygonObject* op, Elements k) {
  if (k == Elements::Points) return op->GetPointCount();
  return k == Elements::Edges ? 4 * op->GetPolygonCount() : op->GetPolygonCount();
}

// Returns the object's own set, not a copy: setElements and remap change the object's state by
// writing to it, with no step to put it back.
BaseSelect* elementSet(PolygonObject* op, Elements k, bool hidden) {
  switch (k) {
    case Elements::Points: return hidden ? op->GetPointH() : op->GetPointS();
    case Elements::Edges: return hidden ? op->GetEdgeH() : op->GetEdgeS();
    default: return hidden ? op->GetPolygonH() : op->GetPolygonS();
  }
}

// Expands the stored ranges into single indices. Both ends of a range belong to it, so ranges 2-4
// and 7-7 give 2, 3, 4, 7. The loop ends at the first segment number GetRange refuses, so an empty
// set gives an empty list.
std::vector<LONG> members(const BaseSelect* s) {
  std::vector<LONG> out;
  LONG a, b;
  for (LONG seg = 0; s->GetRange(seg, &a, &b); ++seg)
    for (LONG i = a; i <= b; ++i) out.push_back(i);
  return out;
}

// Folds runs of consecutive numbers: 0, 1, 2, 5, 7, 8 becomes "0-2 5 7-8". It compares neighbours
// in the list and does not sort, so the list 3, 2, 1 is printed as "3 2 1".
std::string indexText(const std::vector<LONG>& v) {
  if (v.empty()) return "none";
  std::string out;
  for (size_t i = 0; i < v.size();) {
    // j moves to the end of the run that starts at i. For 0, 1, 2, 5 it stops at position 2, "0-2"
    // is written, and the next round starts at position 3.
    size_t j = i;
    while (j + 1 < v.size() && v[j + 1] == v[j] + 1) ++j;
    out += (out.empty() ? "" : " ") + std::to_string(v[i]) + (j > i ? "-" + std::to_string(v[j]) : "");
    i = j + 1;
  }
  return out;
}

// ---- Meshes ---------------------------------------------------------------------------------------

// The object the host's importer makes of a mesh: UVW tag, texture tags, polygon selection tags.
PolygonObject* objectFromMesh(const host::MeshData& mesh) {
  // Sizes are fixed up front, so the loops below fill existing slots. The new object belongs to
  // this function until it is returned; load then hands it to the document.
  const LONG points = LONG(mesh.points.size()), polys = LONG(mesh.polygons.size());
  PolygonObject* op = PolygonObject::Alloc(points, polys);
  if (!op) throw Error("out of memory");
  op->SetName(mesh.name);
  Vector* pts = op->GetPointW();
  for (LONG i = 0; i < points; ++i) {
    const auto& p = mesh.points[size_t(i)];
    // Real may be narrower than the mesh's double, hence the explicit conversion of each
    // coordinate.
    pts[i] = Vector(Real(p[0]), Real(p[1]), Real(p[2]));
  }
  CPolygon* out = op->GetPolygonW();
  for (LONG i = 0; i < polys; ++i) {
    const host::MeshPolygon& q = mesh.polygons[size_t(i)];
    // A triangle arrives with c == d and is passed on that way, which is the form IsTriangle and
    // the triangle count in load go by.
    out[i] = CPolygon(q.a, q.b, q.c, q.d);
  }
  // The tag inserted last. Each new tag goes behind it, so the tags end up in the order they are
  // attached: UVW tag, texture tags, selection tags. Without it the order of materials and
  // selections would not be kept.
  BaseTag* pred = nullptr;
  // Takes the result of an Alloc call unchecked. On null it frees the object, which is in no
  // document yet and would otherwise leak, and throws. Code after an attach call can therefore use
  // the tag without a test of its own.
  auto attach = [&](BaseTag* tag) {
    if (!tag) {
      BaseObject* del = op;
      BaseObject::Free(del);
      throw Error("out of memory");
    }
    op->InsertTag(tag, pred);
    pred = tag;
  };
  if (mesh.hasUVs) {
    // One entry per polygon, as mesh.uvs has. attach has to come before uvwEntries, since it is
    // attach that catches a failed allocation.
    UVWTag* tag = UVWTag::Alloc(polys);
    attach(tag);
    UVWStruct* e = uvwEntries(tag);
    for (LONG i = 0; i < polys; ++i) {
      const auto& c = mesh.uvs[size_t(i)];
      auto v = [](const host::MeshUVW& t) { return Vector(Real(t.u), Real(t.v), Real(t.w)); };
      e[i] = UVWStruct(v(c[0]), v(c[1]), v(c[2]), v(c[3]));
    }
  }
  // The order of the materials has to survive as the order of the tags, because where several
  // cover a polygon the last one counts when the mesh is written again.
  for (const host::MeshMaterial& m : mesh.materials) {
    BaseTag* tag = BaseTag::Alloc(Ttexture);
    attach(tag);
    tag->SetName(m.name);
    // The material's name is stored twice, as the tag's name and in its container. meshFromObject
    // reads the container first and falls back on the tag's name when that string is empty.
    tag->GetDataInstance()->SetString(TEXTURETAG_MATERIAL, m.name);
    tag->GetDataInstance()->SetString(TEXTURETAG_RESTRICTION, m.restriction);
  }
  for (const host::MeshSelection& s : mesh.selections) {
    SelectionTag* tag = SelectionTag::Alloc(Tpolygonselection);
    attach(tag);
    tag->SetName(s.name);
    // The indices are polygon numbers of this mesh and go in unchanged, because the polygons above
    // were copied in the same order.
    for (int p : s.polygons) tag->GetBaseSelect()->Select(p);
  }
  return op;
}

// The reverse of objectFromMesh: copies the object into a plain mesh that no longer depends on it.
// uvw may be null, and then hasUVs stays false and uvs stays empty.
host::MeshData meshFromObject(PolygonObject* op, const UVWTag* uvw) {
  host::MeshData mesh;
  mesh.name = op->GetName().str();
  const LONG polys = op->GetPolygonCount();
  const Vector* pts = op->GetPointR();
  mesh.points.reserve(size_t(op->GetPointCount()));
  mesh.polygons.reserve(size_t(polys));
  for (LONG i = 0; i < op->GetPointCount(); ++i) mesh.points.push_back({double(pts[i].x), double(pts[i].y), double(pts[i].z)});
  const CPolygon* q = op->GetPolygonR();
  for (LONG i = 0; i < polys; ++i) mesh.polygons.push_back({q[i].a, q[i].b, q[i].c, q[i].d});
  if (uvw) {
    // The loop below reads one entry per polygon, so a shorter tag would be read past its end: 5
    // entries for 6 polygons is refused. A longer tag is accepted and its surplus entries are left
    // out.
    if (uvw->GetDataCount() < polys)
      throw Error("UVW tag " + nameOf(uvw) + " has " + plural(uvw->GetDataCount(), "entry") + " for " +
                  plural(polys, "polygon"));
    mesh.hasUVs = true;
    const UVWStruct* e = uvwEntries(uvw);
    auto t = [](const Vector& v) { return host::MeshUVW{double(v.x), double(v.y), double(v.z)}; };
    mesh.uvs.reserve(size_t(polys));
    for (LONG i = 0; i < polys; ++i) mesh.uvs.push_back({t(e[i].a), t(e[i].b), t(e[i].c), t(e[i].d)});
  }
  // Selections and materials are gathered in tag order. The writer depends on it, as it puts a
  // polygon under the first selection that holds it and gives it the last material that covers it.
  for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext()) {
    if (tag->GetType() == Tpolygonselection) {
      host::MeshSelection s;
      s.name = tag->GetName().str();
      // A selection can hold numbers beyond the current polygon count; they are dropped here, so
      // the mesh names just polygons it has. With 6 polygons, a selection of 4-8 is saved as 4 and
      // 5.
      for (LONG i : members(static_cast<SelectionTag*>(tag)->GetBaseSelect()))
        if (i < polys) s.polygons.push_back(i);
      mesh.selections.push_back(std::move(s));
    } else if (tag->GetType() == Ttexture) {
      const BaseContainer* bc = tag->GetDataInstance();
      std::string material = bc->GetString(TEXTURETAG_MATERIAL).str();
      // A texture tag without a material string in its container is exported under its own name
      // instead.
      mesh.materials.push_back({material.empty() ? tag->GetName().str() : material,
                                bc->GetString(TEXTURETAG_RESTRICTION).str()});
    }
  }
  return mesh;
}

// Reads the file and builds the whole object before the document is touched, so a bad file or a
// failed allocation leaves the document as it was.
void load(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  const std::string file = ctx.path(a.word(0));
  host::MeshData mesh;
  std::string error;
  if (!host::readObj(file, mesh, error)) throw Error("cannot load the mesh: " + error);
  // Reading can succeed on a file without a single point, for example one of comments alone. Such
  // a file is refused rather than imported as an empty object.
  if (mesh.points.empty()) throw Error("cannot load the mesh: " + file + ": the file holds no points");
  // A NAME given in the script replaces the one that came from the file, and does so before the
  // object is built from the mesh.
  if (a.size() > 1) mesh.name = a.word(1);
  PolygonObject* op = objectFromMesh(mesh);
  BaseDocument* doc = ctx.doc;
  host::asAction([&] {
    // Finds the last top-level object so that the new one lands behind it. In an empty document
    // last stays null, and the object is inserted without a predecessor.
    BaseObject* last = doc->GetFirstObject();
    while (last && last->GetNext()) last = last->GetNext();
    doc->InsertObject(op, nullptr, last, true);
    // The entry for a new object follows the insertion, since there is no earlier state to keep.
    // The change entries elsewhere come before the edit, because they have to capture the old
    // state.
    doc->AddUndo(UNDOTYPE_NEW, op);
    doc->SetActiveObject(op);
    // A tag that was active belongs to another object, so it is cleared along with the change of
    // the active object.
    doc->SetActiveTag(nullptr);
  });
  LONG triangles = 0;
  // Each comparison adds 0 or 1; c == d is the mark of a triangle.
  for (const auto& q : mesh.polygons) triangles += q.c == q.d;
  std::printf("loaded %s as %s: %s, %s (%s), %s, %s, %s\n", file.c_str(), nameOf(op).c_str(),
              plural(op->GetPointCount(), "point").c_str(), plural(op->GetPolygonCount(), "polygon").c_str(),
              plural(triangles, "triangle").c_str(), mesh.hasUVs ? "UVs in a UVW tag" : "no UVs",
              plural(long(mesh.selections.size()), "polygon selection").c_str(),
              plural(long(mesh.materials.size()), "texture tag").c_str());
}

// Finds the object and tag and copies the mesh before writeOutput is called, so a wrong name or a
// UVW tag that is too short is reported without starting an output file.
void save(Context& ctx, const Args& a) {
  a.expectAtMost(3);
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  UVWTag* uvw = chosenUVWTag(ctx, op, a.size() > 2 ? a.word(2) : "");
  host::MeshData mesh = meshFromObject(op, uvw);
  // The lambda writes into a stream that writeOutput provides, and writeOutput returns the path
  // shown in the report. A reason from writeObj becomes an Error. A failure without a reason is a
  // failing write of the stream itself, which is left for writeOutput to find.
  std::string path = script::writeOutput(ctx, a.word(1), [&](std::FILE* file) {
    std::string error;
    if (!host::writeObj(file, mesh, error) && !error.empty()) throw Error(error);
  });
  std::printf("saved %s (%s, %s, %s) to %s\n", nameOf(op).c_str(), plural(op->GetPointCount(), "point").c_str(),
              plural(op->GetPolygonCount(), "polygon").c_str(),
              uvw ? ("UVs from tag " + nameOf(uvw)).c_str() : "no UVs", path.c_str());
}

// ---- Active object, selections ------------------------------------------------------------------

void activate(Context& ctx, const Args& a) {
  // Object and tag are both looked up before anything is set, so a wrong tag name leaves the
  // previous active object in place.
  a.expectAtMost(2);
  BaseObject* op = script::findObject(ctx, a.word(0));
  BaseTag* tag = a.size() > 1 ? script::findTag(ctx, op, a.word(1)) : nullptr;
  ctx.doc->SetActiveObject(op);
  // Set even when tag is null, so no tag of the previously active object stays active.
  ctx.doc->SetActiveTag(tag);
  std::printf("active: %s%s\n", nameOf(op).c_str(), tag ? (", tag " + nameOf(tag)).c_str() : "");
}

void deactivate(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  ctx.doc->SetActiveObject(nullptr);
  ctx.doc->SetActiveTag(nullptr);
  std::printf("active: nothing\n");
}

// Serves both select and hide; hidden picks which of the object's two sets for the element kind is
// replaced. The word list is read and checked against the element count first, so a bad index
// leaves the old set untouched.
void setElements(Context& ctx, const Args& a, bool hidden) {
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  Elements kind = elementKind(a.word(1));
  std::vector<LONG> list = script::indexList(a, 2, elementCount(op, kind), elementName(kind));
  BaseSelect* s = elementSet(op, kind, hidden);
  host::asAction([&] {
    // Has to precede DeselectAll, because the undo entry must hold the set as it was.
    ctx.doc->AddUndo(UNDOTYPE_CHANGE_SELECTION, op);
    // Clearing first is what makes this a replacement: with 1 and 2 selected, a list of 2 and 5
    // leaves 2 and 5, not 1, 2 and 5.
    s->DeselectAll();
    for (LONG i : list) s->Select(i);
  });
  op->Message(MSG_UPDATE);
  std::printf("%s %s of %s: %s\n", hidden ? "hidden" : "selected", plural(long(list.size()), elementName(kind)).c_str(),
              nameOf(op).c_str(), indexText(list).c_str());
}

// ---- Modelling -------------------------------------------------------------------------------------

void movePoints(Context& ctx, PointObject* op, const std::vector<LONG>& list, const Vector& to, bool absolute) {
  // Absolute puts every listed point at the same place, relative adds to to each. The indices are
  // used unchecked, so callers must have tested them against the point count. In a relative move
  // an index listed twice would be moved twice.
  host::asAction([&] {
    // Records just the listed points rather than the whole object, and must run before the first
    // write so that it sees the old positions.
    host::addPointUndo(ctx.doc, op, list);
    Vector* p = op->GetPointW();
    for (LONG i : list) p[i] = absolute ? to : p[i] + to;
  });
  op->Message(MSG_UPDATE);
}

// Words 1 to 3 are the offset and everything from word 4 on is the index list. There is no upper
// bound on the words, since a list may have any length.
void moveAction(Context& ctx, const Args& a) {
  PointObject* op = findPointObject(ctx, a.word(0));
  Vector d = a.vector(1);
  std::vector<LONG> list;
  if (a.size() > 4) {
    list = script::indexList(a, 4, op->GetPointCount(), "point");
  } else {
    // Without a list the move takes the object's selected points, which makes the result depend on
    // earlier select, command and undo actions.
    list = members(op->GetPointS());
    // A selection can name points the object does not have, and movePoints would write past the
    // array with them. On an object of 8 points, a selection of 6-9 is cut to 6 and 7.
    list.erase(std::remove_if(list.begin(), list.end(), [&](LONG i) { return i >= op->GetPointCount(); }), list.end());
    // An empty selection is an error, so that a script does not go on as if something had been
    // moved.
    if (list.empty()) throw Error("no points of " + nameOf(op) + " are selected; select some or list them");
  }
  movePoints(ctx, op, list, d, false);
  std::printf("moved %s of %s by %s: %s\n", plural(long(list.size()), "point").c_str(), nameOf(op).c_str(),
              vec(d).c_str(), indexText(list).c_str());
}

void setPoint(Context& ctx, const Args& a) {
  a.expectAtMost(5);
  PointObject* op = findPointObject(ctx, a.word(0));
  // The index is checked against the point count here, as movePoints does not check it.
  const LONG index = script::singleIndex(a, 1, op->GetPointCount(), "point");
  Vector p = a.vector(2);
  // Shares the path of move, so it gets the same per-point undo entry; the final argument turns
  // the offset into a position.
  movePoints(ctx, op, {index}, p, true);
  std::printf("point %s of %s at %s\n", a.word(1).c_str(), nameOf(op).c_str(), vec(p).c_str());
}

// UVW tags that follow the polygon count (the host resizes them with the polygons).
std::vector<UVWTag*> uvwTags(BaseObject* op) {
  std::vector<UVWTag*> out;
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
    if (t->IsInstanceOf(Tuvw)) out.push_back(static_cast<UVWTag*>(t));
  return out;
}

void addPoint(Context& ctx, const Args& a) {
  a.expectAtMost(4);
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  Vector p = a.vector(1);
  // The old count is also the index of the new point: on an object of 8 points the new one is
  // number 8.
  const LONG n = op->GetPointCount();
  host::asAction([&] {
    // The number of points changes, so the whole object is recorded, not single points as in
    // movePoints.
    ctx.doc->AddUndo(UNDOTYPE_CHANGE, op);
    // ResizeObject takes both counts, so the polygon count is passed back unchanged.
    if (!op->ResizeObject(n + 1, op->GetPolygonCount())) throw Error("out of memory");
    // The write address is fetched after the resize, since resizing can move the array.
    op->GetPointW()[n] = p;
  });
  op->Message(MSG_UPDATE);
  std::printf("added point %d to %s at %s\n", int(n), nameOf(op).c_str(), vec(p).c_str());
}

// Checks every corner before the document is changed. The object and the UVW tags in step with it
// then grow together inside one action.
void addPolygon(Context& ctx, const Args& a) {
  a.expectAtMost(5);
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  if (a.size() < 4) throw Error("a polygon needs 3 or 4 point indices");
  std::vector<LONG> corners;
  for (size_t i = 1; i < a.size(); ++i) {
    // Range and sign are tested on the long before it is narrowed to LONG. On an object of 8
    // points, -1 and 8 are both refused with the range 0-7 in the message.
    long v = a.integer(i);
    if (v < 0 || v >= op->GetPointCount())
      throw Error("point index " + std::to_string(v) + " out of range" +
                  (op->GetPointCount() ? " 0-" + std::to_string(op->GetPointCount() - 1) : std::string(" (there are none)")));
    // Corners must differ. A quad with its last two corners equal would be taken for a triangle,
    // and any other repeat would give a degenerate polygon.
    if (std::find(corners.begin(), corners.end(), LONG(v)) != corners.end())
      throw Error("point " + std::to_string(v) + " is used twice");
    corners.push_back(LONG(v));
  }
  // The polygon count before the change. It is the index of the new polygon and also the test for
  // which UVW tags are in step.
  const LONG n = op->GetPolygonCount();
  std::vector<UVWTag*> tags = uvwTags(op);
  host::asAction([&] {
    ctx.doc->AddUndo(UNDOTYPE_CHANGE, op);
    // Just tags with exactly n entries are recorded and grown. With 6 polygons, a tag of 6 entries
    // goes to 7 while one of 4 is left alone, as a single extra entry would not bring it into
    // step.
    for (UVWTag* t : tags)
      if (t->GetDataCount() == n) ctx.doc->AddUndo(UNDOTYPE_CHANGE, t);
    // The tags' counts are tested again after this call, so a tag that already has n + 1 entries
    // by then is not grown a second time.
    if (!op->ResizeObject(op->GetPointCount(), n + 1)) throw Error("out of memory");
    // The form with three corners makes a triangle, with d equal to c.
    op->GetPolygonW()[n] = corners.size() == 3 ? CPolygon(corners[0], corners[1], corners[2])
                                               : CPolygon(corners[0], corners[1], corners[2], corners[3]);
    // New entries are zero, as the host leaves them.
    for (UVWTag* t : tags)
      if (t->GetDataCount() == n && !t->Resize(n + 1)) throw Error("out of memory");
  });
  op->Message(MSG_UPDATE);
  std::printf("added polygon %d to %s\n", int(n), nameOf(op).c_str());
}

// Keeps the members of s that map to an index >= 0, renumbered.
void remap(BaseSelect* s, const std::vector<LONG>& map) {
  // The old members are copied out before the set is cleared, because it is rewritten in place and
  // old and new numbers would otherwise mix. With the map 0, -1, 1 and members 1 and 2, member 1
  // is gone and 2 becomes 1. Members beyond the end of the map are dropped too.
  std::vector<LONG> old = members(s);
  s->DeselectAll();
  for (LONG i : old)
    if (i < LONG(map.size()) && map[size_t(i)] >= 0) s->Select(map[size_t(i)]);
}

// Deletes the marked polygons and points as the host does: a polygon using a deleted point goes
// too, and every selection, hidden state, UVW tag and selection tag of the object follows.
void deleteElements(Context& ctx, PolygonObject* op, std::vector<char> dropPoly, const std::vector<char>& dropPoint) {
  // dropPoly must have one mark per polygon and dropPoint one per point. dropPoly is taken by
  // value because the loop below adds marks to it; the caller's copy stays as it was.
  const LONG np = op->GetPointCount(), nq = op->GetPolygonCount();
  // Copies of both arrays are needed because ResizeObject cuts off the end, where surviving
  // elements may still sit. If point 0 of 8 is deleted, old point 7 has to move to slot 6, but
  // after the resize slot 7 no longer exists.
  const std::vector<CPolygon> polys(op->GetPolygonR(), op->GetPolygonR() + nq);
  const std::vector<Vector> points(op->GetPointR(), op->GetPointR() + np);
  // Adds the polygons that lose a corner, and also those with a corner outside the point array.
  // After this loop the corners of each polygon still kept are valid points that stay, which the
  // renumbering below relies on.
  for (LONG q = 0; q < nq; ++q) {
    const CPolygon& p = polys[size_t(q)];
    for (LONG c : {p.a, p.b, p.c, p.d})
      if (c < 0 || c >= np || dropPoint[size_t(c)]) dropPoly[size_t(q)] = 1;
  }
  // Maps from old to new index, with -1 for deleted. If polygon 1 of 3 goes, polyMap is 0, -1, 1
  // and edges 8-11 become 4-7, while 4-7 map to -1.
  std::vector<LONG> polyMap(size_t(nq), -1), pointMap(size_t(np), -1), edgeMap(size_t(4 * nq), -1);
  LONG keptPolys = 0, keptPoints = 0;
  for (LONG q = 0; q < nq; ++q)
    if (!dropPoly[size_t(q)]) {
      // Must run before keptPolys is counted up on the next line, as both use the polygon's new
      // number.
      for (int s = 0; s < 4; ++s) edgeMap[size_t(4 * q + s)] = 4 * keptPolys + s;
      polyMap[size_t(q)] = keptPolys++;
    }
  // Just the marked points go. A point that lost its last polygon here but was not marked is kept.
  for (LONG i = 0; i < np; ++i)
    if (!dropPoint[size_t(i)]) pointMap[size_t(i)] = keptPoints++;

  host::asAction([&] {
    BaseDocument* doc = ctx.doc;
    doc->AddUndo(UNDOTYPE_CHANGE, op);
    // The tags recorded here have to be the same kinds the loop below rewrites; a kind handled
    // there but missing here would not come back on undo. All entries are made before the first
    // change.
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      if (t->IsInstanceOf(Tuvw) || t->IsInstanceOf(Tpolygonselection) || t->IsInstanceOf(Tpointselection))
        doc->AddUndo(UNDOTYPE_CHANGE, t);
    // Shrinks the object first; the arrays are then filled from the copies, so what the resize
    // leaves in them does not matter.
    if (!op->ResizeObject(keptPoints, keptPolys)) throw Error("out of memory");
    Vector* pts = op->GetPointW();
    for (LONG i = 0; i < np; ++i)
      if (pointMap[size_t(i)] >= 0) pts[pointMap[size_t(i)]] = points[size_t(i)];
    CPolygon* out = op->GetPolygonW();
    for (LONG q = 0; q < nq; ++q) {
      if (polyMap[size_t(q)] < 0) continue;
      const CPolygon& p = polys[size_t(q)];
      // Corners are translated without a test because kept polygons use kept points alone. For a
      // triangle c and d map to the same new index, so it remains a triangle.
      out[polyMap[size_t(q)]] = CPolygon(pointMap[size_t(p.a)], pointMap[size_t(p.b)], pointMap[size_t(p.c)],
                                         pointMap[size_t(p.d)]);
    }
    // Each set needs the map of its own element kind: pointMap for points, polyMap for polygons
    // and edgeMap for edges. A new kind of set on the object would need its own line here.
    remap(op->GetPointS(), pointMap);
    remap(op->GetPointH(), pointMap);
    remap(op->GetPolygonS(), polyMap);
    remap(op->GetPolygonH(), polyMap);
    remap(op->GetEdgeS(), edgeMap);
    remap(op->GetEdgeH(), edgeMap);
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
      if (t->IsInstanceOf(Tuvw)) {
        // Entries past the polygon count (a tag that was longer) stay behind the kept ones.
        UVWTag* tag = static_cast<UVWTag*>(t);
        const LONG n = tag->GetDataCount();
        std::vector<UVWStruct> kept;
        // The survivors are collected before the tag is resized, as shrinking it would cut entries
        // off the end. For a tag of 8 entries over 6 polygons with polygon 2 deleted, entries 0,
        // 1, 3, 4, 5, 6, 7 remain. A tag shorter than the polygon list is handled as well, since
        // the loop stops at its own count.
        for (LONG i = 0; i < n; ++i)
          if (i >= nq || polyMap[size_t(i)] >= 0) kept.push_back(uvwEntries(tag)[i]);
        if (!tag->Resize(LONG(kept.size()))) throw Error("out of memory");
        // Calls uvwEntries anew, because the address from before the resize may no longer be
        // valid.
        std::copy(kept.begin(), kept.end(), uvwEntries(tag));
      } else if (t->IsInstanceOf(Tpolygonselection)) {
        remap(static_cast<SelectionTag*>(t)->GetBaseSelect(), polyMap);
      } else if (t->IsInstanceOf(Tpointselection)) {
        remap(static_cast<SelectionTag*>(t)->GetBaseSelect(), pointMap);
      }
    }
  });
  op->Message(MSG_UPDATE);
  // The numbers count what really went, including polygons removed because of a deleted point, so
  // they can exceed the number of listed indices.
  std::printf("deleted %s and %s of %s: %s, %s left\n", plural(nq - keptPolys, "polygon").c_str(),
              plural(np - keptPoints, "point").c_str(), nameOf(op).c_str(), plural(keptPoints, "point").c_str(),
              plural(keptPolys, "polygon").c_str());
}

// Marks just the points and passes an all-zero polygon list; deleteElements finds the polygons
// that use them.
void deletePoints(Context& ctx, const Args& a) {
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  std::vector<char> dropPoint(size_t(op->GetPointCount()), 0);
  for (LONG i : script::indexList(a, 1, op->GetPointCount(), "point")) dropPoint[size_t(i)] = 1;
  deleteElements(ctx, op, std::vector<char>(size_t(op->GetPolygonCount()), 0), dropPoint);
}

// Works out which points go along with the polygons, then leaves the actual change to
// deleteElements.
void deletePolygons(Context& ctx, const Args& a) {
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  const LONG nq = op->GetPolygonCount();
  std::vector<char> dropPoly(size_t(nq), 0);
  for (LONG i : script::indexList(a, 1, nq, "polygon")) dropPoly[size_t(i)] = 1;
  // Points that only deleted polygons used go with them; points no polygon used stay.
  std::vector<char> usedByDropped(size_t(op->GetPointCount()), 0), usedByKept(size_t(op->GetPointCount()), 0);
  // Notes for every point whether a deleted or a kept polygon uses it. Corners outside the point
  // array are skipped, as they would index outside the two lists.
  for (LONG q = 0; q < nq; ++q) {
    const CPolygon& p = op->GetPolygonR()[q];
    for (LONG c : {p.a, p.b, p.c, p.d})
      if (c >= 0 && c < op->GetPointCount()) (dropPoly[size_t(q)] ? usedByDropped : usedByKept)[size_t(c)] = 1;
  }
  std::vector<char> dropPoint(usedByDropped.size(), 0);
  // A point goes when a deleted polygon used it and no kept one does. With triangles 0 1 2 and 1 2
  // 3, deleting the second takes point 3; points 1 and 2 are still in use, and a loose point 4
  // stays because no deleted polygon used it.
  for (size_t i = 0; i < dropPoint.size(); ++i) dropPoint[i] = usedByDropped[i] && !usedByKept[i];
  deleteElements(ctx, op, dropPoly, dropPoint);
}

// ---- Commands, evaluation ----------------------------------------------------------------------

std::string bareName(std::string s) {
  while (!s.empty() && s.back() == '.') s.pop_back();
  // The cast is needed because tolower is undefined for negative values, which a plain char can
  // have for bytes above 127.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Matches by ID or by name, ignoring case and trailing dots, so "make cube" finds "Make Cube...".
// The search covers plug-ins of every kind, so that naming one that is not a command gets its own
// message. The result refers to the host's registered entry, not to a copy.
const host::RegisteredPlugin& findCommand(const std::string& wanted) {
  const host::RegisteredPlugin* found = nullptr;
  char* end = nullptr;
  // The word counts as an ID when strtol consumed all of it: "12" does, "12ab" does not. An empty
  // word also leaves end at the terminator, hence the separate test for it below.
  long id = std::strtol(wanted.c_str(), &end, 10);
  std::vector<std::string> names;
  for (const host::RegisteredPlugin& p : host::registeredPlugins()) {
    // The loop goes on after a match, so if several entries fit, the last registered one is taken.
    if ((!wanted.empty() && *end == '\0' && p.id == id) || bareName(p.name) == bareName(wanted)) found = &p;
    if (p.kind == host::PluginKind::Command) names.push_back(quoted(p.name) + " (" + std::to_string(p.id) + ")");
  }
  if (!found) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    throw Error("no command " + quoted(wanted) + " (commands: " + (list.empty() ? "none" : list) + ")");
  }
  if (found->kind != host::PluginKind::Command)
    throw Error(quoted(found->name) + " (" + std::to_string(found->id) + ") is a " + host::kindName(found->kind) +
                ", not a command");
  return *found;
}

// Takes a snapshot of the object serials and the undo count, runs the command, and reports the
// difference.
void command(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  const host::RegisteredPlugin& p = findCommand(a.word(0));
  // Serials rather than pointers, because a command may free an object and a new one may get the
  // same address.
  std::set<uint64_t> before;
  for (BaseObject* op : script::documentObjects(ctx)) before.insert(op->GetSerial());
  const uint64_t steps = host::undoStepsMade(ctx.doc);

  host::CommandResult r = host::runCommand(p.id, ctx.doc);
  // Kept for expectCommand, also when the command was disabled. ranCommand tells it apart from the
  // initial state, in which no result exists.
  ctx.lastCommand = r;
  ctx.ranCommand = true;

  std::string report = "command " + quoted(p.name) + " (" + std::to_string(p.id) + "): ";
  if (!r.enabled) {
    report += "disabled, not executed";
  } else {
    report += std::string("executed, returned ") + (r.result ? "true" : "false");
    for (BaseObject* op : script::documentObjects(ctx))
      if (!before.count(op->GetSerial())) report += "; created " + nameOf(op);
    const uint64_t now = host::undoStepsMade(ctx.doc);
    // Both counts are unsigned, so the comparison must come before the subtraction.
    if (now > steps) report += "; " + plural(long(now - steps), "undo step");
    if (BaseObject* active = ctx.doc->GetActiveObject()) report += "; active " + nameOf(active);
  }
  std::printf("%s\n", report.c_str());
}

void evaluate(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  host::evaluate(ctx.doc);
  std::printf("evaluated the document\n");
}

// ---- Attribute panel ----------------------------------------------------------------------------

// A parameter of a node: from its plug-in's description, or for built-in nodes from what its
// settings container holds.
struct Parameter {
  LONG id = 0;
  std::string symbol;  // "" when the node has no description
  std::string kind;    // BOOL, LONG, REAL, VECTOR, COLOR, STRING, LINK, BUTTON, ...
  // Borrowed from the loaded description, not owned. When null, parseValue skips limits, cycle
  // values and accepted link types, and valueText shows no cycle symbol.
  const host::DescParam* desc = nullptr;
  // For ID 1001 this gives "SYMBOL (1001)", or just "(1001)" when there is no symbol.
  std::string label() const { return (symbol.empty() ? "" : symbol + " ") + "(" + std::to_string(id) + ")"; }
};

// Gives null for a type no plug-in registered, for a plug-in that names no description, and when
// no resources are loaded. Callers then fall back on the tag's settings container.
const host::Description* descriptionOf(const Context& ctx, const BaseList2D* node) {
  const host::RegisteredPlugin* p = host::findPlugin(node->GetType());
  if (!p || p->description.empty() || !ctx.resources) return nullptr;
  return ctx.resources->findDescription(p->description);
}

// The empty text marks a data type the panel actions can't handle; findParameter then reports the
// parameter as missing. BOOL is not among the results, so a flag in a node without a description
// is read and set as a LONG.
std::string kindOfData(const GeData& d) {
  switch (d.GetType()) {
    case DA_LONG: return "LONG";
    case DA_REAL: return "REAL";
    case DA_VECTOR: return "VECTOR";
    case DA_STRING: return "STRING";
    case DA_ALIASLINK: return "LINK";
    default: return "";
  }
}

// With a description, the parameter must appear in it and may be named by symbol or ID, even if
// the tag holds no value for it yet. Without one, just an ID already present in the container is
// accepted, because the stored value is the sole source of the kind.
Parameter findParameter(const Context& ctx, BaseTag* tag, const std::string& wanted) {
  Parameter p;
  const host::Description* desc = descriptionOf(ctx, tag);
  char* end = nullptr;
  long id = std::strtol(wanted.c_str(), &end, 10);
  // A word that is a number throughout is taken as an ID and is not compared with symbols.
  bool numeric = !wanted.empty() && *end == '\0';
  if (desc) {
    std::vector<std::string> symbols;
    for (const host::DescParam& d : desc->params) {
      // Entries with a negative ID can't be addressed; printParameters leaves them out as well.
      if (d.id < 0) continue;
      if ((numeric && d.id == id) || (!numeric && d.symbol == wanted)) {
        p.id = d.id;
        p.symbol = d.symbol;
        p.kind = d.kind;
        p.desc = &d;
        // Groups and separators are matched first and then refused by name, which tells the user
        // more than reporting them as missing.
        if (p.kind == "GROUP" || p.kind == "SEPARATOR")
          throw Error(p.label() + " is a " + p.kind + " of " + desc->name + ", not a parameter");
        return p;
      }
      // Collects candidates for the suggestion below. The list is complete by the time it is used,
      // as that point is reached when no entry matched.
      if (!d.symbol.empty()) symbols.push_back(d.symbol);
    }
    // Suggestions make sense for misspelt symbols, not for numbers, so an unknown ID gets none.
    std::string near = numeric ? "" : script::closest(wanted, symbols);
    throw Error("tag " + nameOf(tag) + " has no parameter " + quoted(wanted) + " in its description " + desc->name +
                (near.empty() ? "" : "; closest: " + near));
  }
  const GeData* d = numeric ? tag->GetDataInstance()->GetDataPointer(LONG(id)) : nullptr;
  if (!d || kindOfData(*d).empty())
    throw Error("tag " + nameOf(tag) + " has no parameter " + quoted(wanted) +
                (numeric ? "" : " (it has no description: name its parameters by ID)"));
  p.id = LONG(id);
  p.kind = kindOfData(*d);
  return p;
}

// Reads the first value of a property such as MIN or MAX. False means there is no such limit: no
// description, no property, no value, or text after the number. out counts just when the result is
// true, since it may have been written before the final test.
bool realProp(const host::DescParam* d, const char* key, double& out) {
  if (!d) return false;
  auto it = d->props.find(key);
  if (it == d->props.end() || it->second.empty()) return false;
  char* end = nullptr;
  out = std::strtod(it->second[0].c_str(), &end);
  return *end == '\0';
}

// The node a link value names: OBJECT, OBJECT TAG, or "none".
BaseList2D* linkTarget(Context& ctx, const Args& a, size_t first) {
  // "none" means no link when it is the sole value word. Followed by another word it is looked up
  // as an object of that name.
  if (a.word(first) == "none" && a.size() == first + 1) return nullptr;
  BaseObject* op = script::findObject(ctx, a.word(first));
  // The cast gives both branches a common type, as a tag pointer and an object pointer don't
  // convert to each other.
  return a.size() > first + 1 ? static_cast<BaseList2D*>(script::findTag(ctx, op, a.word(first + 1))) : op;
}

// A tag is described together with its object, since tag names alone are often not unique; a tag
// that sits on no object gets the short form.
std::string describeNode(const BaseList2D* node) {
  if (!node) return "none";
  if (const BaseTag* t = dynamic_cast<const BaseTag*>(node))
    return "tag " + nameOf(t) + (t->GetObject() ? " of " + nameOf(t->GetObject()) : "");
  return nameOf(node);
}

// The value of words from `first` on, typed by the parameter's kind and checked against its
// description (cycle values, limits, accepted link types).
GeData parseValue(Context& ctx, const Parameter& p, const Args& a, size_t first) {
  const std::string what = p.label();
  // Demands exactly n value words. For set, where first is 3, a VECTOR needs words 3, 4 and 5:
  // fewer give the message here and more are refused by expectAtMost.
  auto words = [&](size_t n) {
    if (a.size() < first + n) throw Error(what + " is a " + p.kind + " and needs " + plural(long(n), "value"));
    a.expectAtMost(first + n);
  };
  if (p.kind == "BOOL") {
    words(1);
    return GeData(Bool(a.flag(first)));
  }
  if (p.kind == "LONG") {
    words(1);
    const std::string& w = a.word(first);
    // A parameter with cycle entries accepts a symbol, a label or the number itself, but just
    // those listed. MIN and MAX are not consulted in this case.
    if (p.desc && !p.desc->cycle.empty()) {
      for (const host::DescCycleEntry& c : p.desc->cycle)
        if (w == c.symbol || w == c.label || w == std::to_string(c.value)) return GeData(LONG(c.value));
      std::string values;
      for (const host::DescCycleEntry& c : p.desc->cycle)
        values += (values.empty() ? "" : ", ") + std::to_string(c.value) + (c.symbol.empty() ? "" : " " + c.symbol);
      throw Error("'" + w + "' is not a value of " + what + " (" + values + ")");
    }
    long v = a.integer(first);
    double lo, hi;
    // Each limit is optional and inclusive: with MIN 0, the value 0 passes and -1 is refused. lo
    // and hi are read after realProp returned true, so they are not used unset.
    if (realProp(p.desc, "MIN", lo) && v < lo) throw Error(what + " can't go below " + num(lo));
    if (realProp(p.desc, "MAX", hi) && v > hi) throw Error(what + " can't go above " + num(hi));
    return GeData(LONG(v));
  }
  if (p.kind == "REAL") {
    words(1);
    double v = a.number(first), lo, hi;
    if (realProp(p.desc, "MIN", lo) && v < lo) throw Error(what + " can't go below " + num(lo));
    if (realProp(p.desc, "MAX", hi) && v > hi) throw Error(what + " can't go above " + num(hi));
    return GeData(Real(v));
  }
  if (p.kind == "VECTOR" || p.kind == "COLOR") {
    words(3);
    return GeData(a.vector(first));
  }
  if (p.kind == "STRING") {
    words(1);
    return GeData(String(a.word(first)));
  }
  // One or two words are allowed here, so the exact count that words demands does not fit.
  if (p.kind == "LINK") {
    if (a.size() <= first) throw Error(what + " is a LINK and needs OBJECT, OBJECT TAG or none");
    a.expectAtMost(first + 2);
    BaseList2D* node = linkTarget(ctx, a, first);
    // Clearing a link passes without a test, and an empty accept list lets any node through.
    // Otherwise it is enough that the node is an instance of one of the listed types.
    if (node && p.desc && !p.desc->accept.empty() &&
        std::none_of(p.desc->accept.begin(), p.desc->accept.end(), [&](int t) { return node->IsInstanceOf(t); }))
      throw Error(what + " does not accept " + describeNode(node));
    // A link holds the node's serial number, with 0 for none; valueText relies on that 0 to tell a
    // cleared link from one whose node is gone.
    return GeData(BaseLinkRef{node ? node->GetSerial() : 0});
  }
  // Reached by kinds that hold no value to set, such as a button, which gets a hint to press it.
  throw Error(what + " is a " + p.kind + "; " + (p.kind == "BUTTON" ? "press it" : "it holds no value"));
}

// d may be null for a described parameter the tag has no value for. Buttons are handled before
// that test, so they show as buttons and not as unset.
std::string valueText(const Context& ctx, const Parameter& p, const GeData* d) {
  if (p.kind == "BUTTON") return "(button)";
  if (!d) return "(not set)";
  if (p.kind == "BOOL") return d->GetBool() ? "true" : "false";
  if (p.kind == "LONG") {
    std::string s = std::to_string(d->GetLong());
    // Adds the symbol to the number, giving text such as "2 SYMBOL", so a script's author sees
    // both spellings that set accepts.
    if (p.desc)
      for (const host::DescCycleEntry& c : p.desc->cycle)
        if (c.value == d->GetLong() && !c.symbol.empty()) s += " " + c.symbol;
    return s;
  }
  if (p.kind == "REAL") return num(d->GetReal());
  if (p.kind == "VECTOR" || p.kind == "COLOR") return vec(d->GetVector());
  if (p.kind == "STRING") return "\"" + d->GetString().str() + "\"";
  if (p.kind == "LINK") {
    BaseLinkRef ref = d->GetLinkRef();
    // The value is put into a temporary container because the lookup of a link goes through
    // GetLink and the document. Three results are possible: "none" for serial 0, the node's
    // description, or "(gone)" when the serial no longer leads to a node.
    BaseContainer bc;
    bc.SetData(p.id, *d);
    BaseList2D* node = bc.GetLink(p.id, ctx.doc);
    return ref.node == 0 ? "none" : (node ? describeNode(node) : "(gone)");
  }
  return "?";
}

void press(Context& ctx, const Args& a) {
  a.expectAtMost(3);
  BaseObject* op = script::findObject(ctx, a.word(0));
  BaseTag* tag = script::findTag(ctx, op, a.word(1));
  Parameter p = findParameter(ctx, tag, a.word(2));
  // The kind is tested before the enabled state, so a wrong parameter is named as such even when
  // it is also disabled. No undo entry is added here, unlike in setAction.
  if (p.kind != "BUTTON") throw Error(p.label() + " is a " + p.kind + ", not a button; use set");
  if (!host::isParameterEnabled(tag, p.id)) throw Error(p.label() + " is disabled");
  host::pressButton(tag, p.id);
  std::printf("pressed %s of tag %s on %s\n", p.label().c_str(), nameOf(tag).c_str(), nameOf(op).c_str());
}

void setAction(Context& ctx, const Args& a) {
  BaseObject* op = script::findObject(ctx, a.word(0));
  BaseTag* tag = script::findTag(ctx, op, a.word(1));
  Parameter p = findParameter(ctx, tag, a.word(2));
  // The value is parsed and checked in full, and the enabled state tested, before the action
  // begins, so a refused value leaves neither a change nor an undo entry.
  GeData value = parseValue(ctx, p, a, 3);
  if (!host::isParameterEnabled(tag, p.id)) throw Error(p.label() + " is disabled");
  host::asAction([&] {
    // Must come before SetData so that the entry holds the tag's old settings.
    ctx.doc->AddUndo(UNDOTYPE_CHANGE, tag);
    tag->GetDataInstance()->SetData(p.id, value);
  });
  std::printf("set %s of tag %s on %s to %s\n", p.label().c_str(), nameOf(tag).c_str(), nameOf(op).c_str(),
              valueText(ctx, p, &value).c_str());
}

// ---- Undo ------------------------------------------------------------------------------------------

const char* undoTypeName(LONG type) {
  switch (type) {
    case UNDOTYPE_CHANGE: return "change";
    case UNDOTYPE_CHANGE_SELECTION: return "selection";
    case UNDOTYPE_NEW: return "new";
    default: return "?";
  }
}

// Joins the entries of one step, for example "new 'Cube', change 'UVW'".
std::string stepText(const host::UndoStepRecord& s) {
  std::string out;
  for (const host::UndoEntryRecord& e : s.entries)
    out += (out.empty() ? "" : ", ") + std::string(undoTypeName(e.type)) + " " + quoted(e.name);
  return out;
}

void undo(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  long n = a.size() ? a.integer(0) : 1;
  if (n < 1) throw Error("undo takes a positive number of steps");
  // Steps are undone and reported one by one. Asking for 5 with 3 in the log undoes and prints 3,
  // then throws; those 3 stay undone.
  for (long k = 0; k < n; ++k) {
    host::UndoStepRecord last;
    // The record is fetched before DoUndo, because the step is no longer the last one in the log
    // afterwards.
    if (!host::lastUndoStep(ctx.doc, last) || !ctx.doc->DoUndo()) throw Error("nothing to undo");
    std::printf("undid: %s\n", stepText(last).c_str());
  }
}

void undoLimits(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  const long steps = a.integer(0);
  const long long bytes = a.integer64(1);  // a budget beyond 2 GiB on every system
  if (steps < 1) throw Error("the undo log needs room for at least 1 step");
  // The sign test must precede the conversion to unsigned, which would turn -1 into a huge budget.
  // The clamp below matters where size_t has 32 bits: 5368709120 bytes becomes 4294967295 there
  // instead of wrapping round to 1073741824.
  if (bytes < 0) throw Error("the undo memory budget can't be negative");
  // More than the address space holds is the same as all of it.
  const size_t budget = size_t(std::min<unsigned long long>(static_cast<unsigned long long>(bytes), SIZE_MAX));
  host::setUndoLimits(ctx.doc, host::UndoLimits{steps, budget});
  // The count is read after the limits are set, so it shows what is in the log under the new ones.
  std::printf("undo limits: %s, %lld bytes; %s in the log\n", plural(steps, "step").c_str(), bytes,
              plural(long(host::undoStepCount(ctx.doc)), "step").c_str());
}

// ---- Printing ------------------------------------------------------------------------------------

std::string objectSummary(const BaseObject* op) {
  // Tested through IsInstanceOf before the switch, which compares exact types; this also makes the
  // cast valid.
  if (op->IsInstanceOf(Opolygon)) {
    const PolygonObject* p = static_cast<const PolygonObject*>(op);
    return "polygon object, " + plural(p->GetPointCount(), "point") + ", " + plural(p->GetPolygonCount(), "polygon");
  }
  switch (op->GetType()) {
    case Ospline: return "spline";
    case Onull: return "null";
    case Obend: return "bend deformer";
    case Otaper: return "taper deformer";
    default: return "object type " + std::to_string(op->GetType());
  }
}

// Starts with the same kind word that expectTags compares, then adds what matters for that kind of
// tag.
std::string tagSummary(BaseTag* t) {
  std::string s = script::tagKind(t);
  if (t->IsInstanceOf(Tuvw)) {
    s += ", " + plural(static_cast<UVWTag*>(t)->GetDataCount(), "entry");
  } else if (t->IsInstanceOf(Tpolygonselection) || t->IsInstanceOf(Tpointselection)) {
    s += ": " + indexText(members(static_cast<SelectionTag*>(t)->GetBaseSelect()));
  } else if (t->IsInstanceOf(Ttexture)) {
    const BaseContainer* bc = t->GetDataInstance();
    s += ", material " + quoted(bc->GetString(TEXTURETAG_MATERIAL).str());
    std::string r = bc->GetString(TEXTURETAG_RESTRICTION).str();
    // An empty restriction means the whole object, so it is not mentioned.
    if (!r.empty()) s += ", restricted to " + quoted(r);
  }
  return s;
}

void printTree(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  std::printf("document:\n");
  BaseObject* active = ctx.doc->GetActiveObject();
  BaseTag* activeTag = ctx.doc->GetActiveTag();
  // Siblings are handled by the loop and children by recursion, so the call depth follows the
  // depth of the tree, not the number of objects. It is a std::function because the lambda has to
  // call itself by name.
  std::function<void(BaseObject*, int)> walk = [&](BaseObject* op, int depth) {
    for (; op; op = op->GetNext()) {
      // Top-level objects are indented by 2, their children by 4, and tags by 2 more than their
      // object.
      std::string indent(size_t(2 * depth + 2), ' ');
      std::printf("%s%s  %s%s\n", indent.c_str(), op->GetName().c_str(), objectSummary(op).c_str(),
                  op == active ? "  [active]" : "");
      for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
        std::printf("%s  tag %s  %s%s\n", indent.c_str(), t->GetName().c_str(), tagSummary(t).c_str(),
                    t == activeTag ? "  [active]" : "");
      walk(op->GetDown(), depth + 1);
    }
  };
  if (!ctx.doc->GetFirstObject()) std::printf("  (no objects)\n");
  walk(ctx.doc->GetFirstObject(), 0);
}

void printConsole(Context&, const Args& a) {
  a.expectAtMost(0);
  const std::vector<std::string>& lines = host::consoleLines();
  std::printf("console (%s):\n", plural(long(lines.size()), "line").c_str());
  for (const std::string& l : lines) std::printf("  %s\n", l.c_str());
}

void printUndo(Context& ctx, const Args& a) {
  a.expectAtMost(0);
  std::vector<host::UndoStepRecord> steps = host::undoSteps(ctx.doc);
  std::printf("undo log (%s, oldest first", plural(long(steps.size()), "step").c_str());
  // Mentioned just when steps were dropped, so a log within its limits prints a plain header.
  if (const uint64_t dropped = host::undoStepsDropped(ctx.doc))
    std::printf("; %s dropped by the limits", plural(long(dropped), "older step").c_str());
  std::printf("):\n");
  // Numbers count from the oldest step still in the log, so a step's number shifts once older ones
  // are dropped.
  for (size_t i = 0; i < steps.size(); ++i) std::printf("  %zu. %s\n", i + 1, stepText(steps[i]).c_str());
}

void printPlugins(Context&, const Args& a) {
  a.expectAtMost(0);
  std::printf("registered plug-ins:\n");
  for (const host::RegisteredPlugin& p : host::registeredPlugins())
    std::printf("  %-7s %d  %-16s %s\n", host::kindName(p.kind), int(p.id), p.name.c_str(), p.help.c_str());
}

// Shared by the UV printing and the UV expectations; the order must match the a, b, c, d arrays
// they are used with.
const char* const kCornerNames[4] = {"a", "b", "c", "d"};

void printUVs(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  UVWTag* tag = chosenUVWTag(ctx, op, a.size() > 1 ? a.word(1) : "");
  if (!tag) throw Error(nameOf(op) + " has no UVW tag");
  const UVWStruct* e = uvwEntries(tag);
  std::printf("UVs of %s from tag %s (%s, %s):\n", nameOf(op).c_str(), nameOf(tag).c_str(),
              plural(tag->GetDataCount(), "entry").c_str(), plural(op->GetPolygonCount(), "polygon").c_str());
  // Runs over the tag's entries, not the polygons, so surplus entries of a longer tag are shown
  // too.
  for (LONG i = 0; i < tag->GetDataCount(); ++i) {
    // The index is tested against the polygon count first, as the tag may have more entries; those
    // are printed with all four corners.
    bool triangle = i < op->GetPolygonCount() && op->GetPolygonR()[i].IsTriangle();
    const Vector c[4] = {e[i].a, e[i].b, e[i].c, e[i].d};
    std::string line;
    // A triangle's fourth corner carries no information of its own, so three are printed.
    for (int k = 0; k < (triangle ? 3 : 4); ++k) line += std::string(" ") + kCornerNames[k] + " " + vec(c[k]);
    std::printf("  %d%s%s\n", int(i), triangle ? " (triangle)" : "", line.c_str());
  }
}

void printPoints(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  PointObject* op = findPointObject(ctx, a.word(0));
  std::printf("points of %s (%s):\n", nameOf(op).c_str(), plural(op->GetPointCount(), "point").c_str());
  for (LONG i = 0; i < op->GetPointCount(); ++i) std::printf("  %d %s\n", int(i), vec(op->GetPointR()[i]).c_str());
  // Plain point objects end here, as the cast below is valid for polygon objects alone.
  if (!op->IsInstanceOf(Opolygon)) return;
  PolygonObject* p = static_cast<PolygonObject*>(op);
  std::printf("polygons of %s (%s):\n", nameOf(op).c_str(), plural(p->GetPolygonCount(), "polygon").c_str());
  for (LONG i = 0; i < p->GetPolygonCount(); ++i) {
    const CPolygon& q = p->GetPolygonR()[i];
    if (q.IsTriangle()) std::printf("  %d (%d, %d, %d)\n", int(i), int(q.a), int(q.b), int(q.c));
    else std::printf("  %d (%d, %d, %d, %d)\n", int(i), int(q.a), int(q.b), int(q.c), int(q.d));
  }
}

// Lists from the same two sources findParameter uses. With a description each described parameter
// appears, unset ones as "(not set)"; without one, what the container holds.
void printParameters(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  BaseObject* op = script::findObject(ctx, a.word(0));
  BaseTag* tag = script::findTag(ctx, op, a.word(1));
  const BaseContainer* bc = tag->GetDataInstance();
  std::printf("parameters of tag %s on %s:\n", nameOf(tag).c_str(), nameOf(op).c_str());
  if (const host::Description* desc = descriptionOf(ctx, tag)) {
    for (const host::DescParam& d : desc->params) {
      if (d.id < 0 || d.kind == "GROUP" || d.kind == "SEPARATOR") continue;
      Parameter p{d.id, d.symbol, d.kind, &d};
      std::printf("  %s %s = %s%s\n", p.label().c_str(), d.kind.c_str(),
                  valueText(ctx, p, bc->GetDataPointer(d.id)).c_str(),
                  host::isParameterEnabled(tag, d.id) ? "" : "  [disabled]");
    }
    return;
  }
  // Goes by position and translates each position to its ID. A value of a type without a kind is
  // still listed, with "?" for its value, although findParameter would not accept its ID.
  for (LONG i = 0; i < bc->GetCount(); ++i) {
    const GeData* d = bc->GetDataPointer(bc->GetIndexId(i));
    Parameter p{bc->GetIndexId(i), "", kindOfData(*d), nullptr};
    std::printf("  %s %s = %s\n", p.label().c_str(), p.kind.c_str(), valueText(ctx, p, d).c_str());
  }
}

void echo(Context&, const Args& a) {
  std::string line;
  for (const std::string& w : a.words()) line += (line.empty() ? "" : " ") + w;
  std::printf("%s\n", line.c_str());
}

void help(Context&, const Args& a) {
  // Joins the words with single spaces, because action names themselves can have two words.
  std::string only;
  for (const std::string& w : a.words()) only += (only.empty() ? "" : " ") + w;
  bool any = false;
  for (const script::ActionInfo* info : script::allActions()) {
    // Accepts the exact name or a name that continues after a space: "print" lists "print tree"
    // and the rest, while "expect point" does not bring in "expect points".
    if (!only.empty() && info->name != only && info->name.rfind(only + " ", 0) != 0) continue;
    std::printf("%s\n    %s\n", info->usage.c_str(), info->help.c_str());
    any = true;
  }
  if (!any) throw Error("no action " + quoted(only));
}

// ---- Expectations ----------------------------------------------------------------------------------

using script::near;
using script::tolerance;

// node may be null for counts that belong to the document or the console; the message then names
// no owner.
void expectCount(const std::string& what, const BaseList2D* node, long got, long want) {
  if (got != want)
    throw Error("expected " + plural(want, what) + (node ? " on " + nameOf(node) : "") + ", found " + std::to_string(got));
}

void expectPoints(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  PointObject* op = findPointObject(ctx, a.word(0));
  expectCount("point", op, op->GetPointCount(), count(a, 1));
}

void expectPolygons(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  expectCount("polygon", op, op->GetPolygonCount(), count(a, 1));
}

// Each axis is compared on its own, so the tolerance is a limit per axis and not on the distance.
// The message rounds to six digits and can show equal numbers for a close miss, which is why it
// also gives the tolerance.
void expectVector(const std::string& what, const Vector& got, const Vector& want, double tol) {
  if (!near(got.x, want.x, tol) || !near(got.y, want.y, tol) || !near(got.z, want.z, tol))
    throw Error("expected " + what + " " + vec(want) + ", found " + vec(got) + " (tolerance " + num(tol) + ")");
}

void expectPoint(Context& ctx, const Args& a) {
  PointObject* op = findPointObject(ctx, a.word(0));
  const LONG index = script::singleIndex(a, 1, op->GetPointCount(), "point");
  expectVector("point " + a.word(1) + " of " + nameOf(op) + " at", op->GetPointR()[index], a.vector(2), tolerance(a, 5));
}

void expectUV(Context& ctx, const Args& a) {
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  UVWTag* tag = findUVWTag(ctx, op, a.word(1));
  // Checked against the tag's entry count, not the object's polygon count, since the entry is what
  // gets read.
  const LONG index = script::singleIndex(a, 2, tag->GetDataCount(), "UVW entry");
  const std::string& c = a.word(3);
  int corner = -1;
  // Letters and numbers mean the same: "c" and "2" both give corner 2. Anything else leaves -1 and
  // is refused below.
  for (int k = 0; k < 4; ++k)
    if (c == kCornerNames[k] || c == std::to_string(k)) corner = k;
  if (corner < 0) throw Error("'" + c + "' is not a corner (a, b, c, d or 0-3)");
  const UVWStruct& e = uvwEntries(tag)[index];
  const Vector got[4] = {e.a, e.b, e.c, e.d};
  expectVector("UV of polygon " + a.word(2) + " corner " + kCornerNames[corner] + " in tag " + nameOf(tag) + " of " +
                   nameOf(op) + ":",
               got[corner], a.vector(4), tolerance(a, 7));
}

void expectUVsWithin(Context& ctx, const Args& a) {
  a.expectAtMost(4);
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  UVWTag* tag = findUVWTag(ctx, op, a.word(1));
  const double lo = a.number(2), hi = a.number(3);
  // Limits the check to entries that belong to a polygon and polygons that have an entry, since
  // both arrays are read with the same index.
  const LONG n = std::min(tag->GetDataCount(), op->GetPolygonCount());
  for (LONG i = 0; i < n; ++i) {
    const UVWStruct& e = uvwEntries(tag)[i];
    const Vector c[4] = {e.a, e.b, e.c, e.d};
    // The fourth slot of a triangle is skipped, so a stray value there does not fail the check.
    // The range test is written as a negation so that nan, for which both comparisons are false,
    // fails it.
    for (int k = 0; k < (op->GetPolygonR()[i].IsTriangle() ? 3 : 4); ++k)
      for (int j = 0; j < 3; ++j)
        if (!(c[k][j] >= lo && c[k][j] <= hi))
          throw Error("UV of polygon " + std::to_string(i) + " corner " + kCornerNames[k] + " in tag " + nameOf(tag) +
                      " of " + nameOf(op) + " is " + vec(c[k]) + ", outside " + num(lo) + " to " + num(hi));
  }
}

void expectTags(Context& ctx, const Args& a) {
  BaseObject* op = script::findObject(ctx, a.word(0));
  // Everything after the object's name is the expected list. With no kinds given it is empty, and
  // the check then passes for an object without tags.
  std::vector<std::string> got, want(a.words().begin() + 1, a.words().end());
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) got.push_back(script::tagKind(t));
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& w : v) s += (s.empty() ? "" : " ") + w;
    return s.empty() ? std::string("none") : s;
  };
  // Order and repeats count: "a b" does not match "b a" or "a b b".
  if (got != want) throw Error("expected the tags " + join(want) + " on " + nameOf(op) + ", found " + join(got));
}

void expectObject(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  // The lookup is the whole test: its result is not used, so it relies on findObject throwing for
  // an unknown name.
  script::findObject(ctx, a.word(0));
}

void expectNoObject(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  // Walks the objects itself rather than using findObject, for which a missing name is the error
  // and here it is the wanted outcome.
  for (BaseObject* op : script::documentObjects(ctx))
    if (op->GetName().str() == a.word(0)) throw Error("expected no object named " + quoted(a.word(0)) + ", found one");
}

void expectObjects(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  expectCount("object", nullptr, long(script::documentObjects(ctx).size()), count(a, 0));
}

void expectActive(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  // A name that does not exist is reported by the lookup, apart from the case where another object
  // is active.
  BaseObject* want = script::findObject(ctx, a.word(0));
  BaseObject* got = ctx.doc->GetActiveObject();
  if (got != want) throw Error("expected " + nameOf(want) + " active, found " + (got ? nameOf(got) : "nothing"));
}

// The reading side of setElements, with the same word layout and index rules, so the words given
// to select or hide can be repeated here.
void expectElements(Context& ctx, const Args& a, bool hidden) {
  PolygonObject* op = script::findPolygonObject(ctx, a.word(0));
  Elements kind = elementKind(a.word(1));
  std::vector<LONG> want = script::indexList(a, 2, elementCount(op, kind), elementName(kind));
  std::vector<LONG> got = members(elementSet(op, kind, hidden));
  // The lists are compared in order, so indexList has to give its indices in the same ascending
  // form that members produces.
  if (got != want)
    throw Error(std::string("expected the ") + (hidden ? "hidden " : "selected ") + elementName(kind) + "s of " +
                nameOf(op) + " to be " + indexText(want) + ", found " + indexText(got));
}

void expectParameter(Context& ctx, const Args& a) {
  BaseObject* op = script::findObject(ctx, a.word(0));
  BaseTag* tag = script::findTag(ctx, op, a.word(1));
  Parameter p = findParameter(ctx, tag, a.word(2));
  // The expected value goes through the same parser as set, so cycle symbols work here too, and a
  // value outside the limits is refused as such, not reported as a mismatch.
  GeData want = parseValue(ctx, p, a, 3);
  const GeData* got = tag->GetDataInstance()->GetDataPointer(p.id);
  // A parameter without a stored value fails whatever is expected; the message then shows "(not
  // set)".
  bool same = got != nullptr;
  // Reals and vectors get a small margin, since a value may have been computed or stored at lower
  // precision. A BOOL, handled below, is compared by truth value, and the remaining kinds must be
  // equal.
  if (same && (p.kind == "REAL")) same = near(got->GetReal(), want.GetReal(), 1e-6);
  else if (same && (p.kind == "VECTOR" || p.kind == "COLOR")) {
    Vector g = got->GetVector(), w = want.GetVector();
    same = near(g.x, w.x, 1e-6) && near(g.y, w.y, 1e-6) && near(g.z, w.z, 1e-6);
  } else if (same && p.kind == "BOOL") same = got->GetBool() == want.GetBool();
  else if (same) same = *got == want;
  if (!same)
    throw Error("expected " + p.label() + " of tag " + nameOf(tag) + " to be " + valueText(ctx, p, &want) + ", found " +
                valueText(ctx, p, got));
}

void expectEnabled(Context& ctx, const Args& a) {
  a.expectAtMost(4);
  BaseObject* op = script::findObject(ctx, a.word(0));
  BaseTag* tag = script::findTag(ctx, op, a.word(1));
  Parameter p = findParameter(ctx, tag, a.word(2));
  // Both states can be expected, so a script can also check that a parameter is greyed out.
  bool want = a.flag(3), got = host::isParameterEnabled(tag, p.id);
  if (got != want)
    throw Error("expected " + p.label() + " of tag " + nameOf(tag) + " to be " + (want ? "enabled" : "disabled") +
                ", found it " + (got ? "enabled" : "disabled"));
}

void expectCommand(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  // Without this test the initial, never filled result would be compared as if a command had given
  // it.
  if (!ctx.ranCommand) throw Error("no command has run yet");
  const host::CommandResult& r = ctx.lastCommand;
  // Disabled comes first, because the result means nothing when the command was not executed.
  std::string got = !r.enabled ? "disabled" : (r.result ? "true" : "false");
  const std::string& want = a.word(0);
  // A misspelt expectation is reported as such and not as a wrong result of the command.
  if (want != "disabled" && want != "true" && want != "false")
    throw Error("'" + want + "' is not disabled, true or false");
  if (got != want) throw Error("expected the last command to give " + want + ", it gave " + got);
}

void expectConsole(Context&, const Args& a) {
  a.expectAtMost(1);
  const std::vector<std::string>& lines = host::consoleLines();
  // Must come before back(), which is undefined on an empty vector.
  if (lines.empty()) throw Error("expected the console's last line \"" + a.word(0) + "\", the console is empty");
  if (lines.back() != a.word(0))
    throw Error("expected the console's last line \"" + a.word(0) + "\", found \"" + lines.back() + "\"");
}

void expectConsoleLines(Context&, const Args& a) {
  a.expectAtMost(1);
  expectCount("console line", nullptr, long(host::consoleLines().size()), count(a, 0));
}

void expectUndoSteps(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  // Counts the steps now in the log, so steps undone or dropped by the limits are not included.
  expectCount("undo step", nullptr, long(host::undoStepCount(ctx.doc)), count(a, 0));
}

}  // namespace

// Meshes
TESSARY_SCRIPT_ACTION("load", "load FILE [NAME]",
                      "Imports an OBJ mesh as a polygon object at the end of the document (UVs into a UVW tag, groups "
                      "into polygon selection tags, materials into texture tags) and makes it the active object.",
                      load);
// The usage and help texts are what the help action prints, and the name is what it matches, so
// the three should change together with the function's word order.
TESSARY_SCRIPT_ACTION("save", "save OBJECT FILE [TAG]",
                      "Saves a polygon object as OBJ into the output folder, with the UVs of TAG (default: its first "
                      "UVW tag), its polygon selection tags as groups and its texture tags as materials.",
                      save);
// Active object, selections
TESSARY_SCRIPT_ACTION("activate", "activate OBJECT [TAG]",
                      "Makes the object the active object, and the tag the active tag (without TAG no tag is active).",
                      activate);
TESSARY_SCRIPT_ACTION("deactivate", "deactivate", "Makes no object and no tag active.", deactivate);
// select and hide share setElements; the small lambda fixes its hidden flag and gives the action
// the usual two parameters.
TESSARY_SCRIPT_ACTION("select", "select OBJECT points|edges|polygons INDEX...",
                      "Replaces the object's point, edge or polygon selection with the listed elements.",
                      [](Context& c, const Args& a) { setElements(c, a, false); });
TESSARY_SCRIPT_ACTION("hide", "hide OBJECT points|edges|polygons INDEX...",
                      "Replaces the object's hidden points, edges or polygons with the listed elements.",
                      [](Context& c, const Args& a) { setElements(c, a, true); });
// Modelling
TESSARY_SCRIPT_ACTION("move", "move OBJECT DX DY DZ [INDEX...]",
                      "Moves the listed points (default: the selected points) by the offset, in the object's own "
                      "coordinates.",
                      moveAction);
TESSARY_SCRIPT_ACTION("set-point", "set-point OBJECT INDEX X Y Z",
                      "Places a point at a position in the object's own coordinates.", setPoint);
TESSARY_SCRIPT_ACTION("add-point", "add-point OBJECT X Y Z", "Adds a point at the end of the object's points.",
                      addPoint);
TESSARY_SCRIPT_ACTION("add-polygon", "add-polygon OBJECT A B C [D]",
                      "Adds a triangle or quad over existing points; UVW tags that match the polygon count get a zero "
                      "entry for it.",
                      addPolygon);
TESSARY_SCRIPT_ACTION("delete-points", "delete-points OBJECT INDEX...",
                      "Deletes points and every polygon that uses one; selections, hidden states, UVW tags and "
                      "selection tags follow.",
                      deletePoints);
TESSARY_SCRIPT_ACTION("delete-polygons", "delete-polygons OBJECT INDEX...",
                      "Deletes polygons and the points only they used; selections, hidden states, UVW tags and "
                      "selection tags follow.",
                      deletePolygons);
// Plug-ins, evaluation, attribute panel, undo
TESSARY_SCRIPT_ACTION("command", "command ID|NAME",
                      "Runs a command plug-in as the host's menu does: GetState, then Execute when it is enabled; "
                      "reports what it did.",
                      command);
TESSARY_SCRIPT_ACTION("evaluate", "evaluate", "Evaluates the document: every expression tag's Execute, in tree order.",
                      evaluate);
TESSARY_SCRIPT_ACTION("press", "press OBJECT TAG BUTTON",
                      "Presses a button of the tag's attribute panel, named by ID or by its description symbol.", press);
TESSARY_SCRIPT_ACTION("set", "set OBJECT TAG PARAMETER VALUE...",
                      "Sets a parameter of the tag's attribute panel (by ID or symbol); the value is typed by the "
                      "parameter's kind.",
                      setAction);
TESSARY_SCRIPT_ACTION("undo", "undo [STEPS]", "Undoes the last step (or STEPS steps) of the document's undo log.",
                      undo);
// Printing
TESSARY_SCRIPT_ACTION("print tree", "print tree", "Prints the document's objects and their tags.", printTree);
TESSARY_SCRIPT_ACTION("print console", "print console", "Prints every line of the host console so far.", printConsole);
TESSARY_SCRIPT_ACTION("undo-limits", "undo-limits STEPS BYTES",
                      "Sets how many steps the undo log keeps and how much memory they may hold; older steps "
                      "go first.",
                      undoLimits);
TESSARY_SCRIPT_ACTION("print undo", "print undo", "Prints the document's undo log, oldest step first.", printUndo);
TESSARY_SCRIPT_ACTION("print plugins", "print plugins", "Prints the registered plug-ins.", printPlugins);
TESSARY_SCRIPT_ACTION("print uvs", "print uvs OBJECT [TAG]",
                      "Prints the UVW entries of TAG (default: the object's first UVW tag), corner by corner.",
                      printUVs);
TESSARY_SCRIPT_ACTION("print points", "print points OBJECT", "Prints the object's points and polygons.", printPoints);
TESSARY_SCRIPT_ACTION("print parameters", "print parameters OBJECT TAG",
                      "Prints the tag's parameters with their values.", printParameters);
TESSARY_SCRIPT_ACTION("echo", "echo TEXT...", "Prints the words.", echo);
TESSARY_SCRIPT_ACTION("help", "help [ACTION]", "Lists every action (or the named ones) with its usage.", help);
// Expectations
TESSARY_SCRIPT_ACTION("expect points", "expect points OBJECT COUNT", "Fails unless the object has COUNT points.",
                      expectPoints);
TESSARY_SCRIPT_ACTION("expect polygons", "expect polygons OBJECT COUNT", "Fails unless the object has COUNT polygons.",
                      expectPolygons);
TESSARY_SCRIPT_ACTION("expect point", "expect point OBJECT INDEX X Y Z [TOLERANCE]",
                      "Fails unless the point lies at the position.", expectPoint);
TESSARY_SCRIPT_ACTION("expect uv", "expect uv OBJECT TAG POLYGON CORNER U V W [TOLERANCE]",
                      "Fails unless the corner (a, b, c, d) of the UVW tag's entry holds the value.", expectUV);
TESSARY_SCRIPT_ACTION("expect uvs-within", "expect uvs-within OBJECT TAG MIN MAX",
                      "Fails unless every used corner of the UVW tag is a number from MIN to MAX on all three axes.",
                      expectUVsWithin);
TESSARY_SCRIPT_ACTION("expect tags", "expect tags OBJECT KIND...",
                      "Fails unless the object's tags are of these kinds, in this order.", expectTags);
TESSARY_SCRIPT_ACTION("expect object", "expect object NAME", "Fails unless an object of that name exists.",
                      expectObject);
TESSARY_SCRIPT_ACTION("expect no-object", "expect no-object NAME", "Fails if an object of that name exists.",
                      expectNoObject);
TESSARY_SCRIPT_ACTION("expect objects", "expect objects COUNT",
                      "Fails unless the document holds COUNT objects (at every depth).", expectObjects);
TESSARY_SCRIPT_ACTION("expect active", "expect active OBJECT", "Fails unless the object is the active object.",
                      expectActive);
// As with select and hide, the lambdas here and below fix the hidden flag of one shared function.
TESSARY_SCRIPT_ACTION("expect selected", "expect selected OBJECT points|edges|polygons INDEX...",
                      "Fails unless exactly these elements are selected.",
                      [](Context& c, const Args& a) { expectElements(c, a, false); });
TESSARY_SCRIPT_ACTION("expect hidden", "expect hidden OBJECT points|edges|polygons INDEX...",
                      "Fails unless exactly these elements are hidden.",
                      [](Context& c, const Args& a) { expectElements(c, a, true); });
TESSARY_SCRIPT_ACTION("expect parameter", "expect parameter OBJECT TAG PARAMETER VALUE...",
                      "Fails unless the tag's parameter holds the value.", expectParameter);
TESSARY_SCRIPT_ACTION("expect enabled", "expect enabled OBJECT TAG PARAMETER true|false",
                      "Fails unless the attribute panel shows the parameter enabled (or disabled).", expectEnabled);
TESSARY_SCRIPT_ACTION("expect command", "expect command disabled|true|false",
                      "Fails unless the last command was disabled, or returned true or false.", expectCommand);
TESSARY_SCRIPT_ACTION("expect console", "expect console TEXT", "Fails unless the console's last line is TEXT.",
                      expectConsole);
TESSARY_SCRIPT_ACTION("expect console-lines", "expect console-lines COUNT",
                      "Fails unless the console holds COUNT lines.", expectConsoleLines);
TESSARY_SCRIPT_ACTION("expect undo-steps", "expect undo-steps COUNT",
                      "Fails unless the undo log holds COUNT steps.", expectUndoSteps);
