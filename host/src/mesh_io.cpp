#include "mesh_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unordered_map>

#define TINYOBJLOADER_IMPLEMENTATION
#include "tiny_obj_loader.h"

#include "files.h"

namespace host {
namespace {

// tinyobjloader gives the face corners' indices. Our own scan of the same text gives what it
// can't: line numbers for errors, coordinates parsed exactly (its number parser is not
// correctly rounded, so %.17g values would not read back), vt's w, group/object/material
// names (it merges 'g' with 'o' and drops material names it can't find in an .mtl), and the
// faces it drops or lets through silently (short faces, bad indices, bad numbers).

struct ScanFace {
  size_t line;
  int corners;
  int groupSet;  // into Scan::groupSets; 0 = no group
  int object;    // name id of the current 'o', -1 = none
  int material;  // into Scan::materials, -1 = none
};

struct Scan {
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<double, 3>> texcoords;  // as in the file (v up)
  std::vector<ScanFace> faces;
  std::vector<char> cornerHasVt;  // all face corners in file order
  std::vector<std::string> names;  // group and object names in order of first appearance
  std::unordered_map<std::string, int> nameIds;
  std::vector<std::vector<int>> groupSets{std::vector<int>{}};
  std::vector<int> objectIds;  // distinct name ids used by 'o'
  std::vector<std::string> materials;
  std::string objectName;  // first 'o'
  size_t errorLine = 0;    // first bad line, 0 = none
  size_t errorOffset = 0;  // where that line starts in the text
  std::string errorReason;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

void splitTokens(std::string_view s, std::vector<std::string_view>& out) {
  out.clear();
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !isBlank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
}

// Locale-independent and correctly rounded; the whole token must be the number.
bool parseNumber(std::string_view t, double& out) {
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t[0] == '-') return false;
  }
  if (t.empty()) return false;
  const char* end = t.data() + t.size();
  auto r = std::from_chars(t.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

// An OBJ index: optional '-', at most 9 digits (tinyobjloader reads them with atoi), not 0.
bool checkIndex(std::string_view t) {
  if (!t.empty() && t[0] == '-') t.remove_prefix(1);
  if (t.empty() || t.size() > 9) return false;
  bool nonZero = false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    nonZero |= c != '0';
  }
  return nonZero;
}

// Corner forms: v, v/t, v//n, v/t/n.
bool checkCorner(std::string_view t, bool& hasVt) {
  size_t s1 = t.find('/');
  if (s1 == std::string_view::npos) {
    hasVt = false;
    return checkIndex(t);
  }
  size_t s2 = t.find('/', s1 + 1);
  std::string_view v = t.substr(0, s1);
  if (s2 == std::string_view::npos) {
    hasVt = true;
    return checkIndex(v) && checkIndex(t.substr(s1 + 1));
  }
  std::string_view vt = t.substr(s1 + 1, s2 - s1 - 1);
  std::string_view vn = t.substr(s2 + 1);
  hasVt = !vt.empty();
  return checkIndex(v) && (vt.empty() || checkIndex(vt)) && checkIndex(vn);
}

int nameId(Scan& scan, std::string_view name) {
  std::string key(name);
  auto it = scan.nameIds.find(key);
  if (it != scan.nameIds.end()) return it->second;
  int id = int(scan.names.size());
  scan.names.push_back(key);
  scan.nameIds.emplace(std::move(key), id);
  return id;
}

// Returns the reason when the statement is bad, else "".
std::string scanStatement(Scan& scan, std::string_view line, size_t lineNo,
                          std::vector<std::string_view>& tok, int& groupSet, int& object,
                          int& material) {
  if (line.find('\0') != std::string_view::npos)
    return "unexpected NUL byte; OBJ files are ASCII or UTF-8 text (UTF-16 is not supported)";
  splitTokens(line, tok);
  if (tok.empty() || tok[0][0] == '#') return "";
  std::string_view kw = tok[0];
  std::string_view rest = trim(line.substr(size_t(kw.data() - line.data()) + kw.size()));

  if (kw == "v" || kw == "vt") {
    bool isPoint = kw == "v";
    size_t need = isPoint ? 3 : 1;
    if (tok.size() < need + 1)
      return isPoint ? "a point needs 3 coordinates" : "a texture coordinate needs a value";
    std::array<double, 3> value{0.0, 0.0, 0.0};
    for (size_t i = 0; i < 3 && i + 1 < tok.size(); ++i) {
      if (!parseNumber(tok[i + 1], value[i]))
        return "malformed number '" + std::string(tok[i + 1]) + "'";
    }
    (isPoint ? scan.points : scan.texcoords).push_back(value);
  } else if (kw == "f") {
    int corners = int(tok.size()) - 1;
    if (corners < 3)
      return "face with " + std::to_string(corners) + " corner" + (corners == 1 ? "" : "s") +
             "; at least 3 are needed";
    for (size_t i = 1; i < tok.size(); ++i) {
      bool hasVt = false;
      if (!checkCorner(tok[i], hasVt)) {
        scan.cornerHasVt.resize(scan.cornerHasVt.size() - (i - 1));  // none of this face
        return "malformed face corner '" + std::string(tok[i]) + "'";
      }
      scan.cornerHasVt.push_back(hasVt);
    }
    scan.faces.push_back({lineNo, corners, groupSet, object, material});
  } else if (kw == "g") {
    std::vector<int> ids;
    for (size_t i = 1; i < tok.size(); ++i) {
      int id = nameId(scan, tok[i]);
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    auto it = std::find(scan.groupSets.begin(), scan.groupSets.end(), ids);
    groupSet = int(it - scan.groupSets.begin());
    if (it == scan.groupSets.end()) scan.groupSets.push_back(std::move(ids));
  } else if (kw == "o") {
    if (!rest.empty()) {
      if (scan.objectIds.empty()) scan.objectName = std::string(rest);
      object = nameId(scan, rest);
      if (std::find(scan.objectIds.begin(), scan.objectIds.end(), object) == scan.objectIds.end())
        scan.objectIds.push_back(object);
      groupSet = 0;  // a new object starts outside any group
    }
  } else if (kw == "usemtl") {
    material = -1;
    if (!rest.empty()) {
      auto it = std::find(scan.materials.begin(), scan.materials.end(), rest);
      material = int(it - scan.materials.begin());
      if (it == scan.materials.end()) scan.materials.emplace_back(rest);
    }
  }
  return "";
}

// Stops at the first bad statement.
void scanText(std::string_view text, Scan& scan) {
  std::vector<std::string_view> tok;
  int groupSet = 0, object = -1, material = -1;
  size_t pos = 0, lineNo = 0;
  while (pos < text.size()) {
    size_t start = pos;
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    pos = end;
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
    ++lineNo;
    std::string reason = scanStatement(scan, text.substr(start, end - start), lineNo, tok,
                                       groupSet, object, material);
    if (!reason.empty()) {
      scan.errorLine = lineNo;
      scan.errorOffset = start;
      scan.errorReason = std::move(reason);
      return;
    }
  }
}

std::string lineError(const std::string& path, size_t line, const std::string& reason) {
  return path + ":" + std::to_string(line) + ": " + reason;
}

// tinyobjloader writes "... line N ..." into its errors.
size_t lineInMessage(const std::string& msg) {
  size_t at = msg.rfind("line ");
  while (at != std::string::npos) {
    size_t n = 0, i = at + 5;
    while (i < msg.size() && msg[i] >= '0' && msg[i] <= '9') n = n * 10 + size_t(msg[i++] - '0');
    if (i > at + 5) return n;
    at = at == 0 ? std::string::npos : msg.rfind("line ", at - 1);
  }
  return 0;
}

std::string firstLine(const std::string& s) {
  std::string_view v = trim(std::string_view(s).substr(0, s.find('\n')));
  return std::string(v);
}

struct Corner {
  int point;
  int uv;  // -1 = none
};

// Fills the per-face corners from tinyobjloader, or returns an error.
bool loadCorners(const std::string& path, std::string_view text, const Scan& scan,
                 std::vector<Corner>& corners, std::string& error) {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::string warn, err;
  std::istringstream in{std::string(text)};
  // No material reader: only the names matter, and the scan has them.
  if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, false)) {
    size_t line = lineInMessage(err);
    error = line ? lineError(path, line, firstLine(err)) : path + ": " + firstLine(err);
    return false;
  }
  corners.clear();
  corners.reserve(scan.cornerHasVt.size());
  for (const tinyobj::shape_t& shape : shapes)
    for (const tinyobj::index_t& idx : shape.mesh.indices)
      corners.push_back({idx.vertex_index, idx.texcoord_index});
  if (corners.size() != scan.cornerHasVt.size()) {
    error = path + ": tinyobjloader read " + std::to_string(corners.size()) +
            " face corners where the file has " + std::to_string(scan.cornerHasVt.size());
    return false;
  }
  return true;
}

// Index range of each face, in file order; returns the first bad face's line or 0.
size_t checkRanges(const Scan& scan, const std::vector<Corner>& corners, std::string& reason) {
  size_t k = 0;
  for (const ScanFace& face : scan.faces) {
    for (int i = 0; i < face.corners; ++i, ++k) {
      const Corner& c = corners[k];
      if (c.point < 0 || size_t(c.point) >= scan.points.size()) {
        reason = "point index out of range (the file has " + std::to_string(scan.points.size()) +
                 " points)";
        return face.line;
      }
      if (scan.cornerHasVt[k] && (c.uv < 0 || size_t(c.uv) >= scan.texcoords.size())) {
        reason = "texture coordinate index out of range (the file has " +
                 std::to_string(scan.texcoords.size()) + ")";
        return face.line;
      }
    }
  }
  return 0;
}

std::string uniqueName(const std::vector<MeshSelection>& sels, const std::string& base) {
  auto taken = [&](const std::string& n) {
    return std::any_of(sels.begin(), sels.end(), [&](const MeshSelection& s) { return s.name == n; });
  };
  std::string name = base;
  for (int i = 1; taken(name); ++i) name = base + "." + std::to_string(i);
  return name;
}

void buildMesh(const Scan& scan, const std::vector<Corner>& corners, MeshData& mesh) {
  mesh.points = scan.points;
  mesh.hasUVs = std::find(scan.cornerHasVt.begin(), scan.cornerHasVt.end(), 1) != scan.cornerHasVt.end();
  bool objectsAsGroups = scan.objectIds.size() > 1;
  std::vector<std::vector<int>> byName(scan.names.size());
  std::vector<int> polyMaterial;

  size_t k = 0;
  for (const ScanFace& face : scan.faces) {
    const Corner* fc = &corners[k];
    const char* fv = &scan.cornerHasVt[k];
    k += size_t(face.corners);
    auto uvw = [&](int i) -> MeshUVW {
      if (!fv[i]) return {0.0, 0.0, 0.0};
      const std::array<double, 3>& t = scan.texcoords[size_t(fc[i].uv)];
      return {t[0], 1.0 - t[1], t[2]};
    };
    auto add = [&](int i0, int i1, int i2, int i3) {
      int poly = int(mesh.polygons.size());
      mesh.polygons.push_back({fc[i0].point, fc[i1].point, fc[i2].point, fc[i3].point});
      if (mesh.hasUVs) {
        std::array<MeshUVW, 4> uv{uvw(i0), uvw(i1), uvw(i2), uvw(i3)};
        if (fc[i2].point == fc[i3].point) uv[3] = uv[2];
        mesh.uvs.push_back(uv);
      }
      for (int id : scan.groupSets[size_t(face.groupSet)]) byName[size_t(id)].push_back(poly);
      if (objectsAsGroups && face.object >= 0) {
        std::vector<int>& sel = byName[size_t(face.object)];
        if (sel.empty() || sel.back() != poly) sel.push_back(poly);
      }
      polyMaterial.push_back(face.material);
    };
    if (face.corners == 3) add(0, 1, 2, 2);
    else if (face.corners == 4) add(0, 1, 2, 3);
    else
      for (int i = 1; i + 1 < face.corners; ++i) add(0, i, i + 1, i + 1);
  }

  for (size_t id = 0; id < byName.size(); ++id)
    if (!byName[id].empty()) mesh.selections.push_back({scan.names[id], std::move(byName[id])});

  // Materials in first-use order, each restricted to a selection of exactly its polygons.
  std::vector<int> order;
  for (int m : polyMaterial)
    if (m >= 0 && std::find(order.begin(), order.end(), m) == order.end()) order.push_back(m);
  for (int m : order) {
    std::vector<int> polys;
    for (size_t p = 0; p < polyMaterial.size(); ++p)
      if (polyMaterial[p] == m) polys.push_back(int(p));
    MeshMaterial mat{scan.materials[size_t(m)], ""};
    if (polys.size() != mesh.polygons.size()) {
      auto it = std::find_if(mesh.selections.begin(), mesh.selections.end(),
                             [&](const MeshSelection& s) { return s.polygons == polys; });
      if (it != mesh.selections.end()) {
        mat.restriction = it->name;
      } else {
        mat.restriction = uniqueName(mesh.selections, mat.name);
        mesh.selections.push_back({mat.restriction, std::move(polys)});
      }
    }
    mesh.materials.push_back(std::move(mat));
  }
}

// %.17g without the C locale's say in the decimal point.
void appendNumber(std::string& out, double x) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 17);
  out.append(buf, r.ptr);
}

