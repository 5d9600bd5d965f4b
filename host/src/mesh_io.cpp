#include "mesh_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "files.h"

namespace host {
namespace {

// Work done on several threads at once, its results taken in the order it was given: reading and
// formatting numbers is most of the cost of a large file, and the pieces of a file are apart.
template <class Result>
class InOrder {
 public:
  using Taker = std::function<bool(Result)>;
  explicit InOrder(Taker take) : take_(std::move(take)) {}
  // Starts job, first waiting for the oldest when as many run as there are threads. False once
  // take has refused a result; the jobs still running then are waited for and dropped.
  bool add(std::function<Result()> job) {
    going_.push_back(std::async(std::launch::async, std::move(job)));
    while (ok_ && going_.size() >= threads_) takeOldest();
    return ok_;
  }
  bool finish() {
    while (ok_ && !going_.empty()) takeOldest();
    return ok_;
  }

 private:
  void takeOldest() {
    Result r = going_.front().get();
    going_.pop_front();
    ok_ = take_(std::move(r));
  }
  Taker take_;
  const size_t threads_ = std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
  std::deque<std::future<Result>> going_;
  bool ok_ = true;
};

// ---- Reading ----------------------------------------------------------------------------------

// At level 11.5 the host keeps floats: a value from here on rounds to infinity there.
#if TESSARY_API == 115
constexpr double kOverflowAt = 0x1.ffffffp127;  // halfway between FLT_MAX and 2^128
constexpr const char* kRangeText = "beyond the single precision this level holds";
#else
constexpr double kOverflowAt = HUGE_VAL;
constexpr const char* kRangeText = "beyond double precision";
#endif

constexpr int kNoUV = INT32_MIN;  // a corner without 'vt'; a resolved index is never this low
constexpr int kInherited = -2;    // a piece's group, object or material before it names one
constexpr size_t kQuoteLimit = 40;

struct Face {
  size_t line;
  size_t firstCorner;  // into Piece::corners
  int corners;
  int groupSet;  // into groupSets; 0 = no group
  int object;    // name id of the current 'o', -1 = none
  int material;  // into materials, -1 = none
};

struct Corner {
  int point;  // resolved, not yet range-checked
  int uv;     // resolved, or kNoUV
};

// A corner index counted back from the end ("-1"), which a piece read apart resolves from its
// own counts only.
struct BackIndex {
  size_t corner;
  bool uv;
};

// Names in order of first appearance, with their ids.
struct NameTable {
  std::vector<std::string> names;
  std::unordered_map<std::string, int> ids;
  int id(std::string_view name) {
    auto [it, added] = ids.emplace(std::string(name), int(names.size()));
    if (added) names.emplace_back(name);
    return it->second;
  }
};

// Sets of group name ids (sorted, unique), the empty set first.
struct GroupSetTable {
  std::vector<std::vector<int>> sets{std::vector<int>{}};
  std::map<std::vector<int>, int> ids{{std::vector<int>{}, 0}};
  int id(std::vector<int> set) {
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    auto [it, added] = ids.emplace(set, int(sets.size()));
    if (added) sets.push_back(std::move(set));
    return it->second;
  }
};

// What a run of whole lines of the file holds, read apart from the rest: names, groups and
// materials by ids of its own, lines counted from its start, and the group, object and material
// of its first faces kInherited until it names them.
struct Piece {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<double, 3>> texcoords;  // as in the file (v up)
  std::vector<Face> faces;
  std::vector<Corner> corners;  // all face corners in file order
  std::vector<BackIndex> backIndices;
  NameTable names;  // group and object names
  GroupSetTable groupSets;
  std::vector<int> objects;  // name ids of its 'o' lines in order
  NameTable materials;
  int groupSet = kInherited, object = kInherited, material = kInherited;  // at its end
  size_t lines = 0;
  size_t errorLine = 0;  // first bad line, 0 = none
  std::string errorReason;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A word for an error message, cut when it is long.
std::string quoted(const char* first, const char* last) {
  const size_t n = size_t(last - first);
  return "'" + std::string(first, std::min(n, kQuoteLimit)) + (n > kQuoteLimit ? "...'" : "'");
}

// Whether a number from_chars found out of range is below the smallest subnormal rather than
// above the largest double: the decimal exponent of its first significant digit is negative.
bool isTiny(const char* s, const char* end) {
  if (s < end && *s == '-') ++s;
  long long intDigits = 0, zerosAfterPoint = 0, exponent = 0;
  bool significant = false;
  for (; s < end && isDigit(*s); ++s) {
    significant |= *s != '0';
    intDigits += significant;
  }
  if (s < end && *s == '.') {
    for (++s; s < end && isDigit(*s) && !significant; ++s) {
      significant = *s != '0';
      zerosAfterPoint += !significant;
    }
    while (s < end && isDigit(*s)) ++s;
  }
  if (s < end && (*s == 'e' || *s == 'E')) {
    ++s;
    bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+')) ++s;
    for (; s < end && isDigit(*s); ++s) exponent = std::min(exponent * 10 + (*s - '0'), 1000000000000LL);
    if (negative) exponent = -exponent;
  }
  return (intDigits > 0 ? intDigits - 1 : -(zerosAfterPoint + 1)) + exponent < 0;
}

enum class Number { ok, malformed, outOfRange };

bool endsWord(const char* p, const char* end) { return p == end || isBlank(*p) || isLineEnd(*p); }

// The number at p, locale-independent and correctly rounded; p moves past what it took (the
// caller checks that the word ends there). Below the smallest subnormal it is 0, the nearest.
Number readNumber(const char*& p, const char* end, double& out) {
  const char* s = p;
  if (s < end && *s == '+') {
    ++s;
    if (s < end && *s == '-') return Number::malformed;
  }
  auto r = std::from_chars(s, end, out);
  p = r.ptr;
  if (r.ec == std::errc::result_out_of_range) {
    if (!isTiny(s, p)) return Number::outOfRange;
    out = *s == '-' ? -0.0 : 0.0;
    return Number::ok;
  }
  if (r.ec != std::errc() || !std::isfinite(out)) return Number::malformed;  // inf, nan
  return std::fabs(out) >= kOverflowAt ? Number::outOfRange : Number::ok;
}

// The OBJ index at p: optional '-', 1 to 9 digits, not 0; negative ones count back from count.
// Answers where it ends, or nullptr when there is none.
const char* readIndex(const char* p, const char* end, size_t count, int& out) {
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* digits = p;
  const char* longest = end - p > 9 ? p + 9 : end;
  int n = 0;
  while (p < longest && isDigit(*p)) n = n * 10 + (*p++ - '0');
  if (p == digits || n == 0 || (p < end && isDigit(*p))) return nullptr;
  out = negative ? int(long(count) - n) : n - 1;
  return p;
}

const char* afterBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p;
}

const char* wordEnd(const char* p, const char* end) {
  while (p < end && !isBlank(*p) && !isLineEnd(*p)) ++p;
  return p;
}

// One pass over whole lines of the file, into a piece. Stops at the first bad statement with
// its line and reason; what was read before it stays for the index checks, so an earlier bad
// index still wins.
class Reader {
 public:
  // Reserves from the text's size at what usual statements take (a point or texture line of 32
  // bytes or more, a corner of 8), so the arrays rarely move; a denser text grows them as usual,
  // and pages no statement fills cost nothing.
  explicit Reader(std::string_view lines) : p_(lines.data()), end_(lines.data() + lines.size()) {
    piece_.points.reserve(lines.size() / 32);
    piece_.texcoords.reserve(lines.size() / 32);
    piece_.corners.reserve(lines.size() / 8);
    piece_.faces.reserve(lines.size() / 32);
  }

