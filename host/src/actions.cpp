// Acting as the user: commands, evaluation, attribute-panel buttons and parameter states.
#include <utility>

#include "host.h"
#include "scene_access.h"
#include "scene_links.h"

namespace host {
namespace {

int actionDepth = 0;
uint64_t actionCounter = 0, runningAction = 0;

// Marks the extent of one host action; nested scopes belong to the outermost one.
struct ActionScope {
  ActionScope() {
    if (actionDepth++ == 0) runningAction = ++actionCounter;
  }
  ~ActionScope() {
    if (--actionDepth == 0) runningAction = 0;
  }
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;
};

bool isExpressionTag(const BaseTag* tag) {
  if (!tag->GetNodeData()) return false;
  const RegisteredPlugin* p = findPlugin(tag->GetType());
  return p && p->kind == PluginKind::Tag && (p->info & TAG_EXPRESSION) != 0;
}

// Expression tags in tree order (depth first), as (object, tag) serials.
void collectExpressions(const BaseObject* op, std::vector<std::pair<uint64_t, uint64_t>>& out) {
  for (; op; op = op->GetNext()) {
    for (const BaseTag* tag = op->GetFirstTag(); tag; tag = tag->GetNext())
      if (isExpressionTag(tag)) out.emplace_back(op->GetSerial(), tag->GetSerial());
    collectExpressions(op->GetDown(), out);
  }
}

}  // namespace

uint64_t currentAction() { return runningAction; }

void asAction(const std::function<void()>& fn) {
  ActionScope scope;
  if (fn) fn();
}

CommandResult runCommand(LONG pluginId, BaseDocument* doc) {
  CommandResult r;
  RegisteredPlugin* p = findPlugin(pluginId);
  if (!p || p->kind != PluginKind::Command || !p->data) return r;
  r.found = true;
  if (!doc) return r;
  CommandData* cmd = static_cast<CommandData*>(p->data);
  ActionScope scope;
  r.enabled = (cmd->GetState(doc) & CMD_ENABLED) != 0;
  if (r.enabled) {
    r.executed = true;
    r.result = cmd->Execute(doc);
  }
  return r;
}

void evaluate(BaseDocument* doc) {
  if (!doc) return;
  ActionScope scope;
  std::vector<std::pair<uint64_t, uint64_t>> work;
  collectExpressions(doc->GetFirstObject(), work);
  // An earlier tag may have removed a later one or moved it elsewhere: look each up again.
  for (const auto& [opSerial, tagSerial] : work) {
    BaseTag* tag = static_cast<BaseTag*>(resolveLink(tagSerial, doc, 0));
    BaseObject* op = tag ? tag->GetObject() : nullptr;
    if (!op || op->GetSerial() != opSerial || !tag->GetNodeData()) continue;
    TagData* data = static_cast<TagData*>(tag->GetNodeData());
    data->Execute(static_cast<TagNode*>(tag), doc, op, nullptr, 0, EXECUTIONFLAGS(0));
  }
}

bool pressButton(BaseList2D* node, LONG buttonId) {
  if (!node) return false;
  ActionScope scope;
  DescriptionCommand dc;
  dc.id = DescID(DescLevel(buttonId));
  return node->Message(MSG_DESCRIPTION_COMMAND, &dc);
}

bool isParameterEnabled(BaseList2D* node, LONG paramId) {
  if (!node) return false;
  NodeData* data = node->GetNodeData();
  if (!data) return true;
  return data->GetDEnabling(node, DescID(DescLevel(paramId)), GeData(), DESCFLAGS_ENABLE(0), nullptr);
}

}  // namespace host
