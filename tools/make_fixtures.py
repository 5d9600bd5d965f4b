#!/usr/bin/env python3
"""Writes the small OBJ fixtures of tests/data/ (run from anywhere; the output is checked in)."""

import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")


def write(name, lines):
    path = os.path.join(ROOT, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def num(x):
    return repr(round(x, 12) + 0.0)


def v(x, y, z):
    return "v %s %s %s" % (num(x), num(y), num(z))


def vt(u, w):
    return "vt %s %s" % (num(u), num(w))


CUBE_POINTS = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1),
               (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]
# Outward-facing quads, counter-clockwise seen from outside; 1-based.
CUBE_FACES = [(1, 4, 3, 2), (5, 6, 7, 8), (1, 2, 6, 5), (2, 3, 7, 6), (3, 4, 8, 7), (4, 1, 5, 8)]


def cube():
    # Every face has its own tile of a 3x2 atlas, so each corner point carries 3 UVs (seams).
    lines = ["# cube: 8 points, 6 quads, one UV tile per face"]
    lines += [v(*p) for p in CUBE_POINTS]
    for i in range(6):
        c, r = i % 3, i // 3
        u0, u1, w0, w1 = c / 3, (c + 1) / 3, r / 2, (r + 1) / 2
        lines += [vt(u0, w0), vt(u1, w0), vt(u1, w1), vt(u0, w1)]
    for i, face in enumerate(CUBE_FACES):
        lines.append("f " + " ".join("%d/%d" % (p, 4 * i + k + 1) for k, p in enumerate(face)))
    write("cube.obj", lines)


def grid():
    cols, rows = 4, 3
    lines = ["# grid: 4x3 quads in the XZ plane, continuous UVs (one vt per point)"]
    for j in range(rows + 1):
        for i in range(cols + 1):
            lines.append(v(i, 0, j))
    for j in range(rows + 1):
        for i in range(cols + 1):
            lines.append(vt(i / cols, j / rows))
    for j in range(rows):
        for i in range(cols):
            a = j * (cols + 1) + i + 1
            quad = (a, a + cols + 1, a + cols + 2, a + 1)
            lines.append("f " + " ".join("%d/%d" % (p, p) for p in quad))
    write("grid.obj", lines)


def cylinder():
    n = 8
    lines = ["# cylinder: open, 8 quads; the UV seam column is at u = 0 and u = 1"]
    for y in (0, 1):
        for i in range(n):
            a = 2 * math.pi * i / n
            lines.append(v(math.cos(a), y, math.sin(a)))
    for y in (0, 1):
        for i in range(n + 1):
            lines.append(vt(i / n, y))
    for i in range(n):
        j = (i + 1) % n
        pts = (i + 1, j + 1, n + j + 1, n + i + 1)
        uvs = (i + 1, i + 2, n + 1 + i + 2, n + 1 + i + 1)
        lines.append("f " + " ".join("%d/%d" % pu for pu in zip(pts, uvs)))
    write("cylinder.obj", lines)


def mixed():
    lines = ["# mixed: a triangle followed by a quad",
             v(0, 0, 0), v(1, 0, 0), v(0, 1, 0), v(1, 1, 0), v(0.5, 2, 0),
             vt(0, 0), vt(1, 0), vt(0, 0.5), vt(1, 0.5), vt(0.5, 1),
             "f 1/1 2/2 3/3",
             "f 2/2 4/4 5/5 3/3"]
    write("mixed.obj", lines)


def degenerate():
    lines = ["# degenerate: a quad whose points 3 and 4 coincide, a zero-area triangle",
             v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(1, 1, 0),
             v(0, 0, 1), v(1, 0, 1), v(2, 0, 1),
             "f 1 2 3 4",
             "f 5 6 7"]
    write("degenerate.obj", lines)


def groups():
    write("groups.mtl", ["# materials of groups.obj",
                         "newmtl red", "Kd 1 0 0", "",
                         "newmtl blue", "Kd 0 0 1"])
    # Bottom face first, outside any group and material.
    lines = ["# groups: a cube with groups 'top' and 'sides'; the bottom is in neither",
             "mtllib groups.mtl"]
    lines += [v(*p) for p in CUBE_POINTS]
    lines.append("f %d %d %d %d" % CUBE_FACES[0])
    lines += ["g top", "usemtl red", "f %d %d %d %d" % CUBE_FACES[1]]
    lines += ["g sides", "usemtl blue"]
    lines += ["f %d %d %d %d" % f for f in CUBE_FACES[2:]]
    write("groups.obj", lines)


def bad():
    square = [v(0, 0, 0), v(1, 0, 0), v(1, 1, 0), v(0, 1, 0)]
    # The bad statement is on line 7 of each file.
    write("bad/index_range.obj", ["# face index out of range"] + square + ["f 1 2 3", "f 1 3 9"])
    write("bad/two_corners.obj", ["# face with 2 corners"] + square + ["f 1 2 3", "f 1 2"])
    write("bad/bad_number.obj", ["# malformed number in a 'v' line"] + square +
          ["f 1 2 3", "v 0 1.5x 0", "f 1 2 5"])


if __name__ == "__main__":
    cube()
    grid()
    cylinder()
    mixed()
    degenerate()
    groups()
    bad()
