// Modelling commands and the deformer objects whose effect they evaluate.
#pragma once

#include <vector>

#include "c4d_container.h"
#include "c4d_scene.h"
#include "c4d_types.h"

// Settings of the deformers Obend and Otaper, in the deformer's container. A deformer works on the
// points of its parent (it must be a direct child, its info flags carry OBJECT_MODIFIER and its
// deform mode must be on), in its own frame (its local matrix), over the span 0..size.y of its Y
// axis; points beyond the span follow its ends rigidly.
enum {
  DEFORMOBJECT_SIZE = 1100,     // Vector, default (1, 1, 1)
  DEFORMOBJECT_STRENGTH = 1101  // Real, default 0: the bend's angle in radians (the Y axis curls
                                // towards +X about Z); the taper's growth of X and Z at the top
};

// A list of nodes that owns nothing: whoever fills it says who owns its elements.
class AtomArray {
 public:
  static AtomArray* Alloc();
  static void Free(AtomArray*& arr);
  LONG GetCount() const { return LONG(nodes_.size()); }
  // Element i, or null outside 0..count-1.
  GeListNode* GetIndex(LONG i) const { return i >= 0 && i < GetCount() ? nodes_[size_t(i)] : nullptr; }
  Bool Append(GeListNode* node);
  void Flush() { nodes_.clear(); }

 private:
  AtomArray() = default;
  std::vector<GeListNode*> nodes_;
};

enum { MCOMMAND_CURRENTSTATETOOBJECT = 245 };

// The record of one modelling command. After a successful command its result array holds new
// objects that belong to the caller; the destructor frees the array, never the objects in it.
struct ModelingCommandData {
  BaseDocument* doc = nullptr;
  BaseObject* op = nullptr;
  BaseContainer* bc = nullptr;
  LONG mode = 0;
  LONG flags = 0;
  AtomArray* result = nullptr;

  ModelingCommandData() = default;
  ~ModelingCommandData();
  ModelingCommandData(const ModelingCommandData&) = delete;
  ModelingCommandData& operator=(const ModelingCommandData&) = delete;
};

// MCOMMAND_CURRENTSTATETOOBJECT: data.op as it currently shows, its enabled deformers applied, as
// a new polygon object in data.result; an object with children other than deformers comes as a
// hierarchy under a new null object. False (and no result) for what the host cannot evaluate:
// anything but polygon and null objects in that hierarchy, an unknown command, memory short.
Bool SendModelingCommand(LONG command, ModelingCommandData& data);
