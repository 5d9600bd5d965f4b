#!/usr/bin/env bash
# The Windows builds: cross-builds both levels for Windows x64 (build-win-x64/) and x86
# (build-win-x86/) with Debian's mingw-w64, checks that each of the four plug-in files exports
# only c4d_main, runs the x64 test suite, every example script and the built-in demo under Wine,
# and compares their output files (OBJ text, PNG pixels) with the Linux build's at the same level.
# Installs the Debian packages it needs when they are missing. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

bash tools/setup.sh g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 googletest libstb-dev

started=$SECONDS
phase() { echo "== $1 ($((SECONDS - started)) s so far)"; }

# The Linux build the outputs are compared with.
phase "Linux build"
bash tools/build.sh

declare -A triplet=([x64]=x86_64-w64-mingw32 [x86]=i686-w64-mingw32)
declare -A toolchain=([x64]=mingw-x86_64 [x86]=mingw-i686)
declare -A suffix=([x64]=.cdl64 [x86]=.cdl)
for arch in x64 x86; do
  phase "Windows $arch build"
  cmake -S . -B "build-win-$arch" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/${toolchain[$arch]}.cmake" \
        -DTESSARY_BENCH=OFF >/dev/null
  cmake --build "build-win-$arch" -j"$(nproc)"
  for plugin in Tessary12 Tessary; do
    file="build-win-$arch/plugins/$plugin/$plugin${suffix[$arch]}"
    exports=$("${triplet[$arch]}-objdump" -p "$file" |
              sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p')
    if [ "$exports" != "c4d_main" ]; then
      echo "$file exports: ${exports:-nothing}; expected only c4d_main" >&2
      exit 1
    fi
    echo "$file exports only c4d_main"
  done
done

# Wine in a prefix of its own, removed at the end.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
work=$(mktemp -d "${TMPDIR:-/tmp}/tessary-windows-XXXXXX")
export WINEPREFIX="$work/wine" WINEDEBUG=-all
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
phase "Wine prefix"
"$wine" wineboot -i >/dev/null 2>&1 || true

phase "x64 test suite under Wine"
ctest --test-dir build-win-x64 --output-on-failure -j"$(nproc)" "$@"

# Every example and the demo at both levels, on Linux and under Wine, each in a folder of its
# own; the files they write must match: OBJ byte for byte, PNG pixel for pixel.
# The Windows host renders no pictures of the view: an example that saves some runs on both
# systems as a copy in which each `view save FILE [W H]` is `view size W H` and `view draw` (the
# same drawing pass, no picture) and `expect view-pixel` lines are left out; its other files and
# its expectations of the drawing are still compared. That copy must pass on Linux too.
phase "examples and demo, Linux against Windows x64"
export TESSARY_PREFS=  # no user's preferences, read or written
scripts=()
mkdir -p "$work/no-pictures"
cp -r examples/data "$work/no-pictures/"
for script in examples/*.script; do
  if grep -Eq '^\s*(view save|expect view-pixel)\b' "$script"; then
    copy="$work/no-pictures/$(basename "$script")"
    sed -E -e 's/^(\s*)view save +[^ ]+ +([0-9]+) +([0-9]+)\s*$/\1view size \2 \3\n\1view draw/' \
           -e 's/^(\s*)view save +[^ ]+\s*$/\1view draw/' -e '/^\s*expect view-pixel\b/d' "$script" >"$copy"
    echo "$script: compared without its pictures ($(grep -Ec '^\s*view save\b' "$script") view saves as drawing passes)"
    scripts+=("$copy")
  else
    scripts+=("$root/$script")
  fi
done
failed=0
for level in 12 115; do
  for script in "" "${scripts[@]}"; do
    name=${script:+$(basename "$script" .script)}
    name=${name:-demo}
    for system in linux windows; do
      dir="$work/out/$level/$name/$system"
      mkdir -p "$dir"
      if [ "$system" = linux ]; then
        program=("$root/build/bin/tessary-host$level")
      else
        program=("$wine" "$root/build-win-x64/bin/tessary-host$level.exe")
      fi
      args=(-o "$dir/files")
      [ -n "$script" ] && args+=("$script")
      set +e
      (cd "$dir" && "${program[@]}" "${args[@]}" >stdout.txt 2>stderr.txt)
      echo $? >"$dir/status"
      set -e
    done
    python3 - "$work/out/$level/$name" "level $level, $name" <<'EOF' || failed=1
import os, struct, sys, zlib

def pixels(path):
    """The decoded rows of an 8-bit, non-interlaced PNG (what the host writes)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    w, h, depth, colour, _, _, interlace = ihdr
    assert depth == 8 and interlace == 0 and colour in (2, 6), "unexpected PNG layout"
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return (w, h, bpp, rows)

top, label = sys.argv[1], sys.argv[2]
lin, win = os.path.join(top, "linux"), os.path.join(top, "windows")
problems = []
status = [open(os.path.join(d, "status")).read().strip() for d in (lin, win)]
if status[0] != "0":
    problems.append("exit status %s on Linux (see %s)" % (status[0], os.path.join(lin, "stderr.txt")))
if status[0] != status[1]:
    problems.append("exit status %s on Linux, %s on Windows" % tuple(status))
def files(d):
    d = os.path.join(d, "files")
    return sorted(os.path.relpath(os.path.join(p, f), d) for p, _, fs in os.walk(d) for f in fs)
names = [files(d) for d in (lin, win)]
if names[0] != names[1]:
    problems.append("files differ: %s on Linux, %s on Windows" % tuple(names))
for f in sorted(set(names[0]) & set(names[1])):
    a, b = (os.path.join(d, "files", f) for d in (lin, win))
    if f.endswith(".png"):
        if pixels(a) != pixels(b):
            problems.append(f + ": pixels differ")
    elif open(a, "rb").read() != open(b, "rb").read():
        problems.append(f + ": contents differ")
if problems:
    print("%s: %s" % (label, "; ".join(problems)))
    sys.exit(1)
print("%s: same outputs (%d files, exit status %s)" % (label, len(names[0]), status[0]))
EOF
  done
done
if [ "$failed" -ne 0 ]; then
  echo "Windows x64 outputs differ from the Linux ones (folders kept in $work/out)" >&2
  trap - EXIT
  wineserver -k >/dev/null 2>&1 || true
  exit 1
fi
phase "done"
