// The viewport drawing pass: drawable tags, then the active tool, into one view.
#include <utility>
#include <vector>

#include "host.h"
#include "host_tool.h"
#include "host_view.h"

namespace host {
namespace {

bool isDrawableTag(const BaseTag* tag) {
  if (!tag->GetNodeData()) return false;
  const RegisteredPlugin* p = findPlugin(tag->GetType());
  return p && p->kind == PluginKind::Tag && (p->info & TAG_VISIBLE) != 0;
}

void collectDrawable(BaseObject* op, std::vector<std::pair<BaseObject*, BaseTag*>>& out) {
  for (; op; op = op->GetNext()) {
    for (BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (isDrawableTag(tag)) out.emplace_back(op, tag);
    collectDrawable(op->GetDown(), out);
  }
}

}  // namespace

DrawPassResult drawPass(BaseDocument* doc, View& view) {
  DrawPassResult r;
  view.beginPass();
  if (!doc) return r;
  asAction([&] {
    // Drawing reads the scene only, so the list stays valid while the tags draw.
    std::vector<std::pair<BaseObject*, BaseTag*>> tags;
    collectDrawable(doc->GetFirstObject(), tags);
    for (auto& [op, tag] : tags) {
      static_cast<TagData*>(tag->GetNodeData())->Draw(static_cast<TagNode*>(tag), op, &view, nullptr);
      ++r.tagsDrawn;
    }
    if (ToolData* tool = activeTool()) {
      r.toolDrawn = true;
      r.toolResult = tool->Draw(doc, *toolSettings(activeToolId()), &view, nullptr, nullptr, TOOLDRAWFLAGS(0));
    }
  });
  return r;
}

}  // namespace host
