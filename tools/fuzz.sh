#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan, UBSan) into build-fuzz/ and runs each for SECONDS
# (default 60) on its seeds, its dictionary and the inputs kept from earlier findings.
#   tools/fuzz.sh [SECONDS] [TARGET...]     targets: obj prefs script res_header res_strings
#                                           res_dialog res_description (default: all)
# LEVEL=115 fuzzes the single-precision level (default 12); JOBS=N runs N processes per target
# (default 1, libFuzzer's fork mode above); PARALLEL=N runs N targets at a time (default 1). New corpus inputs go to build-fuzz/corpus/<target>/, findings (crash-*, leak-*,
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
# One target for the given time; its log goes to build-fuzz/fuzz_<target>_<level>.log.
fuzz_one() {
  local t="$1"
  local corpus="build-fuzz/corpus/$t" findings="build-fuzz/findings/$t" log="build-fuzz/fuzz_${t}_${level}.log"
  mkdir -p "$corpus" "$findings"
  local dirs=($(seeds "$t"))
  [ -d "tests/fuzz/inputs/$t" ] && dirs+=("tests/fuzz/inputs/$t")
  local extra=()
  # The script target prints what the scripts do: its output is closed (reports still show).
  [ "$t" = script ] && extra+=(-close_fd_mask=3)
  [ "$jobs" -gt 1 ] && extra+=(-fork="$jobs")
  if "build-fuzz/bin/fuzz_${t}_${level}" "$corpus" "${dirs[@]}" -dict="fuzz/$t.dict" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -report_slow_units=2 \
      -artifact_prefix="$findings/" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1; then
    echo "fuzz_${t}_${level}: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs, nothing found"
  else
    echo "fuzz_${t}_${level} found something: $log, $findings/"
    grep -E "SUMMARY|finding:|ERROR" "$log" | head -3
    return 1
  fi
}

parallel="${PARALLEL:-1}"
pids=()
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
  echo "== fuzz_${t}_${level}: ${seconds}s =="
  fuzz_one "$t" &
  pids+=($!)
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