  Piece run() && {
    size_t& lineNo = piece_.lines;
    while (p_ < end_) {
      ++lineNo;
      const char* lineStart = p_;
      if (!statement(lineNo)) {
        piece_.errorLine = lineNo;
        const char* e = lineStart;
        while (e < end_ && !isLineEnd(*e)) ++e;
        if (std::memchr(lineStart, '\0', size_t(e - lineStart)))
          piece_.errorReason = "unexpected NUL byte; OBJ files are ASCII or UTF-8 text (UTF-16 is not supported)";
        break;
      }
      if (p_ < end_) p_ += (*p_ == '\r' && p_ + 1 < end_ && p_[1] == '\n') ? 2 : 1;
    }
    return std::move(piece_);
  }

 private:
  void skipBlanks() { p_ = afterBlanks(p_, end_); }
  bool atLineEnd() const { return p_ == end_ || isLineEnd(*p_); }
  // The word at p_; p_ moves past it.
  const char* word() {
    const char* start = p_;
    p_ = wordEnd(p_, end_);
    return start;
  }
  // The rest of the line, checked for NUL.
  bool skipRest() {
    const char* start = p_;
    while (p_ < end_ && !isLineEnd(*p_)) ++p_;
    return !std::memchr(start, '\0', size_t(p_ - start));
  }
  // The rest of the line without its outer blanks.
  bool rest(std::string_view& out) {
    skipBlanks();
    const char* start = p_;
    if (!skipRest()) return false;
    const char* e = p_;
    while (e > start && isBlank(e[-1])) --e;
    out = std::string_view(start, size_t(e - start));
    return true;
  }
  bool fail(std::string reason) {
    piece_.errorReason = std::move(reason);
    return false;
  }

