// The scene: documents, objects, tags, and the node tree they live in.
#pragma once

#include <vector>

#include "c4d_container.h"
#include "c4d_select.h"
#include "c4d_types.h"

class BaseDocument;
class BaseObject;
class BaseTag;
class NodeData;
class AliasTrans;
namespace host {
struct SceneAccess;
struct UndoState;
}  // namespace host

// Object messages.
enum {
  MSG_POINTS_CHANGED = 5,
  MSG_UPDATE = 7,
  MSG_DESCRIPTION_COMMAND = 18
};

// Undo entry types.
enum {
  UNDOTYPE_CHANGE = 40,
  UNDOTYPE_CHANGE_SELECTION = 43,
  UNDOTYPE_NEW = 44
};

// Copy flags of GetClone: 4 leaves the children out, 8 the animation; 12 both.
enum {
  COPYFLAGS_NO_HIERARCHY = 4,
  COPYFLAGS_NO_ANIMATION = 8
};

// Editor, render and deform modes.
enum { MODE_ON = 0, MODE_OFF = 1, MODE_UNDEF = 2 };

// Info flags of objects (bit 0: a deformer of its parent) and of plug-in tags.
enum {
  OBJECT_MODIFIER = 1,
  TAG_VISIBLE = 1,
  TAG_MULTIPLE = 2,
  TAG_EXPRESSION = 8,
  PLUGINFLAG_HIDE = 0x20000000
};

// Description command record sent with MSG_DESCRIPTION_COMMAND.
struct DescLevel {
  LONG id = 0, dtype = 0, creator = 0;
  DescLevel() = default;
  explicit DescLevel(LONG i, LONG t = 0, LONG c = 0) : id(i), dtype(t), creator(c) {}
};
class DescID {
 public:
  DescID() = default;
  explicit DescID(const DescLevel& l1) : levels_{l1} {}
  explicit DescID(LONG id) : levels_{DescLevel(id)} {}
  LONG GetDepth() const { return LONG(levels_.size()); }
  const DescLevel& operator[](LONG pos) const;
  void PushId(const DescLevel& l) { levels_.push_back(l); }

 private:
  std::vector<DescLevel> levels_;
};
struct DescriptionCommand {
  DescID id;
};

class GeListNode {
 public:
  GeListNode(const GeListNode&) = delete;
  GeListNode& operator=(const GeListNode&) = delete;
  virtual ~GeListNode();

  LONG GetType() const { return type_; }
  // True when this node's type is type or derives from it.
  Bool IsInstanceOf(LONG type) const;
  LONG GetInfo() const;
  // The plug-in instance behind a plug-in node, else null.
  NodeData* GetNodeData() const { return nodeData_; }
  // The document that holds the node, or null.
  BaseDocument* GetDocument() const;
  GeListNode* GetNext() const { return next_; }
  GeListNode* GetPred() const { return pred_; }
  GeListNode* GetUp() const { return up_; }
  GeListNode* GetDown() const { return down_; }
  // The node's serial number: unique for the run of the host, kept by undo.
  uint64_t GetSerial() const { return serial_; }

 protected:
  explicit GeListNode(LONG type);
  // Copies this node's own state (not its place in the tree) into dest, a node of the same class.
  virtual void CopyStateTo(GeListNode* dest) const;
  virtual GeListNode* NewSameKind() const = 0;

  LONG type_;
  LONG info_ = 0;
  NodeData* nodeData_ = nullptr;
  uint64_t serial_;
  GeListNode* next_ = nullptr;
  GeListNode* pred_ = nullptr;
  GeListNode* up_ = nullptr;
  GeListNode* down_ = nullptr;
  BaseDocument* doc_ = nullptr;  // set on the root-level nodes of a document and found from any node
  friend struct host::SceneAccess;
};

class BaseList2D : public GeListNode {
 public:
  String GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }
  BaseContainer* GetDataInstance() { return &data_; }
  const BaseContainer* GetDataInstance() const { return &data_; }
  BaseContainer GetData() const { return data_; }
  void SetData(const BaseContainer& bc) { data_ = bc; }
  // Sends the node a message; the host records it, and a plug-in node's instance receives it.
  Bool Message(LONG type, void* data = nullptr);

 protected:
  explicit BaseList2D(LONG type) : GeListNode(type) {}
  void CopyStateTo(GeListNode* dest) const override;
  String name_;
  BaseContainer data_;
};

class BaseTag : public BaseList2D {
 public:
  // A tag of a built-in type or of a registered plug-in tag; null when the type is unknown.
  static BaseTag* Alloc(LONG type);
  static void Free(BaseTag*& tag);
  BaseObject* GetObject() const;
  BaseTag* GetNext() const { return static_cast<BaseTag*>(next_); }
  BaseTag* GetPred() const { return static_cast<BaseTag*>(pred_); }
  void Remove();
  BaseTag* GetClone(LONG flags = 0, AliasTrans* trn = nullptr) const;

