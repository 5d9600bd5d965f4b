// Base behaviour of the plug-in classes and bitmaps: what a plug-in gets by not overriding.
#include "c4d.h"
#include "host_alloc.h"

// Supplies the answers a plug-in class gives when it leaves a method alone, and the allocation and
// set-up of bitmaps. The defaults are neutral: lifecycle calls such as Init and Message succeed so
// that nothing is blocked, while calls that would supply or handle something answer false, zero or
// null. Bitmaps are made in two steps, Alloc for an empty one and Init for its pixels, and end in
// Free.
BaseData::~BaseData() {}

// ---- NodeData ---------------------------------------------------------------------------------

Bool NodeData::Init(GeListNode*) { return true; }
// Runs from the PluginTag destructor just before the instance is deleted, so an override can still
// use the node.
void NodeData::Free(GeListNode*) {}
Bool NodeData::Read(GeListNode*, HyperFile*, LONG) { return true; }
Bool NodeData::Write(GeListNode*, HyperFile*) { return true; }
Bool NodeData::Message(GeListNode*, LONG, void*) { return true; }
Bool NodeData::CopyTo(NodeData*, GeListNode*, GeListNode*, LONG, AliasTrans*) { return true; }
void NodeData::GetBubbleHelp(GeListNode*, String&) {}
BaseDocument* NodeData::GetDocument(GeListNode* node) { return node ? node->GetDocument() : nullptr; }
LONG NodeData::GetBranchInfo(GeListNode*, void*, LONG, LONG) { return 0; }
// Adds nothing to the host's answer: GeListNode::IsInstanceOf asks here last, after its own type
// tree.
Bool NodeData::IsInstanceOf(const GeListNode*, LONG) const { return false; }
// The description calls answer "not handled": the host's own defaults apply.
Bool NodeData::GetDDescription(GeListNode*, Description*, DESCFLAGS_DESC&) { return false; }
Bool NodeData::GetDParameter(GeListNode*, const DescID&, GeData&, DESCFLAGS_GET&) { return false; }
// True, unlike the description calls around it: a parameter stays enabled unless the plug-in says
// otherwise.
Bool NodeData::GetDEnabling(GeListNode*, const DescID&, const GeData&, DESCFLAGS_ENABLE, const BaseContainer*) {
  return true;
}
Bool NodeData::SetDParameter(GeListNode*, const DescID&, const GeData&, DESCFLAGS_SET&) { return false; }
Bool NodeData::TranslateDescID(GeListNode*, const DescID&, DescID&, BaseList2D*&) { return false; }
Bool NodeData::IsDocumentRelated(const GeListNode*, Bool&) const { return false; }

// ---- TagData, CommandData, ToolData -----------------------------------------------------------

Bool TagData::Draw(TagNode*, BaseObject*, BaseDraw*, BaseDrawHelp*) { return true; }
LONG TagData::Execute(TagNode*, BaseDocument*, BaseObject*, BaseThread*, LONG, EXECUTIONFLAGS) {
  return EXECUTIONRESULT_OK;
}
Bool TagData::AddToExecution(TagNode*, PriorityList*) { return false; }

Bool CommandData::Execute(BaseDocument*) { return false; }
Bool CommandData::ExecuteSubID(BaseDocument*, LONG) { return false; }
// A command is enabled by default although the default Execute does nothing and returns false.
LONG CommandData::GetState(BaseDocument*) { return CMD_ENABLED; }
Bool CommandData::GetSubContainer(BaseDocument*, BaseContainer&) { return false; }
Bool CommandData::RestoreLayout(void*) { return false; }
String CommandData::GetScriptName() { return String(); }
Bool CommandData::Message(LONG, void*) { return true; }

Bool ToolData::InitTool(BaseDocument*, BaseContainer&, BaseThread*) { return true; }
void ToolData::FreeTool(BaseDocument*, BaseContainer&) {}
Bool ToolData::MouseInput(BaseDocument*, BaseContainer&, BaseDraw*, EditorWindow*, const BaseContainer&) {
  return false;
}
Bool ToolData::KeyboardInput(BaseDocument*, BaseContainer&, BaseDraw*, EditorWindow*, const BaseContainer&) {
  return false;
}
LONG ToolData::GetState(BaseDocument*) { return CMD_ENABLED; }
Bool ToolData::GetCursorInfo(BaseDocument*, BaseContainer&, BaseDraw*, Real, Real, BaseContainer&) { return true; }
LONG ToolData::Draw(BaseDocument*, BaseContainer&, BaseDraw*, BaseDrawHelp*, BaseThread*, TOOLDRAWFLAGS) {
  return TOOLDRAW_AXIS;
}
SubDialog* ToolData::AllocSubDialog(BaseContainer*) { return nullptr; }
Bool ToolData::Message(BaseDocument*, BaseContainer&, LONG, void*) { return true; }

// ---- BaseBitmap -------------------------------------------------------------------------------

BaseBitmap* BaseBitmap::Alloc() {
  // Checked before the real allocation, so a refused one looks to the caller just like running out
  // of memory.
  if (!host::allocationAllowed()) return nullptr;
  return new (std::nothrow) BaseBitmap;
}

// Takes the pointer by reference to clear the caller's copy; null is fine, since deleting null
// does nothing.
void BaseBitmap::Free(BaseBitmap*& bmp) {
  delete bmp;
  bmp = nullptr;
}

Bool BaseBitmap::Init(LONG width, LONG height, LONG bitsPerPixel) {
  if (width < 1 || height < 1) return false;
  try {
    // Four bytes a pixel whatever bitsPerPixel says: 2 by 3 pixels take 24 bytes, all zero. The
    // factors are widened first because 40000 * 40000 * 4 does not fit in 32 bits.
    rgba_.assign(size_t(width) * size_t(height) * 4, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Set only once the memory is there, so running out of it leaves the old size in place.
  width_ = width;
  height_ = height;
  bits_ = bitsPerPixel;
  return true;
}
