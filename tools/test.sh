#!/usr/bin/env bash
# Builds everything and runs every test of both levels. Arguments go to ctest (e.g. -L uvwobject).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/build.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" "$@"
