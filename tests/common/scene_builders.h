// Small scene fixtures shared by the plug-in tests.
#pragma once

#include <initializer_list>
#include <vector>

#include "c4d.h"

inline PolygonObject* makePolygonObject(const char* name, const std::vector<Vector>& points,
                                        const std::vector<CPolygon>& polygons) {
  PolygonObject* op = PolygonObject::Alloc(LONG(points.size()), LONG(polygons.size()));
  for (size_t i = 0; i < points.size(); ++i) op->GetPointW()[i] = points[i];
  for (size_t i = 0; i < polygons.size(); ++i) op->GetPolygonW()[i] = polygons[i];
  op->SetName(name);
  return op;
}

inline BaseObject* makeNull(const char* name) {
  BaseObject* op = BaseObject::Alloc(Onull);
  op->SetName(name);
  return op;
}

// A document of the test's own, freed with all it holds at the end of the scope.
struct ScopedDocument {
  ScopedDocument() = default;
  ScopedDocument(const ScopedDocument&) = delete;
  ScopedDocument& operator=(const ScopedDocument&) = delete;
  ~ScopedDocument() { BaseDocument::Free(doc); }
  BaseDocument* doc = BaseDocument::Alloc();
};

// A unit cube of six quads around the origin (points +-1).
inline PolygonObject* makeCube(const char* name = "Cube") {
  std::vector<Vector> p = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  std::vector<CPolygon> q = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  return makePolygonObject(name, p, q);
}

// Entry i of a UVW tag through the level's own access: the data handle at 12, the slow
// accessors at 11.5.
inline void setUVWEntry(UVWTag* tag, LONG i, const UVWStruct& e) {
#ifdef API_R12
  UVWTag::Set(tag->GetDataAddressW(), i, e);
#else
  tag->SetSlow(i, e);
#endif
}

inline UVWStruct uvwEntry(const UVWTag* tag, LONG i) {
#ifdef API_R12
  UVWStruct e;
  UVWTag::Get(tag->GetDataAddressR(), i, e);
  return e;
#else
  return tag->GetSlow(i);
#endif
}

// A UVW tag whose entry i holds distinct, recognisable corners; shift tells two tags apart.
inline UVWTag* makeUVWTag(LONG count, Real shift = 0) {
  UVWTag* tag = UVWTag::Alloc(count);
  for (LONG i = 0; i < count; ++i) {
    Real base = Real(i) / Real(count + 1) + shift;
    setUVWEntry(tag, i,
                UVWStruct(Vector(base, 0, 0), Vector(base, Real(0.25), 0), Vector(base + Real(0.125), Real(0.5), 0),
                          Vector(base + Real(0.125), Real(0.75), Real(0.5))));
  }
  return tag;
}

inline std::vector<LONG> tagTypes(const BaseObject* op) {
  std::vector<LONG> types;
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) types.push_back(t->GetType());
  return types;
}

inline LONG objectCount(const BaseDocument* doc) {
  LONG n = 0;
  struct Walk {
    static void run(BaseObject* op, LONG& n) {
      for (; op; op = op->GetNext()) {
        ++n;
        run(op->GetDown(), n);
      }
    }
  };
  Walk::run(doc->GetFirstObject(), n);
  return n;
}
