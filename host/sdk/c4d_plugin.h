// Plug-in data classes, registration, resources and the host's global services.
#pragma once

#include <new>
#include <vector>

#include "c4d_container.h"
#include "c4d_gui.h"
#include "c4d_memory.h"
#include "c4d_scene.h"
#include "c4d_types.h"

class BaseDraw;
class BaseDrawHelp;
class BaseThread;
class EditorWindow;
class HyperFile;
class Description;
class PriorityList;
class BaseBitmap;

#ifdef API_R12
enum EXECUTIONFLAGS { EXECUTIONFLAGS_0 = 0 };
enum TOOLDRAWFLAGS { TOOLDRAWFLAGS_0 = 0 };
enum DESCFLAGS_ENABLE { DESCFLAGS_ENABLE_0 = 0 };
enum DESCFLAGS_DESC { DESCFLAGS_DESC_0 = 0 };
enum DESCFLAGS_GET { DESCFLAGS_GET_0 = 0 };
enum DESCFLAGS_SET { DESCFLAGS_SET_0 = 0 };
typedef BaseTag TagNode;  // the tag node that TagData::Execute and Draw receive
#else
typedef LONG EXECUTIONFLAGS;
typedef LONG TOOLDRAWFLAGS;
typedef LONG DESCFLAGS_ENABLE;
typedef LONG DESCFLAGS_DESC;
typedef LONG DESCFLAGS_GET;
typedef LONG DESCFLAGS_SET;
typedef PluginTag TagNode;
#endif

// Results of TagData::Execute.
enum { EXECUTIONRESULT_OK = 0 };
// Results of ToolData::Draw.
enum { TOOLDRAW_0 = 0, TOOLDRAW_HANDLES = 1, TOOLDRAW_AXIS = 2 };
// Enabled state answered by GetState.
enum { CMD_ENABLED = 0x40000000 };

// Base of every plug-in class the host calls. Instances come from the host's non-throwing
// allocator: create them with new (std::nothrow); the host destroys them with delete.
class BaseData {
 public:
  virtual ~BaseData();
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* p) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
};

class NodeData : public BaseData {
 public:
  virtual Bool Init(GeListNode* node);
  virtual void Free(GeListNode* node);
  virtual Bool Read(GeListNode* node, HyperFile* hf, LONG level);
  virtual Bool Write(GeListNode* node, HyperFile* hf);
  virtual Bool Message(GeListNode* node, LONG type, void* data);
  virtual Bool CopyTo(NodeData* dest, GeListNode* snode, GeListNode* dnode, LONG flags, AliasTrans* trn);
  virtual void GetBubbleHelp(GeListNode* node, String& str);
  virtual BaseDocument* GetDocument(GeListNode* node);
  virtual LONG GetBranchInfo(GeListNode* node, void* info, LONG max, LONG flags);
  virtual Bool IsInstanceOf(const GeListNode* node, LONG type) const;
  virtual Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags);
  virtual Bool GetDParameter(GeListNode* node, const DescID& id, GeData& t_data, DESCFLAGS_GET& flags);
  virtual Bool GetDEnabling(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_ENABLE flags,
                            const BaseContainer* itemdesc);
  virtual Bool SetDParameter(GeListNode* node, const DescID& id, const GeData& t_data, DESCFLAGS_SET& flags);
  virtual Bool TranslateDescID(GeListNode* node, const DescID& id, DescID& res_id, BaseList2D*& res_at);
  virtual Bool IsDocumentRelated(const GeListNode* node, Bool& docrelated) const;

  // The node this instance belongs to (set by the host).
  GeListNode* Get() const { return node_; }

 private:
  GeListNode* node_ = nullptr;
  friend struct host::SceneAccess;
};

typedef NodeData* DataAllocator();

class TagData : public NodeData {
 public:
  virtual Bool Draw(TagNode* tag, BaseObject* op, BaseDraw* bd, BaseDrawHelp* bh);
  virtual LONG Execute(TagNode* tag, BaseDocument* doc, BaseObject* op, BaseThread* bt, LONG priority,
                       EXECUTIONFLAGS flags);
  virtual Bool AddToExecution(TagNode* tag, PriorityList* list);
};

class CommandData : public BaseData {
 public:
  virtual Bool Execute(BaseDocument* doc);
  virtual Bool ExecuteSubID(BaseDocument* doc, LONG subid);
  virtual LONG GetState(BaseDocument* doc);
  virtual Bool GetSubContainer(BaseDocument* doc, BaseContainer& submenu);
  virtual Bool RestoreLayout(void* secret);
  virtual String GetScriptName();
  virtual Bool Message(LONG type, void* data);
};

