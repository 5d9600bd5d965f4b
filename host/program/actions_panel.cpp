// Script actions for a tool's settings panel: opening the active tool's panel as the host shows
// it, acting on its gadgets as the user does, and showing what they show.
//
// A panel is not modal: every action on it acts at once and calls the panel's Command with the
// gadget's ID, as one host action.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "host_dialog.h"
#include "host_panel.h"
#include "host_tool.h"
#include "script.h"

namespace {

using host::DialogAction;
using host::DialogNode;
using host::GadgetKind;
using script::Args;
using script::Context;
using script::Error;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Tells gadgets the user can act on from those that only hold or decorate others. A kind not
// listed here counts as a gadget.
bool isGadget(GadgetKind k) {
  return k != GadgetKind::Dialog && k != GadgetKind::Group && k != GadgetKind::StaticText &&
         k != GadgetKind::Separator;
}

// The panel's gadgets with an ID, in layout order.
void collect(DialogNode& n, std::vector<DialogNode*>& out) {
  // A negative ID marks a node a script cannot address, so it is left out. Its children are still
  // visited below, which is how gadgets inside groups are found although the group itself is not
  // listed.
  if (isGadget(n.kind) && n.id >= 0) out.push_back(&n);
  for (DialogNode& c : n.children) collect(c, out);
}

// Every action but 'panel open' reaches the panel through here, so each fails with the same error
// when none is open. It asks the host each time and keeps no pointer between calls.
SubDialog& panel() {
  SubDialog* p = host::openedPanel();
  if (!p) throw Error("no settings panel is open; 'panel open' first");
  return *p;
}

// The pointers lead into the dialog's own tree and are not copies. Use them before the next action
// runs, since a command may rebuild that tree. A panel without host state gives an empty list.
std::vector<DialogNode*> gadgets() {
  std::vector<DialogNode*> out;
  if (host::DialogState* st = panel().HostState()) collect(st->root, out);
  return out;
}

// GADGET: the gadget's ID or its symbol in the dialog resource.
DialogNode& findGadget(const std::string& word) {
  // Gathered along the way for the error below: by the time the loop ends without a match, it
  // holds the symbol of every gadget that has one.
  std::vector<std::string> symbols;
  for (DialogNode* n : gadgets()) {
    // IDs are compared as text, so "7" finds gadget 7 but "07" does not. The first match in layout
    // order wins. The check for an empty symbol keeps an empty word from matching a gadget that
    // has none.
    if (word == std::to_string(n->id) || (!n->symbol.empty() && word == n->symbol)) return *n;
    if (!n->symbol.empty()) symbols.push_back(n->symbol);
  }
  std::string near = script::closest(word, symbols);
  throw Error("the panel has no gadget " + quoted(word) + (near.empty() ? "" : "; closest: " + near));
}

// The ID alone, or the ID with its symbol in brackets, as in "12 (SYMBOL)". Used in error
// messages.
std::string name(const DialogNode& n) {
  return std::to_string(n.id) + (n.symbol.empty() ? "" : " (" + n.symbol + ")");
}

std::string entriesOf(const DialogNode& n) {
  std::string s;
  for (const auto& e : n.entries) s += (s.empty() ? "" : ", ") + std::to_string(e.first) + " " + quoted(e.second);
  return s;
}

// A choice's entry by its value or its label.
LONG entryValue(const DialogNode& n, const std::string& word) {
  // Label and value are tried together on each entry in turn, so the earlier entry wins. With
  // entries 0 '1' and 1 '2', the word "1" gives 0, by its label.
  for (const auto& e : n.entries)
    if (word == e.second || word == std::to_string(e.first)) return e.first;
  throw Error("choice " + name(n) + " has no entry " + quoted(word) + " (entries: " + entriesOf(n) + ")");
}

void openAction(Context&, const Args& a) {
  a.expectAtMost(0);
  const LONG tool = host::activeToolId();
  // A tool ID of 0 stands for no active tool.
  if (!tool) throw Error("no tool is active; activate one first ('uvmap activate')");
  std::string why;
  SubDialog* p = host::openPanel(tool, why);
  if (!p) throw Error(why);
  // The state may be null, in which case the title prints as empty quotes. The gadget count comes
  // from gadgets(), which asks the host for the open panel again and does not use p.
  const host::DialogState* st = p->HostState();
  std::printf("panel %s of tool %d open: %zu gadgets\n", quoted(st ? st->title : "").c_str(), int(tool),
              gadgets().size());
}

void closeAction(Context&, const Args& a) {
  a.expectAtMost(0);
  // Called only for its error: closing when no panel is open fails the script.
  panel();
  host::closePanel();
  std::printf("panel closed\n");
}

// Plays the action, then reports what the gadget shows.
void act(Context& ctx, DialogNode& n, const DialogAction& action) {
  // Taken before the action so that the difference afterwards counts the undo steps it made: 4
  // before and 5 after prints 1.
  const uint64_t stepsBefore = host::undoStepsMade(ctx.doc);
  // Copied now because n is part of the panel's tree and may be gone once the action has run.
  const LONG id = n.id;
  // An empty string means the action was played; otherwise it holds the reason, and the script
  // stops here without a report.
  std::string why = host::actNow(panel(), action);
  if (!why.empty()) throw Error("the panel refused: " + why);
  const size_t steps = size_t(host::undoStepsMade(ctx.doc) - stepsBefore);
  // The panel may have been rebuilt by its command: look the gadget up again.
  std::string shown;
  // Matches by ID alone. If the command removed the gadget, the text stays empty and '' is
  // printed. If it closed the panel, gadgets() throws.
  for (DialogNode* g : gadgets())
    if (g->id == id) shown = host::shownText(*g);
  std::printf("panel: %s; %d shows %s; %zu undo step(s) added\n", host::describe(action).c_str(), int(id),
              quoted(shown).c_str(), steps);
}

void typeAction(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  DialogNode& n = findGadget(a.word(0));
  // The number goes on as typed, in the unit the field shows; no conversion is done here.
  act(ctx, n, DialogAction::type(n.id, a.number(1)));
}

void arrowsAction(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  DialogNode& n = findGadget(a.word(0));
  const long clicks = a.integer(1);
  // Keeps the cast to LONG below from losing anything, as both limits fit in 32 bits.
  if (clicks < -1000000 || clicks > 1000000) throw Error("too many clicks");
  act(ctx, n, DialogAction::arrows(n.id, LONG(clicks)));
}

void pickAction(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  DialogNode& n = findGadget(a.word(0));
  // Checked before the entries are searched, so a gadget of another kind is named as such and not
  // reported as a choice that lacks the entry.
  if (n.kind != GadgetKind::ComboBox) throw Error("gadget " + name(n) + " is a " + host::gadgetKindName(n.kind) + ", not a choice");
  act(ctx, n, DialogAction::choose(n.id, entryValue(n, a.word(1))));
}

void tickAction(Context& ctx, const Args& a) {
  a.expectAtMost(2);
  DialogNode& n = findGadget(a.word(0));
  // Passes the wanted state, not a toggle, so the script need not know how the box stands now.
  act(ctx, n, DialogAction::check(n.id, a.flag(1)));
}

void pressAction(Context& ctx, const Args& a) {
  a.expectAtMost(1);
  DialogNode& n = findGadget(a.word(0));
  act(ctx, n, DialogAction::press(n.id));
}

void printPanel(Context&, const Args& a) {
  a.expectAtMost(0);
  const host::DialogState* st = panel().HostState();
  std::printf("panel %s of tool %d:\n", quoted(st ? st->title : "").c_str(), int(host::openedPanelTool()));
  // Same list and order as findGadget searches, so whatever is printed here can be addressed by
  // the ID or symbol in its row.
  for (const DialogNode* n : gadgets())
    std::printf("  %5d %-24s %-13s %s%s\n", int(n->id), n->symbol.c_str(), host::gadgetKindName(n->kind),
                host::shownText(*n).c_str(), n->enabled ? "" : "  (disabled)");
}

using script::near;

void expectShown(Context&, const Args& a) {
  // The kind is not known yet, so three words are let through here. The cases that take no
  // tolerance narrow it to two.
  a.expectAtMost(3);
  const DialogNode& n = findGadget(a.word(0));
  const std::string& want = a.word(1);
  bool ok = false;
  switch (n.kind) {
    case GadgetKind::EditNumber:
    case GadgetKind::EditNumberArrows:
      // The stored number is scaled to what the field shows before comparing: with a scale of 100,
      // a stored 0.25 matches a typed 25. The tolerance, 1e-6 unless given, is passed on unscaled.
      ok = near(n.number * host::shownScale(n.format), a.number(1), a.size() > 2 ? a.number(2) : 1e-6);
      break;
    case GadgetKind::ComboBox:
      a.expectAtMost(2);
      // A word that names no entry throws inside entryValue with the list of entries, so a
      // misspelt label is not mistaken for a wrong choice.
      ok = entryValue(n, want) == n.number;
      break;
    case GadgetKind::Checkbox:
      a.expectAtMost(2);
      ok = n.on == a.flag(1);
      break;
    // Gadgets such as buttons have nothing to compare, so expecting a value of one is an error and
    // not a failed match.
    default: throw Error("gadget " + name(n) + " is a " + host::gadgetKindName(n.kind) + " and shows no value");
  }
  if (!ok) throw Error("expected gadget " + name(n) + " to show " + want + ", it shows " + quoted(host::shownText(n)));
}

void expectEnabled(Context&, const Args& a) {
  a.expectAtMost(2);
  const DialogNode& n = findGadget(a.word(0));
  const bool want = a.flag(1);
  // Compares the gadget's own flag, the same one that makes 'print panel' add "(disabled)".
  if (n.enabled != want)
    throw Error("expected gadget " + name(n) + " to be " + (want ? "enabled" : "disabled") + ", it is " +
                (n.enabled ? "enabled" : "disabled"));
}

}  // namespace