  bool statement(size_t lineNo) {
    skipBlanks();
    if (atLineEnd()) return true;
    const char* kw = word();
    const std::string_view keyword(kw, size_t(p_ - kw));
    if (keyword == "v") return numbers(piece_.points, 3, "a point needs 3 coordinates");
    if (keyword == "vt") return numbers(piece_.texcoords, 1, "a texture coordinate needs a value");
    if (keyword == "f") return face(lineNo);
    if (keyword == "g") return group();
    if (keyword == "o") return object();
    if (keyword == "usemtl") return material();
    return skipRest();  // comments, 'vn', 'l', 'p', 's', 'vw', 'mtllib', unknown statements
  }

  // Up to three numbers; more are ignored, a word starting with '#' begins a comment.
  bool numbers(std::vector<std::array<double, 3>>& to, int need, const char* tooFew) {
    std::array<double, 3> value{0.0, 0.0, 0.0};
    int count = 0;
    const char* badFirst = nullptr;
    const char* badLast = nullptr;
    Number bad = Number::ok;
    const char* p = p_;
    for (;;) {
      p = afterBlanks(p, end_);
      if (p == end_ || isLineEnd(*p) || *p == '#' || count == 3) break;
      const char* w = p;
      Number n = readNumber(p, end_, value[size_t(count++)]);
      if (!endsWord(p, end_)) p = wordEnd(p, end_), n = Number::malformed;
      if (n != Number::ok && !badFirst) bad = n, badFirst = w, badLast = p;
    }
    p_ = p;
    if (!skipRest()) return false;
    if (count < need) return fail(tooFew);
    if (bad == Number::malformed) return fail("malformed number " + quoted(badFirst, badLast));
    if (bad == Number::outOfRange)
      return fail("number " + quoted(badFirst, badLast) + " is out of range (" + kRangeText + ")");
    to.push_back(value);
    return true;
  }

  // The corner at p, one of v, v/t, v//n, v/t/n; answers where it ends, or nullptr when the
  // word is no corner. Indices counted back are noted.
  const char* corner(const char* p, Corner& c) {
    c.uv = kNoUV;
    const size_t at = piece_.corners.size();
    if (*p == '-') piece_.backIndices.push_back({at, false});
    if (!(p = readIndex(p, end_, piece_.points.size(), c.point))) return nullptr;
    if (p == end_ || *p != '/') return endsWord(p, end_) ? p : nullptr;
    ++p;
    if (p == end_ || *p != '/') {
      if (p < end_ && *p == '-') piece_.backIndices.push_back({at, true});
      if (!(p = readIndex(p, end_, piece_.texcoords.size(), c.uv))) return nullptr;
      if (p == end_ || *p != '/') return endsWord(p, end_) ? p : nullptr;
    }
    ++p;
    int normal;
    p = readIndex(p, end_, 1, normal);
    return p && endsWord(p, end_) ? p : nullptr;
  }

  bool face(size_t lineNo) {
    std::vector<Corner>& corners = piece_.corners;
    const size_t first = corners.size();
    const size_t firstBack = piece_.backIndices.size();
    const char* badFirst = nullptr;
    const char* badLast = nullptr;
    int count = 0;
    const char* p = p_;
    for (;;) {
      p = afterBlanks(p, end_);
      if (p == end_ || isLineEnd(*p) || *p == '#') break;
      Corner c;
      ++count;
      if (!badFirst) {
        if (const char* next = corner(p, c)) {
          corners.push_back(c);
          p = next;
          continue;
        }
      }
      const char* w = p;
      p = wordEnd(p, end_);
      if (!badFirst) badFirst = w, badLast = p;
    }
    p_ = p;
    if (!skipRest()) return false;
    if (count < 3 || badFirst) {
      corners.resize(first);
      piece_.backIndices.resize(firstBack);
      if (count < 3)
        return fail("face with " + std::to_string(count) + " corner" + (count == 1 ? "" : "s") +
                    "; at least 3 are needed");
      return fail("malformed face corner " + quoted(badFirst, badLast));
    }
    piece_.faces.push_back({lineNo, first, count, piece_.groupSet, piece_.object, piece_.material});
    return true;
  }

  bool group() {
    std::vector<int> ids;
    for (;;) {
      skipBlanks();
      if (atLineEnd()) break;
      const char* w = word();
      if (std::memchr(w, '\0', size_t(p_ - w))) return false;
      ids.push_back(piece_.names.id(std::string_view(w, size_t(p_ - w))));
    }
    piece_.groupSet = piece_.groupSets.id(std::move(ids));
    return true;
  }

  bool object() {
    std::string_view name;
    if (!rest(name)) return false;
    if (name.empty()) return true;
    piece_.object = piece_.names.id(name);
    piece_.objects.push_back(piece_.object);
    piece_.groupSet = 0;  // a new object starts outside any group
    return true;
  }

