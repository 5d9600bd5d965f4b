// Documents: the object tree's root, active object and tag (undo: undo.cpp).
#include <set>
#include <string>

#include "host.h"
#include "scene_access.h"
#include "scene_links.h"

using host::SceneAccess;

namespace {

// Type ID of document nodes.
const LONG kDocumentType = 110059;

BaseDocument* activeDocument = nullptr;

void collectNames(const BaseObject* op, std::set<std::string>& names) {
  for (; op; op = op->GetNext()) {
    names.insert(op->GetName().str());
    collectNames(op->GetDown(), names);
  }
}

// Goes down before it goes on to the next sibling, so with duplicate names the first match from
// top to bottom is returned.
BaseObject* search(BaseObject* op, const String& name) {
  for (; op; op = op->GetNext()) {
    if (op->GetName() == name) return op;
    if (BaseObject* found = search(op->GetDown(), name)) return found;
  }
  return nullptr;
}

}  // namespace

namespace host {

void setActiveDocument(BaseDocument* doc) { activeDocument = doc; }

void forgetActiveDocument(const BaseDocument* doc) {
  // Clears the pointer just when this document is the active one, so deleting another document
  // leaves the active one in place.
  if (activeDocument == doc) activeDocument = nullptr;
}

}  // namespace host

BaseDocument* GetActiveDocument() { return activeDocument; }

BaseDocument::BaseDocument() : BaseList2D(kDocumentType) {
  doc_ = this;
  name_ = "Untitled";
}

BaseDocument* BaseDocument::Alloc() { return SceneAccess::make<BaseDocument>(); }

void BaseDocument::Free(BaseDocument*& doc) {
  delete doc;
  doc = nullptr;
}

BaseDocument::~BaseDocument() {
  // Comes first so that GetActiveDocument can't return a document that is being torn down.
  host::forgetActiveDocument(this);
  delete undo_;
  undo_ = nullptr;
  while (GeListNode* op = down_) {
    // The loop reads down_ again on each pass, so the object has to be unlinked before it is
    // deleted.
    SceneAccess::unlink(op);
    delete op;
  }
}

GeListNode* BaseDocument::NewSameKind() const { return new (std::nothrow) BaseDocument; }

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool checknames) {
  if (!op) return;
  // Taking the object out first keeps its own name from counting as a clash when it already sits
  // in this document.
  op->Remove();
  if (checknames) {
    std::set<std::string> names;
    collectNames(GetFirstObject(), names);
    const std::string base = op->GetName().str();
    if (names.count(base)) {
      // Picks the lowest free number: with "Cube" and "Cube.1" taken, a new "Cube" becomes
      // "Cube.2". Names of the object's children are not checked.
      for (long k = 1;; ++k) {
        std::string candidate = base + "." + std::to_string(k);
        if (!names.count(candidate)) {
          op->SetName(candidate);
          break;
        }
      }
    }
  }
  // pred takes precedence over parent. With neither, the object becomes the first at the top
  // level.
  if (pred) SceneAccess::linkAfter(op, pred);
  else SceneAccess::linkFirstChild(op, parent ? static_cast<GeListNode*>(parent) : this);
}

BaseObject* BaseDocument::SearchObject(const String& name) const { return search(GetFirstObject(), name); }

BaseObject* BaseDocument::GetActiveObject() const {
  return static_cast<BaseObject*>(resolveLink(activeObject_, this, Obase));
}

BaseTag* BaseDocument::GetActiveTag() const { return static_cast<BaseTag*>(resolveLink(activeTag_, this, Tbase)); }

void BaseDocument::SetActiveObject(BaseObject* op, LONG mode) {
  (void)mode;
  // Stores a serial number instead of a pointer, with 0 for none; GetActiveObject looks the object
  // up again on each call.
  activeObject_ = op ? op->GetSerial() : 0;
}

void BaseDocument::SetActiveTag(BaseTag* tag, LONG mode) {
  (void)mode;
  activeTag_ = tag ? tag->GetSerial() : 0;
}