class ToolData : public BaseData {
 public:
  virtual Bool InitTool(BaseDocument* doc, BaseContainer& data, BaseThread* bt);
  virtual void FreeTool(BaseDocument* doc, BaseContainer& data);
  virtual Bool MouseInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                          const BaseContainer& msg);
  virtual Bool KeyboardInput(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, EditorWindow* win,
                             const BaseContainer& msg);
  virtual LONG GetState(BaseDocument* doc);
  virtual Bool GetCursorInfo(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, Real x, Real y,
                             BaseContainer& bc);
  virtual LONG Draw(BaseDocument* doc, BaseContainer& data, BaseDraw* bd, BaseDrawHelp* bh, BaseThread* bt,
                    TOOLDRAWFLAGS flags);
  virtual SubDialog* AllocSubDialog(BaseContainer* bc);
  virtual Bool Message(BaseDocument* doc, BaseContainer& data, LONG type, void* t_data);
};

// Bitmaps: icons and canvases hand their pixels over in one.
class BaseBitmap {
 public:
  static BaseBitmap* Alloc();
  static void Free(BaseBitmap*& bmp);
  Bool Init(LONG width, LONG height, LONG bitsPerPixel);
  LONG GetBw() const { return width_; }
  LONG GetBh() const { return height_; }
  LONG GetBt() const { return bits_; }
  // Rows top to bottom, 4 bytes (RGBA) a pixel.
  const std::vector<unsigned char>& Pixels() const { return rgba_; }
  std::vector<unsigned char>& Pixels() { return rgba_; }
  // The file the bitmap was loaded from, if any.
  const String& SourceFile() const { return source_; }
  void SetSourceFile(const String& file) { source_ = file; }

 private:
  LONG width_ = 0, height_ = 0, bits_ = 0;
  std::vector<unsigned char> rgba_;
  String source_;
};

namespace host { struct PluginResources; }

// The plug-in's resource: its string table, dialogs and descriptions, read from its res/ folder.
class GeResource {
 public:
  GeResource() = default;
  GeResource(const GeResource&) = delete;
  GeResource& operator=(const GeResource&) = delete;
  ~GeResource() { Free(); }
  // Reads the resource of the plug-in's own folder (the one handed to c4d_main).
  Bool Init();
  Bool Init(const String& pluginFolder);
  void Free();
  String LoadString(LONG id) const;
  const host::PluginResources* Data() const { return data_; }
  const String& Folder() const { return folder_; }

 private:
  host::PluginResources* data_ = nullptr;
  String folder_;
};

// The plug-in's resource; defined by the SDK part compiled into the plug-in.
extern GeResource resource;
// The plug-in folder handed over by the host at initialisation (empty before).
const String& GeGetPluginPath();

String GeLoadString(LONG id);

// Loads an image file; null when it is missing or unreadable.
BaseBitmap* LoadBitmapFile(const String& path);

// A bitmap loaded from the plug-in's resource folder, released when it goes out of scope.
class AutoBitmap {
 public:
  explicit AutoBitmap(const String& name);
  ~AutoBitmap() { BaseBitmap::Free(bmp_); }
  AutoBitmap(const AutoBitmap&) = delete;
  AutoBitmap& operator=(const AutoBitmap&) = delete;
  operator BaseBitmap*() const { return bmp_; }

 private:
  BaseBitmap* bmp_;
};

// Registration: on success the host owns dat and destroys it when the plug-in is unloaded;
// on failure ownership stays with the caller. A null dat fails at once.
#ifdef API_R12
typedef BaseBitmap* IconArg;
#else
typedef const String& IconArg;
#endif
Bool RegisterCommandPlugin(LONG id, const String& name, LONG info, IconArg icon, const String& help, CommandData* dat);
Bool RegisterToolPlugin(LONG id, const String& name, LONG info, IconArg icon, const String& help, ToolData* dat);
Bool RegisterTagPlugin(LONG id, const String& name, LONG info, DataAllocator* g, const String& description,
                       IconArg icon, LONG disklevel);

void GePrint(const String& text);

// Redraw flags.
enum {
  DRAWFLAGS_NO_THREAD = 0x2,
  DRAWFLAGS_FORCEFULLREDRAW = 0x4,
  DRAWFLAGS_NO_ANIMATION = 0x100,
  DRAWFLAGS_ONLY_ACTIVE_VIEW = 0x400
};
Bool DrawViews(LONG flags, BaseDraw* bd = nullptr);

// Entry points the plug-in defines.
Bool PluginStart();
void PluginEnd();
Bool PluginMessage(LONG id, void* data);

// c4d_main's action codes and the table the host hands over with the first.
enum {
  C4DPL_INIT_SYS = 1,
  C4DPL_START = 2,
  C4DPL_END = 3,
  C4DPL_INIT_VERSION = 4,
  C4DPL_MESSAGE = 6
};
struct C4D_HostTable {
  LONG version;  // the host's interface version, e.g. 12000
  const char* hostName;
};
extern "C" LONG c4d_main(LONG action, void* p1, void* p2, void* p3);