  bool material() {
    std::string_view name;
    if (!rest(name)) return false;
    piece_.material = name.empty() ? -1 : piece_.materials.id(name);
    return true;
  }

  const char* p_;
  const char* end_;
  Piece piece_;
};

std::string lineError(const std::string& path, size_t line, const std::string& reason) {
  return path + ":" + std::to_string(line) + ": " + reason;
}

// The pieces of a file put together: faces stay in their pieces, with lines, indices, names,
// groups and materials made the whole file's.
struct Parsed {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<double, 3>> texcoords;
  std::vector<Piece> pieces;
  NameTable names;
  GroupSetTable groupSets;
  size_t objectCount = 0;  // distinct 'o' names
  NameTable materials;
  std::string objectName;  // first 'o'
  size_t errorLine = 0;    // first bad line, 0 = none
  std::string errorReason;
};

// Joins the pieces in file order, up to the first one that found a bad line.
Parsed join(std::vector<Piece> pieces) {
  Parsed r;
  size_t points = 0, texcoords = 0;
  for (const Piece& piece : pieces) points += piece.points.size(), texcoords += piece.texcoords.size();
  r.points.reserve(points);
  r.texcoords.reserve(texcoords);
  std::unordered_set<int> objects;
  int groupSet = 0, object = -1, material = -1;  // as the file has them so far
  size_t lines = 0;
  for (Piece& piece : pieces) {
    std::vector<int> nameId, groupSetId, materialId;
    for (const std::string& name : piece.names.names) nameId.push_back(r.names.id(name));
    for (const std::string& name : piece.materials.names) materialId.push_back(r.materials.id(name));
    for (const std::vector<int>& set : piece.groupSets.sets) {
      std::vector<int> ids;
      for (int id : set) ids.push_back(nameId[size_t(id)]);
      groupSetId.push_back(r.groupSets.id(std::move(ids)));
    }
    auto mapped = [](int id, int inherited, const std::vector<int>& ids) {
      return id == kInherited ? inherited : id < 0 ? id : ids[size_t(id)];
    };
    for (Face& face : piece.faces) {
      face.line += lines;
      face.groupSet = mapped(face.groupSet, groupSet, groupSetId);
      face.object = mapped(face.object, object, nameId);
      face.material = mapped(face.material, material, materialId);
    }
    for (const BackIndex& back : piece.backIndices) {
      Corner& c = piece.corners[back.corner];
      (back.uv ? c.uv : c.point) += int(back.uv ? r.texcoords.size() : r.points.size());
    }
    for (int id : piece.objects) {
      if (objects.empty()) r.objectName = r.names.names[size_t(nameId[size_t(id)])];
      objects.insert(nameId[size_t(id)]);
    }
    groupSet = mapped(piece.groupSet, groupSet, groupSetId);
    object = mapped(piece.object, object, nameId);
    material = mapped(piece.material, material, materialId);
    r.points.insert(r.points.end(), piece.points.begin(), piece.points.end());
    r.texcoords.insert(r.texcoords.end(), piece.texcoords.begin(), piece.texcoords.end());
    piece.points = {};
    piece.texcoords = {};
    const size_t errorLine = piece.errorLine;
    if (errorLine) {
      r.errorLine = lines + errorLine;
      r.errorReason = std::move(piece.errorReason);
    }
    lines += piece.lines;
    r.pieces.push_back(std::move(piece));
    if (errorLine) break;
  }
  r.objectCount = objects.size();
  return r;
}

// Index range of each face, in file order; returns the first bad face's line or 0.
size_t checkRanges(const Parsed& r, std::string& reason) {
  for (const Piece& piece : r.pieces) {
    for (const Face& face : piece.faces) {
      for (int i = 0; i < face.corners; ++i) {
        const Corner& c = piece.corners[face.firstCorner + size_t(i)];
        if (c.point < 0 || size_t(c.point) >= r.points.size()) {
          reason = "point index out of range (the file has " + std::to_string(r.points.size()) + " points)";
          return face.line;
        }
        if (c.uv != kNoUV && (c.uv < 0 || size_t(c.uv) >= r.texcoords.size())) {
          reason = "texture coordinate index out of range (the file has " + std::to_string(r.texcoords.size()) + ")";
          return face.line;
        }
      }
    }
  }
  return 0;
}

// Orders polygon lists by content, for finding the first selection holding exactly a list.
struct ListLess {
  bool operator()(const std::vector<int>* a, const std::vector<int>* b) const { return *a < *b; }
};

void buildMesh(Parsed& r, MeshData& mesh) {
  mesh.points = std::move(r.points);
  mesh.hasUVs = std::any_of(r.pieces.begin(), r.pieces.end(), [](const Piece& piece) {
    return std::any_of(piece.corners.begin(), piece.corners.end(), [](const Corner& c) { return c.uv != kNoUV; });
  });
  const bool objectsAsGroups = r.objectCount > 1;
  std::vector<std::vector<int>> byName(r.names.names.size());
  std::vector<std::vector<int>> byMaterial(r.materials.names.size());
  std::vector<int> materialOrder;  // first use

  size_t polygons = 0;
  for (const Piece& piece : r.pieces)
    for (const Face& face : piece.faces) polygons += size_t(face.corners - 2);
  mesh.polygons.reserve(polygons);
  if (mesh.hasUVs) mesh.uvs.reserve(polygons);

  for (const Piece& piece : r.pieces)
    for (const Face& face : piece.faces) {
      const Corner* fc = &piece.corners[face.firstCorner];
      auto uvw = [&](int i) -> MeshUVW {
        if (fc[i].uv == kNoUV) return {0.0, 0.0, 0.0};
        const std::array<double, 3>& t = r.texcoords[size_t(fc[i].uv)];
        return {t[0], 1.0 - t[1], t[2]};
      };
      auto add = [&](int i0, int i1, int i2, int i3) {
        const int poly = int(mesh.polygons.size());
        mesh.polygons.push_back({fc[i0].point, fc[i1].point, fc[i2].point, fc[i3].point});
        if (mesh.hasUVs) {
          std::array<MeshUVW, 4> uv{uvw(i0), uvw(i1), uvw(i2), uvw(i3)};
          if (fc[i2].point == fc[i3].point) uv[3] = uv[2];
          mesh.uvs.push_back(uv);
        }
        for (int id : r.groupSets.sets[size_t(face.groupSet)]) byName[size_t(id)].push_back(poly);
        if (objectsAsGroups && face.object >= 0) {
          std::vector<int>& sel = byName[size_t(face.object)];
          if (sel.empty() || sel.back() != poly) sel.push_back(poly);
        }
        if (face.material >= 0) {
          std::vector<int>& list = byMaterial[size_t(face.material)];
          if (list.empty()) materialOrder.push_back(face.material);
          list.push_back(poly);
        }
      };
      if (face.corners == 3) add(0, 1, 2, 2);
      else if (face.corners == 4) add(0, 1, 2, 3);
      else
        for (int i = 1; i + 1 < face.corners; ++i) add(0, i, i + 1, i + 1);
    }

  for (size_t id = 0; id < byName.size(); ++id)
    if (!byName[id].empty()) mesh.selections.push_back({r.names.names[id], std::move(byName[id])});

  // Materials in first-use order, each restricted to the first group or object selection of
  // exactly its polygons, else to a selection of its own. (Materials never share a polygon, so
  // no material matches a selection made for another.)
  const size_t groupSelections = mesh.selections.size();
  std::map<const std::vector<int>*, size_t, ListLess> firstWithList;
  std::unordered_set<std::string> taken;
  for (size_t s = 0; s < groupSelections; ++s) {
    firstWithList.emplace(&mesh.selections[s].polygons, s);
    taken.insert(mesh.selections[s].name);
  }
  std::vector<MeshSelection> own;
  for (int m : materialOrder) {
    std::vector<int>& polys = byMaterial[size_t(m)];
    MeshMaterial mat{r.materials.names[size_t(m)], ""};
    if (polys.size() != mesh.polygons.size()) {
      auto it = firstWithList.find(&polys);
      if (it != firstWithList.end()) {
        mat.restriction = mesh.selections[it->second].name;
      } else {
        mat.restriction = mat.name;
        for (int i = 1; taken.count(mat.restriction); ++i) mat.restriction = mat.name + "." + std::to_string(i);
        taken.insert(mat.restriction);
        own.push_back({mat.restriction, std::move(polys)});
      }
    }
    mesh.materials.push_back(std::move(mat));
  }
  for (MeshSelection& s : own) mesh.selections.push_back(std::move(s));
}

// ---- Writing ----------------------------------------------------------------------------------

// The file being made, handed to `sink` a piece at a time: the one buffer stays in the cache and
// no memory is faulted in for the whole file. After a failing piece nothing more is handed on.
class Output {
 public:
  using Sink = std::function<bool(const char* data, size_t size)>;
  explicit Output(Sink sink) : sink_(std::move(sink)), data_(new char[kCapacity]) {}
  // Room for n more bytes (n is at most a line of numbers) at the returned end.
  char* room(size_t n) {
    if (kCapacity - size_ < n) flush();
    return data_.get() + size_;
  }
  void commit(char* end) { size_ = size_t(end - data_.get()); }
  void append(std::string_view s) {
    if (kCapacity - size_ < s.size()) flush();
    if (s.size() > kCapacity) {
      hand(s.data(), s.size());
      return;
    }
    commit(std::copy(s.begin(), s.end(), data_.get() + size_));
  }
  // Hands on what is left; false when any piece failed.
  bool finish() {
    flush();
    return ok_;
  }

