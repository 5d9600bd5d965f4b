// The document's undo log: entries, steps, their limits, and undoing a step.
#include <algorithm>
#include <typeinfo>
#include <utility>

#include "host.h"
#include "scene_access.h"

using host::SceneAccess;
using host::UndoEntry;
using host::UndoPart;
using host::UndoState;
using host::UndoStep;

namespace {

// Freed snapshots kept for reuse: enough for a step of one or two large elements.
constexpr size_t kSpareSnapshots = 2;
// An entry's own bookkeeping, so that the budget also bounds many small entries.
constexpr size_t kEntryBytes = 128;

UndoState* undoState(BaseDocument* doc) {
  UndoState*& u = SceneAccess::undo(doc);
  if (!u) u = new (std::nothrow) UndoState;
  return u;
}

// Gives back what a step holds: its snapshots go to the spares while there is room.
void retire(UndoState& u, UndoStep& step) {
  for (UndoEntry& e : step.entries) {
    if (!e.snapshot) continue;
    if (u.spare.size() < kSpareSnapshots) u.spare.push_back(e.snapshot);
    else delete e.snapshot;
    e.snapshot = nullptr;
  }
  u.bytes -= step.bytes;
  step.bytes = 0;
}

// A spare snapshot of src's class, taken out of the pool; null when there is none.
GeListNode* takeSpare(UndoState& u, const GeListNode* src) {
  for (auto it = u.spare.begin(); it != u.spare.end(); ++it) {
    if (typeid(**it) != typeid(*src)) continue;
    GeListNode* n = *it;
    u.spare.erase(it);
    return n;
  }
  return nullptr;
}

// The step the running host action is still adding to.
bool isCurrent(const UndoStep& step) {
  const uint64_t action = host::currentAction();
  return action != 0 && step.action == action;
}

// Drops the oldest steps while the log is beyond its limits with `coming` more bytes about to be
// added. The steps of the running action stay, and so does the newest step when nothing is
// coming.
void enforceLimits(UndoState& u, size_t coming) {
  while (!u.steps.empty()) {
    const bool tooMany = long(u.steps.size()) > u.limits.steps;
    const bool tooBig = u.bytes + coming > u.limits.bytes;
    if (!tooMany && !tooBig) return;
    if (isCurrent(u.steps.front()) || (coming == 0 && u.steps.size() == 1)) return;
    retire(u, u.steps.front());
    u.steps.pop_front();
    ++u.dropped;
  }
}

UndoEntry newEntry(const BaseDocument* doc, LONG type, const GeListNode* node) {
  UndoEntry e;
  e.type = type;
  e.serial = node->GetSerial();
  if (const BaseList2D* named = dynamic_cast<const BaseList2D*>(node)) e.name = named->GetName().str();
  e.inDocument = node->GetDocument() == doc;
  e.bytes = kEntryBytes;
  return e;
}

// Files an entry in the open bracket, in the running action's step, or in a step of its own.
void record(UndoState& u, UndoEntry&& e) {
  const size_t bytes = e.bytes;
  u.bytes += bytes;
  if (u.depth > 0) {
    u.open.bytes += bytes;
    u.open.entries.push_back(std::move(e));
    return;
  }
  // Loose entries of one host action gather in that action's step: the newest steps are the
  // action's own, so the search ends at the first step of another.
  for (auto it = u.steps.rbegin(); it != u.steps.rend() && isCurrent(*it); ++it) {
    if (it->bracket) continue;
    it->bytes += bytes;
    it->entries.push_back(std::move(e));
    enforceLimits(u, 0);
    return;
  }
  UndoStep step;
  step.action = host::currentAction();
  step.bytes = bytes;
  step.entries.push_back(std::move(e));
  u.steps.push_back(std::move(step));
  ++u.made;
  enforceLimits(u, 0);
}

void restore(BaseDocument* doc, UndoEntry& e) {
  GeListNode* live = SceneAccess::find(e.serial);
  if (!live) return;
  if (e.type == UNDOTYPE_NEW) {
    if (live != doc) SceneAccess::destroy(live);
    return;
  }
  PointObject* op = dynamic_cast<PointObject*>(live);
  switch (e.part) {
    case UndoPart::Whole:
      if (e.snapshot) SceneAccess::copyState(e.snapshot, live);
      break;
    case UndoPart::Points:
      if (op) SceneAccess::points(op).swap(e.points);
      break;
    case UndoPart::SomePoints:
      if (op) {
        std::vector<Vector>& pts = SceneAccess::points(op);
        for (size_t i = 0; i < e.pointIndices.size(); ++i)
          if (size_t(e.pointIndices[i]) < pts.size()) pts[size_t(e.pointIndices[i])] = e.points[i];
      }
      break;
    case UndoPart::Selections:
      for (size_t k = 0; op && k < e.selections.size(); ++k)
        if (BaseSelect* s = SceneAccess::selections(op, int(k))) *s = e.selections[k];
      break;
  }
}

}  // namespace