 protected:
  explicit BaseTag(LONG type) : BaseList2D(type) {}
  GeListNode* NewSameKind() const override;
  friend struct host::SceneAccess;
};

// A plug-in tag: a tag node whose behaviour comes from a registered TagData.
class PluginTag : public BaseTag {
 public:
  // Hands the plug-in instance its Free, then deletes it.
  ~PluginTag() override;

 protected:
  explicit PluginTag(LONG type) : BaseTag(type) {}
  GeListNode* NewSameKind() const override;
  friend struct host::SceneAccess;
};

// A tag holding one fixed-size record per element.
class VariableTag : public BaseTag {
 public:
  static VariableTag* Alloc(LONG type, LONG count);
  LONG GetDataCount() const { return count_; }
  const void* GetDataAddressR() const { return bytes_.data(); }
  void* GetDataAddressW() { return bytes_.data(); }
  // Bytes per record.
  LONG GetDataSize() const { return recordSize_; }
  Bool Resize(LONG count);

 protected:
  VariableTag(LONG type, LONG recordSize) : BaseTag(type), recordSize_(recordSize) {}
  void CopyStateTo(GeListNode* dest) const override;
  GeListNode* NewSameKind() const override;
  LONG count_ = 0;
  LONG recordSize_;
  std::vector<unsigned char> bytes_;
  friend struct host::SceneAccess;
};

struct UVWStruct {
  Vector a, b, c, d;
  UVWStruct() = default;
  UVWStruct(const Vector& ia, const Vector& ib, const Vector& ic, const Vector& id) : a(ia), b(ib), c(ic), d(id) {}
};

typedef void* UVWHandle;
typedef const void* ConstUVWHandle;

class UVWTag : public VariableTag {
 public:
  static UVWTag* Alloc(LONG count);
#ifdef API_R12
  UVWHandle GetDataAddressW() { return VariableTag::GetDataAddressW(); }
  ConstUVWHandle GetDataAddressR() const { return VariableTag::GetDataAddressR(); }
  static void Get(ConstUVWHandle data, LONG i, UVWStruct& uvw) { uvw = static_cast<const UVWStruct*>(data)[i]; }
  static void Set(UVWHandle data, LONG i, const UVWStruct& uvw) { static_cast<UVWStruct*>(data)[i] = uvw; }
#else
  UVWStruct GetSlow(LONG i) const { return static_cast<const UVWStruct*>(VariableTag::GetDataAddressR())[i]; }
  void SetSlow(LONG i, const UVWStruct& uvw) { static_cast<UVWStruct*>(VariableTag::GetDataAddressW())[i] = uvw; }
#endif

 protected:
  UVWTag() : VariableTag(Tuvw, LONG(sizeof(UVWStruct))) {}
  GeListNode* NewSameKind() const override;
  friend struct host::SceneAccess;
};

class SelectionTag : public BaseTag {
 public:
  // type is Tpolygonselection or Tpointselection.
  static SelectionTag* Alloc(LONG type);
  BaseSelect* GetBaseSelect() { return &select_; }

 protected:
  explicit SelectionTag(LONG type) : BaseTag(type) {}
  void CopyStateTo(GeListNode* dest) const override;
  GeListNode* NewSameKind() const override;
  BaseSelect select_;
  friend struct host::SceneAccess;
};

// Texture tag settings.
enum {
  TEXTURETAG_MATERIAL = 1010,    // the material's name (the stand-in host has no material objects)
  TEXTURETAG_RESTRICTION = 1006  // name of the selection tag it is restricted to
};

class BaseObject : public BaseList2D {
 public:
  // An object of a built-in type; null when the type is unknown.
  static BaseObject* Alloc(LONG type);
  // Removes the object from its document and frees it with its children and tags.
  static void Free(BaseObject*& op);

  BaseObject* GetNext() const { return static_cast<BaseObject*>(next_); }
  BaseObject* GetPred() const { return static_cast<BaseObject*>(pred_); }
  BaseObject* GetUp() const { return static_cast<BaseObject*>(up_); }
  BaseObject* GetDown() const { return static_cast<BaseObject*>(down_); }
  void InsertUnder(BaseObject* parent);
  void InsertUnderLast(BaseObject* parent);
  void InsertAfter(BaseObject* pred);
  void InsertBefore(BaseObject* next);
  void Remove();

  BaseTag* GetFirstTag() const { return firstTag_; }
  // The nr-th tag of the given type, or null.
  BaseTag* GetTag(LONG type, LONG nr = 0) const;
  // Creates a tag (through the registered allocator for plug-in tags) and inserts it after pred
  // (first when pred is null); null when the type is unknown or memory is short.
  BaseTag* MakeTag(LONG type, BaseTag* pred = nullptr);
  // Takes ownership of tag and inserts it after pred (first when pred is null).
  void InsertTag(BaseTag* tag, BaseTag* pred = nullptr);