std::string oneLine(std::string s, bool noBlanks) {
  for (char& c : s)
    if (c == '\n' || c == '\r' || (noBlanks && isBlank(c))) c = '_';
  return s;
}

}  // namespace

bool readObj(const std::string& path, MeshData& out, std::string& error) {
  std::string text;
  if (!readRegularFile(path, text, error)) return false;
  std::string_view body(text);
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);  // UTF-8 byte order mark

  try {
    Scan scan;
    scanText(body, scan);
    // tinyobjloader only sees the good part, so an earlier bad index still wins.
    std::vector<Corner> corners;
    if (!loadCorners(path, body.substr(0, scan.errorLine ? scan.errorOffset : body.size()), scan,
                     corners, error))
      return false;
    std::string reason;
    if (size_t line = checkRanges(scan, corners, reason)) {
      error = lineError(path, line, reason);
      return false;
    }
    if (scan.errorLine) {
      error = lineError(path, scan.errorLine, scan.errorReason);
      return false;
    }
    MeshData mesh;
    mesh.name = scan.objectName.empty() ? std::filesystem::path(path).stem().string() : scan.objectName;
    buildMesh(scan, corners, mesh);
    out = std::move(mesh);
    return true;
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
}

bool writeObj(std::ostream& file, const MeshData& mesh, std::string& error) {
  const size_t nPolys = mesh.polygons.size();
  for (size_t p = 0; p < nPolys; ++p) {
    const MeshPolygon& q = mesh.polygons[p];
    for (int i : {q.a, q.b, q.c, q.d}) {
      if (i < 0 || size_t(i) >= mesh.points.size()) {
        error = "polygon " + std::to_string(p) + " refers to point " + std::to_string(i) +
                ", which does not exist";
        return false;
      }
    }
  }
  if (mesh.hasUVs && mesh.uvs.size() != nPolys) {
    error = std::to_string(mesh.uvs.size()) + " UV entries for " +
            std::to_string(nPolys) + " polygons";
    return false;
  }

  std::vector<int> groupOf(nPolys, -1), materialOf(nPolys, -1);
  for (size_t s = 0; s < mesh.selections.size(); ++s) {
    for (int p : mesh.selections[s].polygons) {
      if (p < 0 || size_t(p) >= nPolys) {
        error = "selection '" + mesh.selections[s].name + "' holds polygon " +
                std::to_string(p) + ", which does not exist";
        return false;
      }
      if (groupOf[size_t(p)] < 0) groupOf[size_t(p)] = int(s);
    }
  }
  for (size_t m = 0; m < mesh.materials.size(); ++m) {
    const std::string& r = mesh.materials[m].restriction;
    if (r.empty()) {
      std::fill(materialOf.begin(), materialOf.end(), int(m));
      continue;
    }
    auto sel = std::find_if(mesh.selections.begin(), mesh.selections.end(),
                            [&](const MeshSelection& s) { return s.name == r; });
    if (sel != mesh.selections.end())
      for (int p : sel->polygons) materialOf[size_t(p)] = int(m);
  }

  std::string out;
  out.reserve(64 + mesh.points.size() * 60 + nPolys * (mesh.hasUVs ? 220 : 40));
  out += "# Tessary host OBJ export\n";
  if (!mesh.name.empty()) out += "o " + oneLine(mesh.name, false) + "\n";
  for (const auto& pt : mesh.points) {
    out += "v ";
    appendNumber(out, pt[0]);
    out += ' ';
    appendNumber(out, pt[1]);
    out += ' ';
    appendNumber(out, pt[2]);
    out += '\n';
  }
  auto cornerCount = [&](size_t p) { return mesh.polygons[p].c == mesh.polygons[p].d ? 3 : 4; };
  if (mesh.hasUVs) {
    for (size_t p = 0; p < nPolys; ++p) {
      for (int i = 0; i < cornerCount(p); ++i) {
        const MeshUVW& t = mesh.uvs[p][size_t(i)];
        out += "vt ";
        appendNumber(out, t.u);
        out += ' ';
        appendNumber(out, 1.0 - t.v);
        out += ' ';
        appendNumber(out, t.w);
        out += '\n';
      }
    }
  }
  int group = -1, material = -1;
  size_t vt = 1;
  for (size_t p = 0; p < nPolys; ++p) {
    if (groupOf[p] != group) {
      group = groupOf[p];
      out += group < 0 ? std::string("g\n") : "g " + oneLine(mesh.selections[size_t(group)].name, true) + "\n";
    }
    if (materialOf[p] != material) {
      material = materialOf[p];
      out += material < 0 ? std::string("usemtl\n")
                          : "usemtl " + oneLine(mesh.materials[size_t(material)].name, false) + "\n";
    }
    const MeshPolygon& q = mesh.polygons[p];
    const int idx[4] = {q.a, q.b, q.c, q.d};
    out += 'f';
    for (int i = 0; i < cornerCount(p); ++i) {
      out += ' ';
      out += std::to_string(idx[i] + 1);
      if (mesh.hasUVs) {
        out += '/';
        out += std::to_string(vt++);
      }
    }
    out += '\n';
  }

  file.write(out.data(), std::streamsize(out.size()));
  file.flush();
  if (!file) {
    error = "cannot write the file";
    return false;
  }
  return true;
}

bool writeObj(std::FILE* file, const MeshData& mesh, std::string& error) {
  std::ostringstream text;
  if (!writeObj(text, mesh, error)) return false;
  const std::string s = text.str();
  return std::fwrite(s.data(), 1, s.size(), file) == s.size();
}

bool writeObj(const std::string& path, const MeshData& mesh, std::string& error) {
  std::string reason;
  if (writeFileAtomically(path, [&](std::FILE* f, std::string& why) { return writeObj(f, mesh, why); }, reason))
    return true;
  error = path + ": cannot write file (" + reason + ")";
  return false;
}

}  // namespace host
