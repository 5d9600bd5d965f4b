// Host-side reach into the scene classes' private state, and the scene layer's internal helpers.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "c4d_plugin.h"
#include "c4d_scene.h"
#include "host_alloc.h"

namespace host {

// One undo entry: what was added, and the element's own state at that moment (types 40 and 43).
struct UndoEntry {
  LONG type;
  uint64_t serial;
  std::string name;
  bool inDocument = false;         // the element was in this document when the entry was added
  GeListNode* snapshot = nullptr;  // owned, in no registry
};
struct UndoStep {
  std::vector<UndoEntry> entries;
  bool bracket = false;
  uint64_t action = 0;  // the host action whose loose entries this step collects (0: none)
};
struct UndoState {
  std::vector<UndoStep> steps;
  UndoStep open;  // the bracket being filled
  int depth = 0;  // StartUndo nesting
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

  // A node of the same class with a copy of src's own state, unregistered (for undo).
  static GeListNode* snapshot(const GeListNode* src);
  static void copyState(const GeListNode* src, GeListNode* dest) { src->CopyStateTo(dest); }
  // Frees a node: objects and tags through their Free (out of the tree first), others deleted.
  static void destroy(GeListNode* n);

  static void setNodeData(GeListNode* n, NodeData* data) {
    n->nodeData_ = data;
    if (data) data->node_ = n;
  }
  static void setInfo(GeListNode* n, LONG info) { n->info_ = info; }
  static std::vector<Vector>& points(PointObject* op) { return op->points_; }
  static UndoState*& undo(BaseDocument* doc) { return doc->undo_; }
  static UndoState* undo(const BaseDocument* doc) { return doc->undo_; }
};

}  // namespace host
