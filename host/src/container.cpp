// Settings containers, their values, and the world preferences with their file format.
//
// World file format, one item a line, leading blanks ignored, blank lines allowed:
//   tessary-world 1
//   container <id>                  the root, closed by "end"
//   long <id> <integer>             also Bools
//   real <id> <%.17g>
//   vector <id> <x> <y> <z>
//   string <id> "<text>"            escapes \\ \" \n \r \t \xHH
//   nil <id>
//   container <id> <container id>   a sub-container, closed by "end"
//   end
// Links are not saved: their nodes do not outlive the run. Reals and vectors are written as the
// level reads them, so a float level keeps float precision. A real that is not finite, or lies
// beyond the level's Real, is refused in reading and in writing. Containers nest at most 64 deep,
// the root counted, in reading and in writing: no file is written that could not be read back.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <sstream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "c4d_container.h"
#include "files.h"
#include "c4d_scene.h"
#include "host.h"
#include "host_prefs.h"
#include "scene_links.h"

namespace {

enum Alt { kNil, kLong, kReal, kVector, kString, kLink, kContainer };

// A Real read as LONG truncates toward zero, saturating at the LONG range (NaN gives 0).
LONG truncateToLong(LReal v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return LONG(v);
}

}  // namespace

// ---- GeData --------------------------------------------------------------------------------

GeData::GeData(const BaseContainer& v) : v_(std::make_unique<BaseContainer>(v)) {}

GeData::GeData(const GeData& o) { *this = o; }

GeData& GeData::operator=(const GeData& o) {
  if (this == &o) return *this;
  if (o.v_.index() == kContainer) {
    v_ = std::make_unique<BaseContainer>(*std::get<kContainer>(o.v_));
  } else {
    switch (o.v_.index()) {
      case kNil: v_ = std::monostate(); break;
      case kLong: v_ = std::get<kLong>(o.v_); break;
      case kReal: v_ = std::get<kReal>(o.v_); break;
      case kVector: v_ = std::get<kVector>(o.v_); break;
      case kString: v_ = std::get<kString>(o.v_); break;
      case kLink: v_ = std::get<kLink>(o.v_); break;
    }
  }
  return *this;
}

GeData::~GeData() = default;

LONG GeData::GetType() const {
  switch (v_.index()) {
    case kLong: return DA_LONG;
    case kReal: return DA_REAL;
    case kVector: return DA_VECTOR;
    case kString: return DA_STRING;
    case kLink: return DA_ALIASLINK;
    case kContainer: return DA_CONTAINER;
    default: return DA_NIL;
  }
}

LONG GeData::GetLong() const {
  if (v_.index() == kLong) return std::get<kLong>(v_);
  if (v_.index() == kReal) return truncateToLong(std::get<kReal>(v_));
  return 0;
}

Real GeData::GetReal() const {
  if (v_.index() == kReal) return Real(std::get<kReal>(v_));
  if (v_.index() == kLong) return Real(std::get<kLong>(v_));
  return 0;
}

Vector GeData::GetVector() const { return v_.index() == kVector ? Vector(std::get<kVector>(v_)) : Vector(); }

String GeData::GetString() const { return v_.index() == kString ? std::get<kString>(v_) : String(); }

BaseLinkRef GeData::GetLinkRef() const { return v_.index() == kLink ? std::get<kLink>(v_) : BaseLinkRef(); }

const BaseContainer* GeData::GetContainer() const {
  return v_.index() == kContainer ? std::get<kContainer>(v_).get() : nullptr;
}

BaseContainer* GeData::GetContainer() { return v_.index() == kContainer ? std::get<kContainer>(v_).get() : nullptr; }

bool operator==(const GeData& a, const GeData& b) {
  if (a.v_.index() != b.v_.index()) return false;
  switch (a.v_.index()) {
    case kLong: return std::get<kLong>(a.v_) == std::get<kLong>(b.v_);
    case kReal: return std::get<kReal>(a.v_) == std::get<kReal>(b.v_);
    case kVector: return std::get<kVector>(a.v_) == std::get<kVector>(b.v_);
    case kString: return std::get<kString>(a.v_) == std::get<kString>(b.v_);
    case kLink: return std::get<kLink>(a.v_) == std::get<kLink>(b.v_);
    case kContainer: return *std::get<kContainer>(a.v_) == *std::get<kContainer>(b.v_);
    default: return true;
  }
}

// ---- BaseContainer -------------------------------------------------------------------------

GeData* BaseContainer::find(LONG id) {
  for (auto& e : entries_)
    if (e.first == id) return &e.second;
  return nullptr;
}

const GeData* BaseContainer::find(LONG id) const {
  for (const auto& e : entries_)
    if (e.first == id) return &e.second;
  return nullptr;
}

