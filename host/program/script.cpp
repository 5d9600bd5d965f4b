// The script interpreter: splits lines into words, finds each line's action and runs it; the
// argument helpers and lookups the actions share.
#include "script.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>

#include "files.h"

namespace fs = std::filesystem;

namespace script {
namespace {

// A static inside the function is made on first use, so actions can register from any file without
// depending on the order of initialisation. Map elements keep their address when others are added,
// which lets findAction and allActions hand out pointers to them.
std::map<std::string, ActionInfo>& registry() {
  static std::map<std::string, ActionInfo> actions;
  return actions;
}

// Splits a line into words: blanks separate, "..." quotes (with \" and \\), # starts a comment.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (i < n) {
    while (i < n && blank(line[i])) ++i;
    if (i == n || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\') {
          // A backslash as the last character leaves the word open, so it is reported as
          // unterminated.
          if (i == n) break;
          char e = line[i++];
          // A Windows path in quotes needs its backslashes doubled: "a\new" is refused at \n,
          // while "a\\new" gives a\new.
          if (e != '"' && e != '\\')
            throw Error(std::string("unknown escape \\") + e + " in a quoted word (only \\\" and \\\\ are known)");
          c = e;
        }
        w += c;
      }
      if (!closed) throw Error("unterminated quoted word");
      // "a"b is refused rather than joined or split, but a comment may follow the quote directly.
      if (i < n && !blank(line[i]) && line[i] != '#') throw Error("text right after a closing quote; leave a blank after it");
    } else {
      // A # also ends an unquoted word: a#b gives the word a, and the rest is a comment. A name
      // with # in it must be quoted.
      while (i < n && !blank(line[i]) && line[i] != '#') {
        if (line[i] == '"') throw Error("stray quote inside the word '" + w + "'; quote the whole word");
        w += line[i++];
      }
    }
    words.push_back(std::move(w));
  }
  return words;
}

// The best `count` names, those within `limit` (the very best is always shown).
std::string bestOf(std::vector<std::pair<size_t, std::string>> scored, size_t count, size_t limit) {
  // Pairs sort by distance first and then by name, so equally close names come out in alphabetical
  // order.
  std::sort(scored.begin(), scored.end());
  std::string out;
  for (size_t k = 0; k < scored.size() && k < count; ++k) {
    // The list is sorted, so the first name beyond the limit ends it.
    if (k > 0 && scored[k].first > limit) break;
    out += (k ? ", " : "") + scored[k].second;
  }
  return out;
}

// The Levenshtein distance in bytes, kept in a single row: after round i, row[j] is the cost of
// turning the first i bytes of a into the first j of b. For "ab" and "b" the row goes from 0 1 to
// 1 1 to 2 1, so the distance is 1.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // row[j] still holds the previous round's value here. It is saved before being overwritten
      // because the next column needs it as its diagonal.
      size_t up = row[j];
      // The three choices are to drop a byte of a, to insert one of b, or to go on diagonally,
      // which is free when the bytes are equal.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The message for a line whose start names no action, with the closest known names. When the
// first word starts two-word names ("expect ..."), only those are offered.
std::string unknownAction(const std::vector<std::string>& words) {
  // Needs at least one word; runText skips lines without any before it gets here.
  const std::string& first = words[0];
  std::vector<std::string> family;
  for (const auto& [name, info] : registry())
    if (name.rfind(first + " ", 0) == 0) family.push_back(name.substr(first.size() + 1));
  if (!family.empty()) {
    std::string all;
    for (const std::string& f : family) all += (all.empty() ? "" : ", ") + f;
    // With nothing to compare, the whole family is listed instead of the closest names.
    if (words.size() == 1) return "'" + first + "' needs one more word: " + all;
    std::vector<std::pair<size_t, std::string>> scored;
    // Only the second word is scored, as the first is already right; the first is put back for
    // display.
    for (const std::string& f : family) scored.emplace_back(editDistance(words[1], f), first + " " + f);
    // Longer words may be further off: up to 9 letters the limit is 3, for 12 letters it is 6.
    return "unknown action '" + first + " " + words[1] + "'; closest: " +
           bestOf(scored, 3, std::max<size_t>(3, words[1].size() / 2));
  }
  std::vector<std::pair<size_t, std::string>> scored;
  for (const auto& [name, info] : registry()) {
    size_t space = name.find(' ');
    // A family counts once, by its first word.
    if (space != std::string::npos) {
      std::string head = name.substr(0, space);
      // Heads are stored with " ..." attached, so the search for an earlier entry must add it too.
      if (std::any_of(scored.begin(), scored.end(), [&](const auto& s) { return s.second == head + " ..."; })) continue;
      scored.emplace_back(editDistance(first, head), head + " ...");
    } else {
      scored.emplace_back(editDistance(first, name), name);
    }
  }
  return "unknown action '" + first + "'; closest: " + bestOf(scored, 3, std::max<size_t>(3, first.size() / 2));
}

}  // namespace

