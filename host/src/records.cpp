// Records of what the plug-in did: console lines, node messages, redraws and undo brackets.
#include <cstdio>

#include "host.h"
#include "scene_access.h"

namespace host {
namespace {

// Collects what plug-in code does as it runs, for the host to look at afterwards. GePrint,
// DrawViews and the record and note functions add to one shared Records object, each list in call
// order. The accessors return references into that object, so what they show changes with later
// calls and is emptied by clearRecords.
struct Records {
  std::vector<std::string> console;
  std::vector<MessageRecord> messages;
  std::vector<LONG> redraws;
  std::vector<LONG> strings;
  LONG brackets = 0;
  bool echo = false;
};
Records& records() {
  static Records r;
  return r;
}

}  // namespace

const std::vector<std::string>& consoleLines() { return records().console; }
const std::vector<MessageRecord>& messages() { return records().messages; }
const std::vector<LONG>& drawViewsCalls() { return records().redraws; }
LONG undoBracketCount() { return records().brackets; }
const std::vector<LONG>& stringLoads() { return records().strings; }

// The echo setting is left as it is; it is a mode, not a record.
void clearRecords() {
  Records& r = records();
  r.console.clear();
  r.messages.clear();
  r.redraws.clear();
  r.strings.clear();
  r.brackets = 0;
}

// Compares serials rather than addresses, because a new node may get the address of a freed one.
int countMessages(const GeListNode* node, LONG type) {
  if (!node) return 0;
  int n = 0;
  for (const MessageRecord& m : records().messages)
    if (m.node == node->GetSerial() && m.type == type) ++n;
  return n;
}

void echoConsole(bool on) { records().echo = on; }

// Copies the serial and name, so the record outlives the node, which must not be null here.
void recordMessage(const BaseList2D* node, LONG type) {
  records().messages.push_back(MessageRecord{node->GetSerial(), node->GetName().str(), type});
}

void noteUndoBracket() { ++records().brackets; }

void noteStringLoad(LONG id) { records().strings.push_back(id); }

}  // namespace host

void GePrint(const String& text) {
  host::Records& r = host::records();
  r.console.push_back(text.str());
  if (r.echo) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so the output is out even if the plug-in crashes next.
    std::fflush(stdout);
  }
}

Bool DrawViews(LONG flags, BaseDraw* bd) {
  (void)bd;
  host::records().redraws.push_back(flags);
  return true;
}
