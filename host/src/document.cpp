// Documents: the object tree's root, active object and tag, and undo.
#include <set>
#include <string>

#include "host.h"
#include "scene_access.h"
#include "scene_links.h"

using host::SceneAccess;
using host::UndoEntry;
using host::UndoState;
using host::UndoStep;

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

BaseObject* search(BaseObject* op, const String& name) {
  for (; op; op = op->GetNext()) {
    if (op->GetName() == name) return op;
    if (BaseObject* found = search(op->GetDown(), name)) return found;
  }
  return nullptr;
}

void freeSnapshots(UndoStep& step) {
  for (UndoEntry& e : step.entries) {
    delete e.snapshot;
    e.snapshot = nullptr;
  }
}

UndoState* undoState(BaseDocument* doc) {
  UndoState*& u = SceneAccess::undo(doc);
  if (!u) u = new (std::nothrow) UndoState;
  return u;
}

}  // namespace

namespace host {

UndoState::~UndoState() {
  for (UndoStep& s : steps) freeSnapshots(s);
  freeSnapshots(open);
}

void setActiveDocument(BaseDocument* doc) { activeDocument = doc; }

void forgetActiveDocument(const BaseDocument* doc) {
  if (activeDocument == doc) activeDocument = nullptr;
}

std::vector<UndoStepRecord> undoSteps(const BaseDocument* doc) {
  std::vector<UndoStepRecord> out;
  const UndoState* u = doc ? SceneAccess::undo(doc) : nullptr;
  if (!u) return out;
  for (const UndoStep& s : u->steps) {
    UndoStepRecord r;
    r.bracket = s.bracket;
    for (const UndoEntry& e : s.entries) r.entries.push_back(UndoEntryRecord{e.type, e.serial, e.name, e.inDocument});
    out.push_back(std::move(r));
  }
  return out;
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
  host::forgetActiveDocument(this);
  delete undo_;
  undo_ = nullptr;
  while (GeListNode* op = down_) {
    SceneAccess::unlink(op);
    delete op;
  }
}

GeListNode* BaseDocument::NewSameKind() const { return new (std::nothrow) BaseDocument; }

void BaseDocument::InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool checknames) {
  if (!op) return;
  op->Remove();
  if (checknames) {
    std::set<std::string> names;
    collectNames(GetFirstObject(), names);
    const std::string base = op->GetName().str();
    if (names.count(base)) {
      for (long k = 1;; ++k) {
        std::string candidate = base + "." + std::to_string(k);
        if (!names.count(candidate)) {
          op->SetName(candidate);
          break;
        }
      }
    }
  }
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
  activeObject_ = op ? op->GetSerial() : 0;
}

void BaseDocument::SetActiveTag(BaseTag* tag, LONG mode) {
  (void)mode;
  activeTag_ = tag ? tag->GetSerial() : 0;
}

// ---- Undo -------------------------------------------------------------------------------------

Bool BaseDocument::StartUndo() {
  host::noteUndoBracket();
  UndoState* u = undoState(this);
  if (!u) return false;
  if (u->depth++ == 0) {
    u->open = UndoStep();
    u->open.bracket = true;
  }
  return true;
}

Bool BaseDocument::AddUndo(LONG type, void* element) {
  if (!element) return false;
  if (type != UNDOTYPE_CHANGE && type != UNDOTYPE_CHANGE_SELECTION && type != UNDOTYPE_NEW) return false;
  UndoState* u = undoState(this);
  if (!u) return false;
  GeListNode* node = static_cast<GeListNode*>(element);
  UndoEntry e;
  e.type = type;
  e.serial = node->GetSerial();
  if (const BaseList2D* named = dynamic_cast<const BaseList2D*>(node)) e.name = named->GetName().str();
  e.inDocument = node->GetDocument() == this;
  if (type != UNDOTYPE_NEW) {
    e.snapshot = SceneAccess::snapshot(node);
    if (!e.snapshot) return false;
  }

  if (u->depth > 0) {
    u->open.entries.push_back(e);
    return true;
  }
  // Loose entries of one host action gather in that action's step.
  if (uint64_t action = host::currentAction()) {
    for (auto it = u->steps.rbegin(); it != u->steps.rend(); ++it) {
      if (!it->bracket && it->action == action) {
        it->entries.push_back(e);
        return true;
      }
    }
  }
  UndoStep step;
  step.action = host::currentAction();
  step.entries.push_back(e);
  u->steps.push_back(std::move(step));
  return true;
}

Bool BaseDocument::EndUndo() {
  UndoState* u = undo_;
  if (!u || u->depth == 0) return false;
  if (--u->depth == 0) {
    if (!u->open.entries.empty()) u->steps.push_back(std::move(u->open));
    u->open = UndoStep();
  }
  return true;
}

Bool BaseDocument::DoUndo() {
  UndoState* u = undo_;
  if (!u || u->steps.empty()) return false;
  UndoStep step = std::move(u->steps.back());
  u->steps.pop_back();
  for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) {
    GeListNode* live = SceneAccess::find(it->serial);
    if (!live) continue;
    if (it->type == UNDOTYPE_NEW) {
      if (live != this) SceneAccess::destroy(live);
    } else if (it->snapshot) {
      SceneAccess::copyState(it->snapshot, live);
    }
  }
  freeSnapshots(step);
  return true;
}