 private:
  static constexpr size_t kCapacity = size_t(1) << 20;
  void flush() {
    hand(data_.get(), size_);
    size_ = 0;
  }
  void hand(const char* data, size_t size) {
    if (ok_ && size > 0) ok_ = sink_(data, size);
  }
  Sink sink_;
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  bool ok_ = true;
};

constexpr size_t kNumberRoom = 25;  // the longest shortest double ("-2.2250738585072014e-308") and a blank
constexpr size_t kIndexRoom = 12;   // a 10-digit index and a separator

// The shortest text that reads back as the same double.
char* putNumber(char* out, double x) { return std::to_chars(out, out + kNumberRoom, x).ptr; }

std::string oneLine(std::string s, bool noBlanks) {
  for (char& c : s)
    if (c == '\n' || c == '\r' || (noBlanks && isBlank(c))) c = '_';
  return s;
}

const char* const kCornerNames[] = {"a", "b", "c", "d"};

int cornerCount(const MeshPolygon& q) { return q.c == q.d ? 3 : 4; }

// The first of x, y, z that is infinite or nan, or nullptr.
const double* notFiniteOf(const double& x, const double& y, const double& z) {
  for (const double* v : {&x, &y, &z})
    if (!std::isfinite(*v)) return v;
  return nullptr;
}

std::string notFinite(const MeshData& mesh, const std::string& element, double value) {
  return "object '" + mesh.name + "': " + element + " is " + (std::isnan(value) ? "nan" : "infinite") +
         ", which an OBJ file cannot hold";
}

// Where each polygon goes: the selection it is written under and its material, -1 for none.
struct Layout {
  std::vector<int> groupOf, materialOf;
};

// Everything that makes a mesh one the file cannot hold, checked before a byte is written.
bool planObj(const MeshData& mesh, Layout& layout, std::string& error) {
  const size_t nPolys = mesh.polygons.size();
  for (size_t p = 0; p < nPolys; ++p) {
    const MeshPolygon& q = mesh.polygons[p];
    for (int i : {q.a, q.b, q.c, q.d}) {
      if (i < 0 || size_t(i) >= mesh.points.size()) {
        error = "polygon " + std::to_string(p) + " refers to point " + std::to_string(i) + ", which does not exist";
        return false;
      }
    }
  }
  if (mesh.hasUVs && mesh.uvs.size() != nPolys) {
    error = std::to_string(mesh.uvs.size()) + " UV entries for " + std::to_string(nPolys) + " polygons";
    return false;
  }

  std::vector<int>& groupOf = layout.groupOf;
  std::vector<int>& materialOf = layout.materialOf;
  groupOf.assign(nPolys, -1);
  materialOf.assign(nPolys, -1);
  std::unordered_map<std::string, size_t> selectionNamed;  // the first of each name
  for (size_t s = 0; s < mesh.selections.size(); ++s) {
    selectionNamed.emplace(mesh.selections[s].name, s);
    for (int p : mesh.selections[s].polygons) {
      if (p < 0 || size_t(p) >= nPolys) {
        error = "selection '" + mesh.selections[s].name + "' holds polygon " + std::to_string(p) +
                ", which does not exist";
        return false;
      }
      if (groupOf[size_t(p)] < 0) groupOf[size_t(p)] = int(s);
    }
  }
  // The last material covering a polygon wins; one with no restriction covers all, so only it and
  // those after it count.
  size_t firstMaterial = 0;
  for (size_t m = 0; m < mesh.materials.size(); ++m)
    if (mesh.materials[m].restriction.empty()) firstMaterial = m;
  for (size_t m = firstMaterial; m < mesh.materials.size(); ++m) {
    const std::string& r = mesh.materials[m].restriction;
    if (r.empty()) {
      std::fill(materialOf.begin(), materialOf.end(), int(m));
      continue;
    }
    auto sel = selectionNamed.find(r);
    if (sel != selectionNamed.end())
      for (int p : mesh.selections[sel->second].polygons) materialOf[size_t(p)] = int(m);
  }

  // One plain pass finds whether anything is infinite or nan; only then the first such is looked for.
  bool finite = true;
  for (const auto& pt : mesh.points) finite &= std::isfinite(pt[0]) & std::isfinite(pt[1]) & std::isfinite(pt[2]);
  if (mesh.hasUVs)
    for (const auto& corners : mesh.uvs)
      for (const MeshUVW& t : corners) finite &= std::isfinite(t.u) & std::isfinite(t.v) & std::isfinite(t.w);
  if (finite) return true;
  for (size_t i = 0; i < mesh.points.size(); ++i) {
    const auto& pt = mesh.points[i];
    if (const double* bad = notFiniteOf(pt[0], pt[1], pt[2])) {
      error = notFinite(mesh, "point " + std::to_string(i), *bad);
      return false;
    }
  }
  if (mesh.hasUVs) {
    for (size_t p = 0; p < nPolys; ++p) {
      for (int i = 0; i < cornerCount(mesh.polygons[p]); ++i) {
        const MeshUVW& t = mesh.uvs[p][size_t(i)];
        if (const double* bad = notFiniteOf(t.u, t.v, t.w)) {
          error = notFinite(mesh, "UV of polygon " + std::to_string(p) + " corner " + kCornerNames[i], *bad);
          return false;
        }
      }
    }
  }
  return true;
}

// One "KEYWORD x y z" line of finite values.
void putTriple(Output& out, const char* keyword, double x, double y, double z) {
  char* w = out.room(4 + 3 * kNumberRoom);
  while (*keyword) *w++ = *keyword++;
  for (double value : {x, y, z}) {
    *w++ = ' ';
    w = putNumber(w, value);
  }
  *w++ = '\n';
  out.commit(w);
}

// Which 'vt' line each corner takes (cornerVt, 4 per polygon) and the UVW of each line, in
// order. A corner shares the line last written for its point when the value is the same bit for
// bit, so UVs that are continuous across polygons are written once per point.
struct TextureLines {
  std::vector<unsigned> cornerVt;
  std::vector<const MeshUVW*> lines{nullptr};  // by vt number, from 1
};

TextureLines shareTextureLines(const MeshData& mesh) {
  TextureLines t;
  if (!mesh.hasUVs) return t;
  const size_t nPolys = mesh.polygons.size();
  t.cornerVt.resize(nPolys * 4);
  std::vector<unsigned> pointVt(mesh.points.size(), 0);  // 0 = none yet
  std::vector<const MeshUVW*>& written = t.lines;
  written.reserve(nPolys * 4 + 1);
  auto same = [](const MeshUVW& a, const MeshUVW& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (size_t p = 0; p < nPolys; ++p) {
    const MeshPolygon& q = mesh.polygons[p];
    const int idx[4] = {q.a, q.b, q.c, q.d};
    for (int i = 0; i < cornerCount(q); ++i) {
      const MeshUVW& uvw = mesh.uvs[p][size_t(i)];
      unsigned& shared = pointVt[size_t(idx[i])];
      if (shared == 0 || !same(*written[shared], uvw)) {
        shared = unsigned(written.size());
        written.push_back(&uvw);
      }
      t.cornerVt[p * 4 + size_t(i)] = shared;
    }
  }
  return t;
}

// The 'f' lines of polygons [first, last), with a 'g' line where the selection a polygon is
// written under changes and a 'usemtl' line where its material does.
void putFaces(Output& out, const MeshData& mesh, const Layout& layout, const TextureLines& texture, size_t first,
              size_t last) {
  int group = first > 0 ? layout.groupOf[first - 1] : -1;
  int material = first > 0 ? layout.materialOf[first - 1] : -1;
  for (size_t p = first; p < last; ++p) {
    if (layout.groupOf[p] != group) {
      group = layout.groupOf[p];
      out.append(group < 0 ? std::string("g\n") : "g " + oneLine(mesh.selections[size_t(group)].name, true) + "\n");
    }
    if (layout.materialOf[p] != material) {
      material = layout.materialOf[p];
      out.append(material < 0 ? std::string("usemtl\n")
                              : "usemtl " + oneLine(mesh.materials[size_t(material)].name, false) + "\n");
    }
    const MeshPolygon& q = mesh.polygons[p];
    const int idx[4] = {q.a, q.b, q.c, q.d};
    char* w = out.room(2 + 4 * 2 * kIndexRoom);
    *w++ = 'f';
    for (int i = 0; i < cornerCount(q); ++i) {
      *w++ = ' ';
      w = std::to_chars(w, w + kIndexRoom, unsigned(idx[i]) + 1u).ptr;
      if (mesh.hasUVs) {
        *w++ = '/';
        w = std::to_chars(w, w + kIndexRoom, texture.cornerVt[p * 4 + size_t(i)]).ptr;
      }
    }
    *w++ = '\n';
    out.commit(w);
  }
}

constexpr size_t kLinesPerRun = 1 << 16;

// Formats the file of a mesh planObj accepted; false when the output failed. Formatting numbers
// is most of a save's cost, so the lines are formatted in runs of kLinesPerRun, several runs at
// once on threads of their own, and handed to out in file order.
bool formatObj(const MeshData& mesh, const Layout& layout, Output& out) {
  out.append("# Tessary host OBJ export\n");
  if (!mesh.name.empty()) out.append("o " + oneLine(mesh.name, false) + "\n");
  const TextureLines texture = shareTextureLines(mesh);

  using Run = std::function<void(Output&)>;
  std::vector<Run> runs;
  auto split = [&](size_t count, auto put) {
    for (size_t first = 0; first < count; first += kLinesPerRun)
      runs.push_back([=](Output& o) { put(o, first, std::min(count, first + kLinesPerRun)); });
  };
  const auto points = [&](Output& o, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) putTriple(o, "v", mesh.points[i][0], mesh.points[i][1], mesh.points[i][2]);
  };
  const auto textures = [&](Output& o, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      const MeshUVW& t = *texture.lines[i + 1];
      putTriple(o, "vt", t.u, 1.0 - t.v, t.w);
    }
  };
  const auto faces = [&](Output& o, size_t first, size_t last) { putFaces(o, mesh, layout, texture, first, last); };
  split(mesh.points.size(), points);
  split(texture.lines.size() - 1, textures);
  split(mesh.polygons.size(), faces);