const GeData* BaseContainer::GetDataPointer(LONG id) const { return find(id); }

GeData BaseContainer::GetData(LONG id) const {
  const GeData* d = find(id);
  return d ? *d : GeData();
}

void BaseContainer::SetData(LONG id, const GeData& value) {
  if (GeData* d = find(id)) {
    *d = value;
  } else {
    entries_.emplace_back(id, value);
  }
}

Bool BaseContainer::RemoveData(LONG id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->first == id) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

namespace {
bool isNumber(const GeData* d) { return d && (d->GetType() == DA_LONG || d->GetType() == DA_REAL); }
}  // namespace

Bool BaseContainer::GetBool(LONG id, Bool preset) const {
  const GeData* d = find(id);
  return isNumber(d) ? d->GetBool() : preset;
}

LONG BaseContainer::GetLong(LONG id, LONG preset) const {
  const GeData* d = find(id);
  return isNumber(d) ? d->GetLong() : preset;
}

Real BaseContainer::GetReal(LONG id, Real preset) const {
  const GeData* d = find(id);
  return isNumber(d) ? d->GetReal() : preset;
}

Vector BaseContainer::GetVector(LONG id, const Vector& preset) const {
  const GeData* d = find(id);
  return d && d->GetType() == DA_VECTOR ? d->GetVector() : preset;
}

String BaseContainer::GetString(LONG id, const String& preset) const {
  const GeData* d = find(id);
  return d && d->GetType() == DA_STRING ? d->GetString() : preset;
}

BaseList2D* BaseContainer::GetLink(LONG id, const BaseDocument* doc, LONG instanceOf) const {
  const GeData* d = find(id);
  if (!d || d->GetType() != DA_ALIASLINK) return nullptr;
  const uint64_t serial = d->GetLinkRef().node;
  return serial ? resolveLink(serial, doc, instanceOf) : nullptr;
}

BaseContainer BaseContainer::GetContainer(LONG id) const {
  const BaseContainer* c = GetContainerInstance(id);
  return c ? *c : BaseContainer();
}

BaseContainer* BaseContainer::GetContainerInstance(LONG id) {
  GeData* d = find(id);
  return d ? d->GetContainer() : nullptr;
}

const BaseContainer* BaseContainer::GetContainerInstance(LONG id) const {
  const GeData* d = find(id);
  return d ? d->GetContainer() : nullptr;
}

void BaseContainer::SetLink(LONG id, const BaseList2D* node) {
  BaseLinkRef ref;
  ref.node = node ? node->GetSerial() : 0;
  SetData(id, GeData(ref));
}

// ---- World preferences ---------------------------------------------------------------------

