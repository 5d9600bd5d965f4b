#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build-fuzz/ and runs each for SECONDS
# (default 60) on its seeds, its dictionary and the inputs kept from earlier findings.
#   tools/fuzz.sh [SECONDS] [TARGET...]     targets: obj prefs script res_header res_strings
#                                           res_dialog res_description (default: all)
# LEVEL=115 fuzzes the single-precision level (default 12); JOBS=N runs N processes per target
# (default 1). New corpus inputs go to build-fuzz/corpus/<target>/, findings (crash-*, leak-*,
# timeout-*, oom-*, slow-unit-*) to build-fuzz/findings/<target>/. It fails when a target finds
# something.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
seconds="${1:-60}"
[ $# -gt 0 ] && shift
level="${LEVEL:-12}"
jobs="${JOBS:-1}"
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(obj prefs script res_header res_strings res_dialog res_description)

# The seeds of each target: folders of the repository (read recursively).
seeds() {
  case "$1" in
    obj) echo "examples/data tests/data" ;;
    prefs) echo "fuzz/seeds/prefs" ;;
    script) echo "examples" ;;
    res_header) echo "res" ;;
    res_strings) echo "res/strings_us" ;;
    res_dialog) echo "res/dialogs" ;;
    res_description) echo "res/description" ;;
    *) echo "unknown fuzzing target $1" >&2; exit 2 ;;
  esac
}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTESSARY_FUZZ=ON -DTESSARY_TESTS=OFF -DTESSARY_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build=()
for t in "${targets[@]}"; do seeds "$t" >/dev/null; build+=("fuzz_${t}_${level}"); done
cmake --build build-fuzz -j"${BUILD_JOBS:-4}" --target "${build[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export TESSARY_PREFS=
status=0
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t" findings="build-fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  kept="tests/fuzz/inputs/$t"
  dirs=($(seeds "$t"))
  [ -d "$kept" ] && dirs+=("$kept")
  # The script target prints what the scripts do: its output is closed (reports still show).
  extra=()
  [ "$t" = script ] && extra+=(-close_fd_mask=3)
  [ "$jobs" -gt 1 ] && extra+=(-fork="$jobs")
  echo "== fuzz_${t}_${level}: ${seconds}s =="
  if ! "build-fuzz/bin/fuzz_${t}_${level}" "$corpus" "${dirs[@]}" -dict="fuzz/$t.dict" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -report_slow_units=2 \
      -artifact_prefix="$findings/" -print_final_stats=1 "${extra[@]}" \
      > "build-fuzz/fuzz_${t}_${level}.log" 2>&1; then
    status=1
    echo "fuzz_${t}_${level} found something: build-fuzz/fuzz_${t}_${level}.log, $findings/"
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE|SUMMARY|finding:" "build-fuzz/fuzz_${t}_${level}.log" | tail -4 || true
  ls "$findings" 2>/dev/null | head
done
exit $status