// Gives an empty string only when there are no candidates; otherwise the nearest one is named,
// however far off it is.
std::string closest(const std::string& word, const std::vector<std::string>& candidates, size_t count) {
  std::vector<std::pair<size_t, std::string>> scored;
  for (const std::string& c : candidates) scored.emplace_back(editDistance(word, c), c);
  return bestOf(scored, count, std::max<size_t>(3, word.size() / 2));
}

namespace {

// A whole number of 64 bits on every system.
bool parseWhole(const std::string& w, long long& out) {
  // strtoll would read an empty word as 0 and leave *end at the terminator, so it would pass the
  // test below.
  if (w.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but doesn't clear it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  long long v = std::strtoll(w.c_str(), &end, 10);
  // *end must be the terminator, so "12x" and "1.5" are refused. out is written only on success.
  if (errno || *end) return false;
  out = v;
  return true;
}

// A whole number that a long holds (32 bits on Windows, 64 on Linux).
bool parseLong(const std::string& w, long& out) {
  long long v;
  // 3000000000 passes where long has 64 bits and is refused where it has 32, instead of wrapping.
  if (!parseWhole(w, v) || v < LONG_MIN || v > LONG_MAX) return false;
  out = long(v);
  return true;
}

}  // namespace

// ---- Args -------------------------------------------------------------------------------------

const std::string& Args::word(size_t i) const {
  // Indices count from 0 but the message counts from 1, after the action's name. Being an
  // ArgsError, it gets the usage text added by runText. Reading a word is thus also the check that
  // it is there.
  if (i >= words_.size()) throw ArgsError("missing word " + std::to_string(i + 1) + " after the action");
  return words_[i];
}

long Args::integer(size_t i) const {
  long v;
  if (!parseLong(word(i), v)) throw ArgsError("'" + word(i) + "' is not an integer");
  return v;
}

// For values that may exceed 32 bits, as long is that narrow on Windows.
long long Args::integer64(size_t i) const {
  long long v;
  if (!parseWhole(word(i), v)) throw ArgsError("'" + word(i) + "' is not an integer");
  return v;
}

double Args::number(size_t i) const {
  const std::string& w = word(i);
  char* end = nullptr;
  double v = std::strtod(w.c_str(), &end);
  // strtod accepts "inf" and "nan" and turns 1e999 into infinity; isfinite refuses all three, so
  // callers can rely on a finite value.
  if (w.empty() || *end || !std::isfinite(v)) throw ArgsError("'" + w + "' is not a number");
  return v;
}

// The words are matched exactly, so "On" or "TRUE" is refused.
bool Args::flag(size_t i) const {
  const std::string& w = word(i);
  if (w == "on" || w == "true" || w == "1") return true;
  if (w == "off" || w == "false" || w == "0") return false;
  throw ArgsError("'" + w + "' is not on/off, true/false or 1/0");
}

// Takes words i to i + 2. C++ doesn't fix the order in which arguments are evaluated, so with two
// bad words either may be the one reported.
Vector Args::vector(size_t i) const { return Vector(Real(number(i)), Real(number(i + 1)), Real(number(i + 2))); }

void Args::expectAtMost(size_t n) const {
  // Only the upper limit is checked here; too few words show up when word() is asked for one that
  // isn't there.
  if (words_.size() > n) throw ArgsError("unexpected word '" + words_[n] + "'");
}

// ---- Context ------------------------------------------------------------------------------------

namespace {

// Refuses a path that could leave the folder it is taken from.
void checkConfined(const Context& ctx, const std::string& p) {
  if (!ctx.confined) return;
  const fs::path path(p);
  // has_root_path also catches Windows forms such as C:x, which is_absolute does not count as
  // absolute. The test for '..' looks at whole parts: a/../b is refused, a..b is not.
  if (path.has_root_path() || std::any_of(path.begin(), path.end(), [](const fs::path& part) { return part == ".."; }))
    throw Error("the path '" + p + "' leaves the script's folders (absolute paths and '..' are refused here)");
}

}  // namespace

std::string Context::path(const std::string& p) const {
  // Comes before the early return, so that a confined script can't use it to pass an absolute
  // path.
  checkConfined(*this, p);
  if (p.empty() || fs::path(p).is_absolute() || baseDir.empty()) return p;
  return (fs::path(baseDir) / p).string();
}

// The same rules as path(), but from outputDir: a relative name that was written is found again by
// path() only if both folders are the same.
std::string Context::outputPath(const std::string& name) const {
  checkConfined(*this, name);
  if (name.empty() || fs::path(name).is_absolute() || outputDir.empty()) return name;
  return (fs::path(outputDir) / name).string();
}

std::string writeOutput(Context& ctx, const std::string& name, const std::function<void(std::FILE* file)>& write) {
  if (name.empty()) throw Error("empty output file name");
  const std::string target = ctx.outputPath(name);
  // The folders this write makes, outermost first, so a failure can take them away again.
  std::vector<fs::path> made;
  // The walk below starts at the target's folder and goes up. With only out/ there, out/a/b/c.obj
  // leaves out/a and then out/a/b in the list.
  std::error_code ec;
  // A folder that can't be looked at counts as there: it is not this write's to remove.
  for (fs::path p = fs::path(target).parent_path(); !p.empty() && !fs::exists(p, ec) && !ec; p = p.parent_path())
    made.insert(made.begin(), p);
  // Cleans up and returns the error for the caller to throw. Folders go innermost first, as a
  // parent can't be removed while it holds one. Errors in the removal are dropped so that the
  // first reason is the one reported.
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ignored);  // only if empty
    return Error("cannot write " + target + ": " + reason);
  };
  if (!made.empty()) {
    // The last entry is the innermost folder, and create_directories makes its parents along the
    // way.
    fs::create_directories(made.back(), ec);
    if (ec) throw fail("cannot make the folder " + made.back().string() + " (" + ec.message() + ")");
  }
  std::string reason;
  const bool written = host::writeFileAtomically(
      target,
      [&](std::FILE* file, std::string& why) {
        // An exception from the action's writer becomes a plain failure with its text as the
        // reason, so it reaches the same clean-up as a disk error and doesn't unwind through
        // writeFileAtomically.
        try {
          write(file);
          return true;
        } catch (const std::exception& e) {
          why = e.what();
          return false;
        }
      },
      reason);
  if (!written) throw fail(reason);
  // A file written twice in one run is listed once, at the place of its first write.
  if (std::find(ctx.outputs.begin(), ctx.outputs.end(), target) == ctx.outputs.end()) ctx.outputs.push_back(target);
  return target;
}