  Vector GetPos() const { return pos_; }
  void SetPos(const Vector& v) { pos_ = v; }
  Vector GetScale() const { return scale_; }
  void SetScale(const Vector& v) { scale_ = v; }
  Vector GetRot() const { return rot_; }
  void SetRot(const Vector& v) { rot_ = v; }
  // Local matrix: move(pos) * rotation(rot) * scale(scale).
  Matrix GetMl() const;
  void SetMl(const Matrix& m);
  Matrix GetMg() const;
  void SetMg(const Matrix& m);
  // Bounding-box centre and half size in the object's own coordinates; zero without points.
  virtual Vector GetMp() const;
  virtual Vector GetRad() const;

  LONG GetEditorMode() const { return editorMode_; }
  void SetEditorMode(LONG mode) { editorMode_ = mode; }
  LONG GetRenderMode() const { return renderMode_; }
  void SetRenderMode(LONG mode) { renderMode_ = mode; }
  Bool GetDeformMode() const { return deformMode_; }
  void SetDeformMode(Bool on) { deformMode_ = on; }

  BaseObject* GetClone(LONG flags = 0, AliasTrans* trn = nullptr) const;
  ~BaseObject() override;

 protected:
  explicit BaseObject(LONG type) : BaseList2D(type) {}
  void CopyStateTo(GeListNode* dest) const override;
  GeListNode* NewSameKind() const override;
  Vector pos_, rot_, scale_{1, 1, 1};
  LONG editorMode_ = MODE_UNDEF, renderMode_ = MODE_UNDEF;
  Bool deformMode_ = true;
  BaseTag* firstTag_ = nullptr;
  friend struct host::SceneAccess;
};

class PointObject : public BaseObject {
 public:
  LONG GetPointCount() const { return LONG(points_.size()); }
  const Vector* GetPointR() const { return points_.data(); }
  Vector* GetPointW() { return points_.data(); }
  BaseSelect* GetPointS() { return &pointS_; }
  BaseSelect* GetPointH() { return &pointH_; }
  Vector GetMp() const override;
  Vector GetRad() const override;

 protected:
  explicit PointObject(LONG type) : BaseObject(type) {}
  void CopyStateTo(GeListNode* dest) const override;
  GeListNode* NewSameKind() const override;
  std::vector<Vector> points_;
  BaseSelect pointS_, pointH_;
  friend struct host::SceneAccess;
};

class PolygonObject : public PointObject {
 public:
  static PolygonObject* Alloc(LONG pointCount, LONG polygonCount);
  LONG GetPolygonCount() const { return LONG(polygons_.size()); }
  const CPolygon* GetPolygonR() const { return polygons_.data(); }
  CPolygon* GetPolygonW() { return polygons_.data(); }
  BaseSelect* GetPolygonS() { return &polyS_; }
  BaseSelect* GetPolygonH() { return &polyH_; }
  // Edges are numbered 4 * polygon + side (side 0: a-b, 1: b-c, 2: c-d, 3: d-a).
  BaseSelect* GetEdgeS() { return &edgeS_; }
  BaseSelect* GetEdgeH() { return &edgeH_; }
  Bool ResizeObject(LONG pointCount, LONG polygonCount);

 protected:
  PolygonObject() : PointObject(Opolygon) {}
  void CopyStateTo(GeListNode* dest) const override;
  GeListNode* NewSameKind() const override;
  std::vector<CPolygon> polygons_;
  BaseSelect polyS_, polyH_, edgeS_, edgeH_;
  friend struct host::SceneAccess;
};

class BaseDocument : public BaseList2D {
 public:
  static BaseDocument* Alloc();
  static void Free(BaseDocument*& doc);
  ~BaseDocument() override;

  BaseObject* GetFirstObject() const { return static_cast<BaseObject*>(down_); }
  // Inserts op under parent (top level when null) after pred (first when null). With checknames
  // the name is made unique among all objects of the document by appending ".1", ".2", ...
  void InsertObject(BaseObject* op, BaseObject* parent, BaseObject* pred, Bool checknames = false);
  BaseObject* SearchObject(const String& name) const;

  BaseObject* GetActiveObject() const;
  BaseTag* GetActiveTag() const;
  // Mode 0: op becomes the only active object; nothing else changes.
  void SetActiveObject(BaseObject* op, LONG mode = 0);
  void SetActiveTag(BaseTag* tag, LONG mode = 0);

  // Undo: entries keep a snapshot of their element as it was when added.
  Bool StartUndo();
  Bool AddUndo(LONG type, void* element);
  Bool EndUndo();
  // Undoes the last step; false when there is none.
  Bool DoUndo();

 protected:
  BaseDocument();
  GeListNode* NewSameKind() const override;
  uint64_t activeObject_ = 0, activeTag_ = 0;
  host::UndoState* undo_ = nullptr;
  friend struct host::SceneAccess;
};

BaseDocument* GetActiveDocument();
