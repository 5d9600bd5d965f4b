#!/usr/bin/env bash
# The main job: builds everything and runs the host program of each level.
# Without arguments each level runs the built-in demo, whose output names carry the level. With
# arguments (a script) each level writes into a folder of its own, tessary-output/<level> or
# DIR/<level> for -o DIR, so the second level does not overwrite the first one's outputs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
for level in 12 115; do
  echo "== tessary-host$level =="
  args=()
  if [ $# -gt 0 ]; then
    out="tessary-output"
    rest=("$@")
    for ((i = 0; i < ${#rest[@]}; i++)); do
      if [ "${rest[i]}" = "-o" ] && [ $((i + 1)) -lt ${#rest[@]} ]; then
        out="${rest[i + 1]}"
        i=$((i + 1))
      else
        args+=("${rest[i]}")
      fi
    done
    args=(-o "$out/$level" "${args[@]}")
  fi
  build/bin/tessary-host$level ${args[@]+"${args[@]}"}
done