namespace {

// Returns the error for the caller to throw. A count of 5 reads "out of range 0-4"; for 0 there is
// no range to show.
Error outOfRange(const std::string& what, long index, LONG count) {
  return Error(what + " index " + std::to_string(index) + " out of range" +
               (count > 0 ? " 0-" + std::to_string(count - 1) : std::string(" (there are none)")));
}

}  // namespace

// The result is sorted and free of duplicates, whatever the order of the words: "3 1-2 2" gives 1,
// 2, 3.
std::vector<LONG> indexList(const Args& args, size_t first, LONG count, const std::string& what) {
  if (args.size() <= first) throw ArgsError("missing " + what + " indices (N, A-B, all or none)");
  std::vector<LONG> out;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& w = args.word(i);
    if (w == "all") {
      for (LONG k = 0; k < count; ++k) out.push_back(k);
      continue;
    }
    // Adds nothing but doesn't cancel other words. It lets a script ask for an empty list, since
    // giving no word at all is an error.
    if (w == "none") continue;
    long a, b;
    // The search starts at the second character so that a leading minus belongs to the number:
    // "-1" is read as an index and then refused as out of range.
    size_t dash = w.find('-', 1);
    // A single index becomes the range from a to a, so the checks and the loop below serve both
    // forms.
    bool ok = dash == std::string::npos ? parseLong(w, a) && (b = a, true)
                                        : parseLong(w.substr(0, dash), a) && parseLong(w.substr(dash + 1), b);
    if (!ok) throw ArgsError("'" + w + "' is not a " + what + " index or range (N, A-B, all or none)");
    if (a > b) throw ArgsError("empty range '" + w + "'");
    // As a <= b holds here, checking the two ends covers the whole range. The message names the
    // end that is out.
    if (a < 0 || b >= count) throw outOfRange(what, a < 0 ? a : b, count);
    for (long k = a; k <= b; ++k) out.push_back(LONG(k));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The tolerance scales with the wanted value once that exceeds 1: a tol of 1e-6 allows 2e-4 around
// 200. A NaN is never near.
bool near(double got, double want, double tol) { return std::fabs(got - want) <= tol * std::max(1.0, std::fabs(want)); }

double tolerance(const Args& a, size_t i) {
  if (a.size() <= i) return 1e-6;
  // Called with the index of an optional last word, so anything after it is refused here; if the
  // word is absent there is nothing to refuse.
  a.expectAtMost(i + 1);
  double t = a.number(i);
  if (t < 0) throw Error("a tolerance can't be negative");
  return t;
}

LONG singleIndex(const Args& args, size_t i, LONG count, const std::string& what) {
  const std::string& w = args.word(i);
  long v;
  // Ranges fail here too, because "1-2" leaves text behind the number.
  if (!parseLong(w, v)) throw ArgsError("'" + w + "' is not a single " + what + " index (one whole number)");
  if (v < 0 || v >= count) throw outOfRange(what, v, count);
  return LONG(v);
}

// ---- Registry -----------------------------------------------------------------------------------

bool registerAction(const ActionInfo& info) {
  // emplace doesn't replace an existing entry, so the first action of a name stays and the second
  // is refused.
  if (!registry().emplace(info.name, info).second) {
    std::fprintf(stderr, "internal error: script action '%s' is registered twice\n", info.name.c_str());
    return false;
  }
  return true;
}

const ActionInfo* findAction(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

// Sorted by name, since the map is; the program's help prints the actions in this order.
std::vector<const ActionInfo*> allActions() {
  std::vector<const ActionInfo*> out;
  for (const auto& [name, info] : registry()) out.push_back(&info);
  return out;
}

// ---- Lookups ------------------------------------------------------------------------------------

namespace {

struct TagKind {
  const char* name;
  LONG type;
};
// Plug-in tags other than these are named by their plug-in ID.
const TagKind kTagKinds[] = {
    {"uvw", Tuvw},
    {"texture", Ttexture},
    {"polyselection", Tpolygonselection},
    {"pointselection", Tpointselection},
    {"uvwobject", 1018926},
};

// Parents come before their children, and these before the next sibling. Siblings are handled by
// the loop, so the recursion goes only as deep as the hierarchy.
void collectObjects(BaseObject* op, std::vector<BaseObject*>& out) {
  for (; op; op = op->GetNext()) {
    out.push_back(op);
    collectObjects(op->GetDown(), out);
  }
}

// Keeps error messages short: of 13 names, 12 are shown and then "...".
std::string nameList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size() && i < 12; ++i) out += (i ? ", " : "") + names[i];
  if (names.size() > 12) out += ", ...";
  return out.empty() ? "none" : out;
}

}  // namespace