// Has to run before the other panel actions in a script, since they all work on the panel the host
// has open.
TESSARY_SCRIPT_ACTION("panel open", "panel open",
                      "Opens the active tool's settings panel as the host shows it (the tool allocates it, the host "
                      "lays it out and fills it); a panel open before is closed.",
                      openAction);
TESSARY_SCRIPT_ACTION("panel close", "panel close", "Closes the open settings panel.", closeAction);
TESSARY_SCRIPT_ACTION("panel type", "panel type GADGET VALUE",
                      "Types a number into a field of the open panel, in what it shows (degrees, percent); the field "
                      "keeps it within its range.",
                      typeAction);
TESSARY_SCRIPT_ACTION("panel arrows", "panel arrows GADGET CLICKS",
                      "Clicks a field's arrows: up CLICKS times when positive, down when negative, one step each.",
                      arrowsAction);
TESSARY_SCRIPT_ACTION("panel pick", "panel pick GADGET VALUE|LABEL",
                      "Picks an entry of a choice of the open panel, by its value or its label.", pickAction);
TESSARY_SCRIPT_ACTION("panel tick", "panel tick GADGET on|off", "Ticks or clears a checkbox of the open panel.",
                      tickAction);
TESSARY_SCRIPT_ACTION("panel press", "panel press GADGET", "Presses a button of the open panel.", pressAction);
TESSARY_SCRIPT_ACTION("print panel", "print panel",
                      "Prints every gadget of the open panel: ID, symbol, kind, what it shows and whether it is "
                      "disabled.",
                      printPanel);
// TOLERANCE is accepted for number fields only; with a choice or a checkbox a third word is an
// error.
TESSARY_SCRIPT_ACTION("expect panel", "expect panel GADGET VALUE [TOLERANCE]",
                      "Fails unless the panel's gadget shows the value (a field in what it shows, a choice's value "
                      "or label, a checkbox on/off).",
                      expectShown);
TESSARY_SCRIPT_ACTION("expect panel-enabled", "expect panel-enabled GADGET true|false",
                      "Fails unless the panel's gadget is enabled (or greyed out).", expectEnabled);
