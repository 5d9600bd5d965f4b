// Host-side reach into the scene classes' private state, and the scene layer's internal helpers.
#pragma once

#include <cstdint>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "c4d_plugin.h"
#include "c4d_scene.h"
#include "host.h"
#include "host_alloc.h"

namespace host {

// What an undo entry keeps of its element, and what undoing it restores.
enum class UndoPart {
  Whole,       // the element's own state (a snapshot node)
  Points,      // every point of a point object
  SomePoints,  // the listed points of a point object
  Selections,  // a point object's point selections, and a polygon object's polygon and edge ones
};
// One undo entry: what was added, and what it keeps of the element as it was at that moment.
struct UndoEntry {
  LONG type;
  uint64_t serial;
  std::string name;
  bool inDocument = false;  // the element was in this document when the entry was added
  UndoPart part = UndoPart::Whole;
  GeListNode* snapshot = nullptr;       // Whole (types 40 and 43): owned, in no registry
  std::vector<Vector> points;           // Points, SomePoints: the old values
  std::vector<LONG> pointIndices;       // SomePoints: where they go
  std::vector<BaseSelect> selections;   // Selections: point S and H, then polygon S, H, edge S, H
  size_t bytes = 0;                     // the memory it holds
};
struct UndoStep {
  std::vector<UndoEntry> entries;
  bool bracket = false;
  uint64_t action = 0;  // the host action it was made in (0: none)
  size_t bytes = 0;
};
struct UndoState {
  std::deque<UndoStep> steps;  // oldest first
  UndoStep open;  // the bracket being filled
  int depth = 0;  // StartUndo nesting
  UndoLimits limits;
  size_t bytes = 0;    // held by the steps and the open bracket
  uint64_t made = 0;   // steps made so far, dropped and undone ones included
  uint64_t dropped = 0;
  // Snapshot nodes of steps dropped or undone, kept for the next snapshots of their kind, so
  // that a large one is copied into memory already in use instead of fresh pages.
  std::vector<GeListNode*> spare;
  ~UndoState();
};

// The current host action (0 outside any action); nested actions share the outermost one's id.
uint64_t currentAction();
// Records of the scene layer (records.cpp).
void recordMessage(const BaseList2D* node, LONG type);
void noteUndoBracket();
void noteStringLoad(LONG id);
// The document being freed stops being the active one.
void forgetActiveDocument(const BaseDocument* doc);

struct SceneAccess {
  // Host allocation of a scene node: counted by the fault injector, never throws.
  template <class T, class... Args>
  static T* make(Args&&... args) {
    if (!allocationAllowed()) return nullptr;
    try {
      return new (std::nothrow) T(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  // The live node with this serial, or null.
  static GeListNode* find(uint64_t serial);

  // Tree links. unlink leaves the node in no tree; the link* calls expect an unlinked node.
  static void unlink(GeListNode* n);
  static void linkAfter(GeListNode* n, GeListNode* pred);
  static void linkBefore(GeListNode* n, GeListNode* next);
  // First child of parent (an object), or first top-level object when parent is a document.
  static void linkFirstChild(GeListNode* n, GeListNode* parent);
  static void linkFirstTag(BaseTag* tag, BaseObject* op);
  // Points whatever held old as the first of its list (parent, tag list, document) at now.
  static void replaceHead(GeListNode* old, GeListNode* now);
  static bool isTag(const GeListNode* n);

  // A node of the same class with a copy of src's own state, unregistered (for undo). reuse, when
  // given, is an earlier snapshot of the same class whose memory the copy may take over.
  static GeListNode* snapshot(const GeListNode* src, GeListNode* reuse = nullptr);
  // The memory a node's own state holds, roughly: its large arrays.
  static size_t stateBytes(const GeListNode* n);
  static size_t selectBytes(const BaseSelect& s);
  static void copyState(const GeListNode* src, GeListNode* dest) { src->CopyStateTo(dest); }
  // Frees a node: objects and tags through their Free (out of the tree first), others deleted.
  static void destroy(GeListNode* n);

  static void setNodeData(GeListNode* n, NodeData* data) {
    n->nodeData_ = data;
    if (data) data->node_ = n;
  }
  static void setInfo(GeListNode* n, LONG info) { n->info_ = info; }
  static std::vector<Vector>& points(PointObject* op) { return op->points_; }
  // A point object's selections and hidden states: its points', and a polygon object's polygons'
  // and edges' (null when it has none).
  static BaseSelect* selections(PointObject* op, int k);
  static UndoState*& undo(BaseDocument* doc) { return doc->undo_; }
  static UndoState* undo(const BaseDocument* doc) { return doc->undo_; }
};

}  // namespace host