namespace {

std::mutex& worldLock() {
  static std::mutex m;
  return m;
}
BaseContainer& world() {
  static BaseContainer bc;
  return bc;
}

const char* kWorldHeader = "tessary-world 1";
// Deep enough for any settings; shallow enough that reading and writing recurse safely.
const int kMaxNesting = 64;
const char* kTooDeep = "containers nested too deeply";

std::string formatReal(LReal v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// The entries of a container at nesting depth `depth` (the root's are 1); false when a
// sub-container would lie deeper than kMaxNesting.
// A real the reader takes back: finite, and within the level's Real.
bool isStorableReal(LReal v) { return std::isfinite(v) && std::fabs(v) <= LReal(std::numeric_limits<Real>::max()); }

// False with the reason when the container holds what could not be read back.
bool writeEntries(std::ostream& out, const BaseContainer& bc, int depth, std::string& reason) {
  const std::string indent(size_t(depth) * 2, ' ');
  auto notFinite = [&](LONG id) {
    reason = "entry " + std::to_string(id) + " is not a finite number";
    return false;
  };
  for (LONG i = 0; i < bc.GetCount(); ++i) {
    const LONG id = bc.GetIndexId(i);
    const GeData* d = bc.GetIndexData(i);
    switch (d->GetType()) {
      case DA_NIL: out << indent << "nil " << id << '\n'; break;
      case DA_LONG: out << indent << "long " << id << ' ' << d->GetLong() << '\n'; break;
      case DA_REAL:
        if (!isStorableReal(d->GetReal())) return notFinite(id);
        out << indent << "real " << id << ' ' << formatReal(d->GetReal()) << '\n';
        break;
      case DA_VECTOR: {
        const Vector v = d->GetVector();
        if (!isStorableReal(v.x) || !isStorableReal(v.y) || !isStorableReal(v.z)) return notFinite(id);
        out << indent << "vector " << id << ' ' << formatReal(v.x) << ' ' << formatReal(v.y) << ' '
            << formatReal(v.z) << '\n';
        break;
      }
      case DA_STRING: out << indent << "string " << id << ' ' << quote(d->GetString().str()) << '\n'; break;
      case DA_CONTAINER: {
        const BaseContainer* sub = d->GetContainer();
        if (depth >= kMaxNesting) {
          reason = kTooDeep;
          return false;
        }
        out << indent << "container " << id << ' ' << sub->GetId() << '\n';
        if (!writeEntries(out, *sub, depth + 1, reason)) return false;
        out << indent << "end\n";
        break;
      }
      default: break;  // links
    }
  }
  return true;
}

// Reads one world file; every error names the file and line.
class WorldReader {
 public:
  WorldReader(const std::string& path, std::string_view text, std::vector<std::string>& skipped)
      : path_(path), text_(text), skipped_(skipped) {}

  bool read(BaseContainer& root, std::string& error) {
    Line l;
    if (!next(l, error)) return atEnd(error, "empty file");
    if (l.words.size() != 2 || l.words[0] + " " + l.words[1] != kWorldHeader)
      return fail(error, "not a world preferences file (expected \"" + std::string(kWorldHeader) + "\")");
    if (!next(l, error)) return atEnd(error, "missing root container");
    LONG id = 0;
    if (l.words.size() != 2 || l.words[0] != "container" || !parseLong(l.words[1], id))
      return fail(error, "expected \"container <id>\"");
    root = BaseContainer(id);
    if (!readBody(root, line_, 1, error)) return false;
    if (next(l, error)) return fail(error, "unexpected text after the root container");
    return error.empty();
  }

 private:
  struct Line {
    std::vector<std::string> words;
    int quoted = -1;  // index of the quoted word, -1 when none
  };

  bool fail(std::string& error, const std::string& reason) {
    error = path_ + ":" + std::to_string(line_) + ": " + reason;
    return false;
  }
  // A failed next(): its own error, or the file ended too early.
  bool atEnd(std::string& error, const std::string& reason) {
    if (!error.empty()) return false;
    line_ = std::max(line_, 1);
    return fail(error, reason);
  }

  // The next non-blank line; false at the end of the file (error stays empty) or on a line that
  // cannot be split (error set).
  bool next(Line& l, std::string& error) {
    std::string_view text;
    while (host::nextLine(text_, pos_, text)) {
      ++line_;
      if (!split(text, l)) return fail(error, "malformed quoted string");
      if (!l.words.empty()) return true;
    }
    return false;
  }

  // Words separated by blanks; one quoted string a line, unescaped into a single word.
  static bool split(std::string_view s, Line& l) {
    l.words.clear();
    l.quoted = -1;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == ' ' || s[i] == '\t') {
        ++i;
        continue;
      }
      if (s[i] != '"') {
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '"') ++j;
        l.words.emplace_back(s.substr(i, j - i));
        i = j;
        continue;
      }
      if (l.quoted >= 0) return false;
      std::string w;
      for (++i;;) {
        if (i >= s.size()) return false;
        const char c = s[i++];
        if (c == '"') break;
        if (c != '\\') {
          w += c;
          continue;
        }
        if (i >= s.size()) return false;
        switch (s[i++]) {
          case '\\': w += '\\'; break;
          case '"': w += '"'; break;
          case 'n': w += '\n'; break;
          case 'r': w += '\r'; break;
          case 't': w += '\t'; break;
          case 'x':
            if (i + 2 > s.size() || !std::isxdigit((unsigned char)s[i]) || !std::isxdigit((unsigned char)s[i + 1]))
              return false;
            w += char(std::strtol(std::string(s.substr(i, 2)).c_str(), nullptr, 16));
            i += 2;
            break;
          default: return false;
        }
      }
      if (i < s.size() && s[i] != ' ' && s[i] != '\t') return false;
      l.quoted = int(l.words.size());
      l.words.push_back(w);
    }
    return true;
  }

  static bool parseLong(const std::string& w, LONG& v) {
    if (w.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long x = std::strtoll(w.c_str(), &end, 10);
    if (errno || *end || x < -2147483648LL || x > 2147483647LL) return false;
    v = LONG(x);
    return true;
  }

  static bool parseReal(const std::string& w, LReal& v) {
    if (w.empty()) return false;
    char* end = nullptr;
    v = std::strtod(w.c_str(), &end);
    return *end == 0 && isStorableReal(v);
  }

  // Entries up to the "end" of the container opened on line openLine, nested `depth` deep (the
  // root is 1).
  bool readBody(BaseContainer& bc, int openLine, int depth, std::string& error) {
    Line l;
    std::unordered_set<LONG> ids;  // a container's entries, so a long one is read in linear time
    for (;;) {
      if (!next(l, error)) {
        if (!error.empty()) return false;
        line_ = openLine;
        return fail(error, "container not closed (missing \"end\")");
      }
      const std::vector<std::string>& w = l.words;
      const std::string& kind = w[0];
      if (kind == "end") {
        if (w.size() != 1) return fail(error, "unexpected text after \"end\"");
        return true;
      }
      if (!knownKinds().count(kind)) {
        // Another program's (or a later version's) entry: kept out of this run, not fatal.
        skipped_.push_back(path_ + ":" + std::to_string(line_) + ": unknown entry type \"" + kind + "\" skipped");
        continue;
      }
      const bool wantsString = kind == "string";
      if (wantsString ? l.quoted != 2 : l.quoted >= 0)
        return fail(error, wantsString ? "expected a quoted string" : "unexpected quoted string");
      LONG id = 0;
      if (w.size() < 2 || !parseLong(w[1], id)) return fail(error, "missing or bad entry id");
      if (!ids.insert(id).second) return fail(error, "duplicate entry id " + w[1]);
      if (kind == "nil") {
        if (w.size() != 2) return fail(error, "nil takes no value");
        bc.InsData(id, GeData());
      } else if (kind == "long") {
        LONG v = 0;
        if (w.size() != 3 || !parseLong(w[2], v)) return fail(error, "bad integer value");
        bc.InsData(id, GeData(v));
      } else if (kind == "real") {
        LReal v = 0;
        if (w.size() != 3 || !parseReal(w[2], v)) return fail(error, "bad real value (a finite number within the level's range)");
        bc.InsData(id, GeData(v));
      } else if (kind == "vector") {
        LVector v;
        if (w.size() != 5 || !parseReal(w[2], v.x) || !parseReal(w[3], v.y) || !parseReal(w[4], v.z))
          return fail(error, "bad vector value (expected three finite numbers within the level's range)");
        bc.InsData(id, GeData(v));
      } else if (kind == "string") {
        if (w.size() != 3) return fail(error, "bad string value");
        bc.InsData(id, GeData(String(w[2])));
      } else if (kind == "container") {
        LONG subId = 0;
        if (w.size() != 3 || !parseLong(w[2], subId))
          return fail(error, "expected \"container <id> <container id>\"");
        if (depth >= kMaxNesting) return fail(error, kTooDeep);
        BaseContainer sub(subId);
        if (!readBody(sub, line_, depth + 1, error)) return false;
        bc.InsData(id, GeData(sub));
      } else {
        return fail(error, "unknown entry type \"" + kind + "\"");
      }
    }
  }

  static const std::set<std::string>& knownKinds() {
    static const std::set<std::string> kinds = {"nil", "long", "real", "vector", "string", "container"};
    return kinds;
  }

  const std::string& path_;
  std::string_view text_;
  size_t pos_ = 0;
  std::vector<std::string>& skipped_;
  int line_ = 0;
};

}  // namespace