namespace host {

UndoState::~UndoState() {
  for (UndoStep& s : steps)
    for (UndoEntry& e : s.entries) delete e.snapshot;
  for (UndoEntry& e : open.entries) delete e.snapshot;
  for (GeListNode* n : spare) delete n;
}

namespace {
UndoStepRecord recordOf(const UndoStep& s) {
  UndoStepRecord r;
  r.bracket = s.bracket;
  for (const UndoEntry& e : s.entries) r.entries.push_back(UndoEntryRecord{e.type, e.serial, e.name, e.inDocument});
  return r;
}
const UndoState* stateOf(const BaseDocument* doc) { return doc ? SceneAccess::undo(doc) : nullptr; }
}  // namespace

std::vector<UndoStepRecord> undoSteps(const BaseDocument* doc) {
  std::vector<UndoStepRecord> out;
  if (const UndoState* u = stateOf(doc))
    for (const UndoStep& s : u->steps) out.push_back(recordOf(s));
  return out;
}

size_t undoStepCount(const BaseDocument* doc) {
  const UndoState* u = stateOf(doc);
  return u ? u->steps.size() : 0;
}

bool lastUndoStep(const BaseDocument* doc, UndoStepRecord& step) {
  const UndoState* u = stateOf(doc);
  if (!u || u->steps.empty()) return false;
  step = recordOf(u->steps.back());
  return true;
}

uint64_t undoStepsMade(const BaseDocument* doc) {
  const UndoState* u = stateOf(doc);
  return u ? u->made : 0;
}

uint64_t undoStepsDropped(const BaseDocument* doc) {
  const UndoState* u = stateOf(doc);
  return u ? u->dropped : 0;
}

size_t undoBytes(const BaseDocument* doc) {
  const UndoState* u = stateOf(doc);
  return u ? u->bytes : 0;
}

UndoLimits undoLimits(const BaseDocument* doc) {
  const UndoState* u = stateOf(doc);
  return u ? u->limits : UndoLimits();
}

void setUndoLimits(BaseDocument* doc, const UndoLimits& limits) {
  UndoState* u = doc ? undoState(doc) : nullptr;
  if (!u) return;
  u->limits = limits;
  u->limits.steps = std::max(1L, limits.steps);
  enforceLimits(*u, 0);
}

bool addPointUndo(BaseDocument* doc, PointObject* op, const std::vector<LONG>& indices) {
  if (!doc || !op) return false;
  const std::vector<Vector>& pts = SceneAccess::points(op);
  for (LONG i : indices)
    if (i < 0 || size_t(i) >= pts.size()) return false;
  UndoState* u = undoState(doc);
  if (!u) return false;
  UndoEntry e = newEntry(doc, UNDOTYPE_CHANGE, op);
  const bool all = indices.empty() || indices.size() >= pts.size();
  const size_t count = all ? pts.size() : indices.size();
  const size_t bytes = count * (sizeof(Vector) + (all ? 0 : sizeof(LONG)));
  enforceLimits(*u, e.bytes + bytes);
  try {
    if (all) {
      e.part = UndoPart::Points;
      e.points = pts;
    } else {
      e.part = UndoPart::SomePoints;
      e.pointIndices = indices;
      e.points.reserve(indices.size());
      for (LONG i : indices) e.points.push_back(pts[size_t(i)]);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  e.bytes += bytes;
  record(*u, std::move(e));
  return true;
}

}  // namespace host

// ---- The SDK's calls ----------------------------------------------------------------------------

Bool BaseDocument::StartUndo() {
  host::noteUndoBracket();
  UndoState* u = undoState(this);
  if (!u) return false;
  if (u->depth++ == 0) {
    u->open = UndoStep();
    u->open.bracket = true;
    u->open.action = host::currentAction();
  }
  return true;
}

Bool BaseDocument::AddUndo(LONG type, void* element) {
  if (!element) return false;
  if (type != UNDOTYPE_CHANGE && type != UNDOTYPE_CHANGE_SELECTION && type != UNDOTYPE_NEW) return false;
  UndoState* u = undoState(this);
  if (!u) return false;
  GeListNode* node = static_cast<GeListNode*>(element);
  UndoEntry e = newEntry(this, type, node);
  PointObject* op = dynamic_cast<PointObject*>(node);
  if (type == UNDOTYPE_CHANGE_SELECTION && op) {
    // A selection change of an object keeps its selections and hidden states alone.
    e.part = UndoPart::Selections;
    try {
      for (int k = 0; const BaseSelect* s = SceneAccess::selections(op, k); ++k) {
        e.selections.push_back(*s);
        e.bytes += SceneAccess::selectBytes(*s);
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    enforceLimits(*u, e.bytes);
  } else if (type != UNDOTYPE_NEW) {
    const size_t bytes = SceneAccess::stateBytes(node);
    enforceLimits(*u, e.bytes + bytes);
    e.snapshot = SceneAccess::snapshot(node, takeSpare(*u, node));
    if (!e.snapshot) return false;
    e.bytes += bytes;
  }
  record(*u, std::move(e));
  return true;
}

Bool BaseDocument::EndUndo() {
  UndoState* u = undo_;
  if (!u || u->depth == 0) return false;
  if (--u->depth == 0) {
    if (!u->open.entries.empty()) {
      u->steps.push_back(std::move(u->open));
      ++u->made;
    }
    u->open = UndoStep();
    enforceLimits(*u, 0);
  }
  return true;
}

Bool BaseDocument::DoUndo() {
  UndoState* u = undo_;
  if (!u || u->steps.empty()) return false;
  UndoStep step = std::move(u->steps.back());
  u->steps.pop_back();
  for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) restore(this, *it);
  retire(*u, step);
  return true;
}
