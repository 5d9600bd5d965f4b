#!/usr/bin/env bash
# The main job: builds everything and runs the host program of each level.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
for level in 12 115; do
  echo "== tessary-host$level =="
  build/bin/tessary-host$level "$@"
done