std::vector<BaseObject*> documentObjects(const Context& ctx) {
  std::vector<BaseObject*> out;
  if (ctx.doc) collectObjects(ctx.doc->GetFirstObject(), out);
  return out;
}

// The inverse of the lookup in findTag: the text returned, a kind's name or a type number, can be
// used there as the tag's spec.
std::string tagKind(const BaseTag* tag) {
  for (const TagKind& k : kTagKinds)
    if (tag->GetType() == k.type) return k.name;
  return std::to_string(tag->GetType());
}

// Names must match exactly. If several objects share one, the first in documentObjects' order is
// taken. It throws rather than returning null, so callers don't test the result.
BaseObject* findObject(Context& ctx, const std::string& name) {
  std::vector<BaseObject*> all = documentObjects(ctx);
  for (BaseObject* op : all)
    if (op->GetName().str() == name) return op;
  std::vector<std::string> names;
  for (BaseObject* op : all) names.push_back(op->GetName().str());
  throw Error("no object named '" + name + "' (objects: " + nameList(names) + ")");
}

PolygonObject* findPolygonObject(Context& ctx, const std::string& name) {
  BaseObject* op = findObject(ctx, name);
  if (!op->IsInstanceOf(Opolygon)) throw Error("'" + name + "' is not a polygon object");
  return static_cast<PolygonObject*>(op);
}