  if (runs.size() <= 3) {  // one run of each kind: not worth a thread
    for (const Run& run : runs) run(out);
    return out.finish();
  }
  InOrder<std::string> texts([&](std::string text) {
    out.append(text);
    return true;
  });
  for (const Run& run : runs) {
    texts.add([&run] {
      std::string text;
      Output o([&](const char* data, size_t size) {
        text.append(data, size);
        return true;
      });
      run(o);
      o.finish();
      return text;
    });
  }
  texts.finish();
  return out.finish();
}

// Checks the mesh, then formats it into sink; error holds the reason a mesh is refused (and is
// left empty when the sink failed).
bool writeObjTo(const MeshData& mesh, const Output::Sink& sink, std::string& error) {
  error.clear();
  Layout layout;
  if (!planObj(mesh, layout, error)) return false;
  Output out(sink);
  return formatObj(mesh, layout, out);
}

}  // namespace

bool readObj(const std::string& path, MeshData& out, std::string& error) {
  try {
    // Each piece is read on a thread of its own; a small file, one piece, is read here.
    std::vector<Piece> pieces;
    InOrder<Piece> reading([&](Piece piece) {
      const bool good = piece.errorLine == 0;
      pieces.push_back(std::move(piece));
      return good;
    });
    bool first = true;
    auto take = [&](std::string_view lines, size_t fileSize) {
      const bool whole = first && lines.size() == fileSize;
      if (first && lines.substr(0, 3) == "\xEF\xBB\xBF") lines.remove_prefix(3);  // UTF-8 byte order mark
      first = false;
      if (whole) {
        pieces.push_back(Reader(lines).run());
        return false;
      }
      return reading.add([text = std::string(lines)] { return Reader(text).run(); });
    };
    if (!readRegularFileInPieces(path, take, error)) return false;
    reading.finish();
    Parsed reader = join(std::move(pieces));
    std::string reason;
    if (size_t line = checkRanges(reader, reason)) {
      error = lineError(path, line, reason);
      return false;
    }
    if (reader.errorLine) {
      error = lineError(path, reader.errorLine, reader.errorReason);
      return false;
    }
    MeshData mesh;
    mesh.name = reader.objectName.empty() ? std::filesystem::path(path).stem().string() : reader.objectName;
    buildMesh(reader, mesh);
    out = std::move(mesh);
    return true;
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
}

bool writeObj(std::ostream& file, const MeshData& mesh, std::string& error) {
  errno = 0;
  auto write = [&](const char* data, size_t size) { return bool(file.write(data, std::streamsize(size))); };
  if (writeObjTo(mesh, write, error) && file.flush()) return true;
  if (error.empty())
    error = errno ? std::string("cannot write the file (") + std::strerror(errno) + ")" : "cannot write the file";
  return false;
}

bool writeObj(std::FILE* file, const MeshData& mesh, std::string& error) {
  return writeObjTo(
      mesh, [&](const char* data, size_t size) { return std::fwrite(data, 1, size, file) == size; }, error);
}

bool writeObj(const std::string& path, const MeshData& mesh, std::string& error) {
  std::string reason;
  try {
    // Checked first, so a mesh the file can't hold touches no file at all.
    Layout layout;
    if (!planObj(mesh, layout, reason)) {
      error = path + ": " + reason;
      return false;
    }
    auto write = [&](std::FILE* f, std::string& why) {
      try {  // so that the temporary is removed
        Output out([&](const char* data, size_t size) { return std::fwrite(data, 1, size, f) == size; });
        return formatObj(mesh, layout, out);
      } catch (const std::exception& e) {
        why = e.what();
        return false;
      }
    };
    if (writeFileAtomically(path, write, reason)) return true;
  } catch (const std::exception& e) {
    reason = e.what();
  }
  error = path + ": cannot write file (" + reason + ")";
  return false;
}

}  // namespace host