BaseContainer GetWorldContainer() {
  std::lock_guard<std::mutex> guard(worldLock());
  return world();
}

void SetWorldContainer(const BaseContainer& bc) {
  BaseContainer copy = bc;
  std::lock_guard<std::mutex> guard(worldLock());
  world() = std::move(copy);
}

namespace host {

void resetWorldContainer() { SetWorldContainer(BaseContainer()); }

bool saveWorldContainer(const std::string& path, std::string& error) {
  std::ostringstream text;
  const BaseContainer bc = GetWorldContainer();
  text << kWorldHeader << '\n' << "container " << bc.GetId() << '\n';
  std::string refused;
  if (!writeEntries(text, bc, 1, refused)) {
    error = path + ": " + refused;
    return false;
  }
  text << "end\n";

  // Programs saving together each replace the file whole.
  std::string reason;
  if (!writeFileAtomically(path, text.str(), reason)) {
    error = path + ": cannot write: " + reason;
    return false;
  }
  return true;
}

WorldFile readWorldContainer(const std::string& path, std::string& error, std::vector<std::string>* skipped) {
  error.clear();
  // Read whole first, so that a failing read (a folder, an I/O error) is not taken for content.
  std::string text;
  if (!readRegularFile(path, text, error)) return WorldFile::Unreadable;
  BaseContainer bc;
  std::vector<std::string> unknown;
  WorldReader reader(path, text, unknown);
  if (!reader.read(bc, error)) return WorldFile::Broken;
  SetWorldContainer(bc);
  if (skipped) *skipped = std::move(unknown);
  return WorldFile::Loaded;
}

bool loadWorldContainer(const std::string& path, std::string& error) {
  return readWorldContainer(path, error) == WorldFile::Loaded;
}

}  // namespace host