BaseTag* findTag(Context& ctx, BaseObject* op, const std::string& spec) {
  (void)ctx;
  // KIND[:N] or TYPEID[:N]; anything else is a tag name.
  std::string head = spec;
  long nr = 0;
  size_t colon = spec.rfind(':');
  // "uvw:1" splits into uvw and number 1. If no number from 0 follows the last colon, the whole
  // text remains the head and the number is 0.
  if (colon != std::string::npos && parseLong(spec.substr(colon + 1), nr) && nr >= 0) head = spec.substr(0, colon);
  else nr = 0;
  LONG type = 0;
  for (const TagKind& k : kTagKinds)
    if (head == k.name) type = k.type;
  long id;
  // The known names come first; only then is the head tried as a type number.
  if (!type && parseLong(head, id) && id > 0) type = LONG(id);
  // A spec that reads as a kind or a number is never tried as a name, so a tag that is itself
  // called "uvw" can't be reached that way.
  if (type) {
    if (BaseTag* t = op->GetTag(type, LONG(nr))) return t;
  } else {
    // Compares the full spec and not the head, so a tag whose name ends in a colon and a number
    // can still be found.
    for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
      if (t->GetName().str() == spec) return t;
  }
  std::vector<std::string> names;
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) names.push_back(t->GetName().str() + " (" + tagKind(t) + ")");
  throw Error("'" + op->GetName().str() + "' has no tag '" + spec + "' (tags: " + nameList(names) + ")");
}

// ---- Running ------------------------------------------------------------------------------------

// No action needs more; a longer line is refused before its words are split, as they take
// tens of times its size in memory.
constexpr size_t kMaxLineBytes = 1 << 20;

bool runText(const std::string& text, const std::string& name, Context& ctx) {
  size_t pos = 0;
  std::string_view view;
  for (size_t lineNo = 1; host::nextLine(text, pos, view); ++lineNo) {
    try {
      if (view.size() > kMaxLineBytes)
        throw Error("line of " + std::to_string(view.size()) + " bytes refused (at most " +
                    std::to_string(kMaxLineBytes) + ")");
      // A NUL would cut every message that quotes the line; it is no part of text.
      if (view.find('\0') != std::string_view::npos)
        throw Error("unexpected NUL byte; scripts are ASCII or UTF-8 text (UTF-16 is not supported)");
      const std::string line(view);
      std::vector<std::string> words = splitWords(line);
      // Blank and comment lines still count, as the loop's increment runs on continue; the numbers
      // in messages match the file.
      if (words.empty()) continue;
      const ActionInfo* action = nullptr;
      size_t used = 1;
      // The two-word name is tried first, so it wins if its first word is an action as well.
      if (words.size() > 1) action = findAction(words[0] + " " + words[1]);
      if (action) used = 2;
      else action = findAction(words[0]);
      if (!action) throw Error(unknownAction(words));
      // The action sees only the words after its name, so its word(0) is the first argument. The
      // words are moved out, which is why the message for an unknown action has to be made before
      // this.
      Args args(std::vector<std::string>(std::make_move_iterator(words.begin() + long(used)),
                                         std::make_move_iterator(words.end())));
      try {
        action->run(ctx, args);
      } catch (const ArgsError& e) {
        // Only mistakes in the words get the usage text; an Error from the action itself passes on
        // to the outer catch as it is.
        throw Error(std::string(e.what()) + "; usage: " + action->usage);
      }
      std::fflush(stdout);
    } catch (const std::exception& e) {
      // Output printed before the failure has to leave the buffer first, or it could appear after
      // the message on stderr.
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%zu: %s\n", name.c_str(), lineNo, e.what());
      // The first failing line ends the script. What earlier lines did to the document, and the
      // files they wrote, stay.
      return false;
    }
  }
  return true;
}

bool runFile(const std::string& path, Context& ctx) {
  std::string text, error;
  // A file that can't be read is reported without a line number, as no line has run yet.
  if (!host::readRegularFile(path, text, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return runText(text, path, ctx);
}

}  // namespace script
