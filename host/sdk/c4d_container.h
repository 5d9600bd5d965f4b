// Typed settings containers of the host.
#pragma once

#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "c4d_types.h"

class BaseList2D;
class BaseDocument;
class BaseContainer;

// A weak reference to a scene node; it resolves to null once the node is gone.
struct BaseLinkRef {
  uint64_t node = 0;  // the node's serial number, 0 for an empty link
  friend bool operator==(const BaseLinkRef& a, const BaseLinkRef& b) { return a.node == b.node; }
};

enum {
  DA_NIL = 0,
  DA_LONG = 15,
  DA_REAL = 19,
  DA_VECTOR = 23,
  DA_STRING = 130,
  DA_CONTAINER = 178,
  DA_ALIASLINK = 133
};

// One value of a container. Bools are stored as LONG, as the host does.
class GeData {
 public:
  GeData() = default;
  GeData(Bool v) : v_(LONG(v ? 1 : 0)) {}
  GeData(LONG v) : v_(v) {}
  GeData(LReal v) : v_(v) {}
  GeData(SReal v) : v_(LReal(v)) {}
  GeData(const LVector& v) : v_(v) {}
#ifdef API_R115
  GeData(const SVector& v) : v_(LVector(v)) {}
#endif
  GeData(const String& v) : v_(v) {}
  GeData(const char* v) : v_(String(v)) {}
  GeData(BaseLinkRef v) : v_(v) {}
  GeData(const BaseContainer& v);
  GeData(const GeData& o);
  GeData& operator=(const GeData& o);
  GeData(GeData&&) = default;
  GeData& operator=(GeData&&) = default;
  ~GeData();

  LONG GetType() const;
  Bool GetBool() const { return GetLong() != 0; }
  LONG GetLong() const;
  Real GetReal() const;
  Vector GetVector() const;
  String GetString() const;
  BaseLinkRef GetLinkRef() const;
  const BaseContainer* GetContainer() const;
  BaseContainer* GetContainer();
  friend bool operator==(const GeData& a, const GeData& b);

 private:
  std::variant<std::monostate, LONG, LReal, LVector, String, BaseLinkRef, std::unique_ptr<BaseContainer>> v_;
};

class BaseContainer {
 public:
  BaseContainer() = default;
  explicit BaseContainer(LONG id) : id_(id) {}
  BaseContainer(const BaseContainer&) = default;
  BaseContainer& operator=(const BaseContainer&) = default;

  LONG GetId() const { return id_; }
  void SetId(LONG id) { id_ = id; }
  void FlushAll() { entries_.clear(); }
  LONG GetCount() const { return LONG(entries_.size()); }
  // The ID of entry i in insertion order, or -1.
  LONG GetIndexId(LONG i) const { return i >= 0 && i < GetCount() ? entries_[i].first : -1; }
  // The data of entry i in insertion order, or null.
  const GeData* GetIndexData(LONG i) const { return i >= 0 && i < GetCount() ? &entries_[i].second : nullptr; }
  const GeData* GetDataPointer(LONG id) const;
  GeData GetData(LONG id) const;
  void SetData(LONG id, const GeData& value);
  // Appends an entry without looking for one of the same ID: for callers that know it is new.
  void InsData(LONG id, const GeData& value) { entries_.emplace_back(id, value); }
  Bool RemoveData(LONG id);

  Bool GetBool(LONG id, Bool preset = false) const;
  LONG GetLong(LONG id, LONG preset = 0) const;
  Real GetReal(LONG id, Real preset = 0) const;
  Vector GetVector(LONG id, const Vector& preset = Vector()) const;
  String GetString(LONG id, const String& preset = String()) const;
  // The node of a link entry, resolved in doc (any document when null); null when the link is
  // empty, the node is gone or not in doc, or does not match the required type (0: any).
  BaseList2D* GetLink(LONG id, const BaseDocument* doc, LONG instanceOf = 0) const;
  BaseContainer GetContainer(LONG id) const;
  BaseContainer* GetContainerInstance(LONG id);
  const BaseContainer* GetContainerInstance(LONG id) const;

  void SetBool(LONG id, Bool v) { SetData(id, GeData(v)); }
  void SetLong(LONG id, LONG v) { SetData(id, GeData(v)); }
  void SetReal(LONG id, Real v) { SetData(id, GeData(v)); }
  void SetVector(LONG id, const Vector& v) { SetData(id, GeData(v)); }
  void SetString(LONG id, const String& v) { SetData(id, GeData(v)); }
  // An empty link when node is null.
  void SetLink(LONG id, const BaseList2D* node);
  void SetContainer(LONG id, const BaseContainer& c) { SetData(id, GeData(c)); }

  friend bool operator==(const BaseContainer& a, const BaseContainer& b) {
    return a.id_ == b.id_ && a.entries_ == b.entries_;
  }

 private:
  GeData* find(LONG id);
  const GeData* find(LONG id) const;
  LONG id_ = 0;
  std::vector<std::pair<LONG, GeData>> entries_;
};

// World preferences: GetWorldContainer hands out a copy, SetWorldContainer stores one.
BaseContainer GetWorldContainer();
void SetWorldContainer(const BaseContainer& bc);
