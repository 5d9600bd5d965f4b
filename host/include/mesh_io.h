// Wavefront OBJ import and export for the stand-in host, into a plain mesh structure that
// knows nothing of the SDK, so it is the same at both interface levels (always double).
//
// Reading:
// - One pass over the file's bytes, read in pieces of whole lines (readRegularFileInPieces) that
//   are read on several threads at once and joined in file order; numbers are read correctly
//   rounded (std::from_chars).
// - Points are the file's 'v' entries, shared as in the file; 'vn', 'l', 'p', 's', 'vw',
//   'mtllib' and unknown statements are skipped. In 'v', 'vt' and 'f' lines a word starting with
//   '#' begins a comment.
// - A number beyond what the level holds (double at 12, float at 11.5) is refused; one below the
//   smallest subnormal reads as 0.
// - A face of 3 corners is a triangle (c == d), of 4 a quad; a face of more corners becomes a
//   fan of triangles (corner 0, i, i+1), so concave n-gons may fold. Fewer than 3 corners is
//   an error.
// - UVs are kept per polygon corner, so seams survive. v is flipped to the host's convention
//   (v_host = 1 - v_obj). Corners without 'vt' in a file that has them elsewhere get (0,0,0).
//   A triangle's fourth slot is a copy of its third.
// - Every 'g' name becomes a selection (a face listed under "g a b" is in both). 'o' names
//   the object (the first one); only when a file holds several objects does each 'o' also
//   become a selection, so they stay apart after merging into one mesh.
// - Each material from 'usemtl' gets as restriction: "" when it covers every polygon, else the
//   first selection holding exactly its polygons, else a new selection named after it.
// - Errors read "path:line: reason" (or "path: reason" when no line applies); on error the
//   output is left untouched.
//
// Writing:
// - Polygons keep their order; a 'g' line comes before each run of polygons whose first
//   selection holding them changes, so each polygon is written once under that first
//   selection. Overlapping selections therefore can't round-trip through OBJ groups, and
//   empty selections or ones fully covered by earlier ones are lost. Whitespace in group
//   names becomes '_'.
// - A polygon's material is the last one in the list whose restriction covers it (a
//   restriction naming no selection covers nothing); 'usemtl' is written where that changes,
//   and a bare 'usemtl' where polygons go back to none. No .mtl file is written.
// - Numbers are the shortest text that reads back as the same double (std::to_chars), so
//   doubles read back bit for bit; an infinite or nan value is refused, naming the object, the
//   element and its index. The whole mesh is checked before anything is written; the lines are
//   then formatted in runs on several threads and written in file order. The path writer replaces the file atomically (writeFileAtomically), so a failed
//   write leaves nothing behind; the stream and FILE writers are for callers that own the
//   temporary file and the rename themselves. Write errors give the system's reason.
// - A corner reuses the 'vt' line last written for its point when its UVW is the same bit for
//   bit, so continuous UVs take one line per point and seams keep their own lines.
#pragma once

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace host {

struct MeshPolygon {
  int a, b, c, d;  // point indices; a triangle has c == d
};

struct MeshUVW {
  double u, v, w;  // host convention: v = 0 is the top of the texture
};

struct MeshSelection {
  std::string name;
  std::vector<int> polygons;  // ascending, unique
};

struct MeshMaterial {
  std::string name;
  std::string restriction;  // selection name; empty = whole object
};

struct MeshData {
  std::string name;  // first 'o' name, else the file's base name without extension
  std::vector<std::array<double, 3>> points;
  std::vector<MeshPolygon> polygons;
  bool hasUVs = false;
  std::vector<std::array<MeshUVW, 4>> uvs;  // one entry per polygon when hasUVs
  std::vector<MeshSelection> selections;    // groups in file order, then material selections
  std::vector<MeshMaterial> materials;      // in first-use order
};

bool readObj(const std::string& path, MeshData& out, std::string& error);
// Errors read "path: reason".
bool writeObj(const std::string& path, const MeshData& mesh, std::string& error);
// Writes the whole file to out; on failure error holds the reason (no path) and out may hold
// part of the file.
bool writeObj(std::ostream& out, const MeshData& mesh, std::string& error);
// The same into an open file; a failing write of the file itself is left to the caller to see
// (ferror), with errno's reason.
bool writeObj(std::FILE* out, const MeshData& mesh, std::string& error);

}  // namespace host
