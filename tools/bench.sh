#!/usr/bin/env bash
# Builds and runs every benchmark of both levels in full. With --brief each runs once, briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
args=()
[ "${1:-}" = "--brief" ] && args=(--benchmark_min_time=0.001 --benchmark_repetitions=1)
shopt -s nullglob
for b in build/bin/*_bench_12 build/bin/*_bench_115; do
  echo "== $b =="
  "$b" "${args[@]}"
done
