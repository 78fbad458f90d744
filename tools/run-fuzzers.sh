#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, -DORVEX_FUZZ=ON, in build-fuzz/) and runs each for a
# while with a per-input time limit and a memory limit, a few at a time. A target that stops on
# a finding is started again on its corpus until its time is used up. Prints a table at the end.
#
#   tools/run-fuzzers.sh [seconds per target] [target ...]
#
# Environment: ORVEX_FUZZ_BUILD_DIR (build-fuzz), ORVEX_FUZZ_JOBS (processes at once and build
# jobs, 6), ORVEX_FUZZ_MAX_LEN (largest input, 1048576), ORVEX_FUZZ_TIMEOUT (seconds an input
# may take, 10), ORVEX_FUZZ_RSS_MB (2048).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVEX_FUZZ_BUILD_DIR:-$here/build-fuzz}
jobs=${ORVEX_FUZZ_JOBS:-6}
seconds=${1:-600}
shift || true
maxLen=${ORVEX_FUZZ_MAX_LEN:-1048576}
timeout=${ORVEX_FUZZ_TIMEOUT:-10}
rss=${ORVEX_FUZZ_RSS_MB:-2048}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DORVEX_FUZZ=ON
fi
cmake --build "$build" --target orvex_fuzzers -j "$jobs"

if [ $# -eq 0 ]; then
  set -- $(ninja -C "$build" -t query orvex_fuzzers | sed -n '/^  input:/,/^  outputs:/p' | grep -v ':$' | grep -v 'input:')
fi
out=$build/fuzz
mkdir -p "$out"

# One target: its corpus, findings and log under build-fuzz/fuzz/, seeds from its source folder.
run_one() {
  local binary=$1 name folder source deadline left
  name=$(basename "$binary")
  folder=$(dirname "$binary")
  source=$here/${folder#$build/}
  mkdir -p "$out/corpus/$name" "$out/findings/$name"
  : > "$out/logs-$name.log"
  if [ ! -x "$build/$binary" ]; then
    echo "run-fuzzers: no fuzz target $build/$binary" | tee -a "$out/logs-$name.log" >&2
    return 1
  fi
  local seeds=()
  [ -d "$source/fuzz/seeds" ] && seeds+=("$source/fuzz/seeds")
  deadline=$(( $(date +%s) + seconds ))
  while left=$(( deadline - $(date +%s) )); [ "$left" -gt 5 ]; do
    ASAN_OPTIONS="suppressions=$here/cmake/asan.supp:allocator_may_return_null=1" \
    LSAN_OPTIONS="suppressions=$here/cmake/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1" \
      "$build/$binary" -max_total_time="$left" -timeout="$timeout" -rss_limit_mb="$rss" -max_len="$maxLen" \
        -print_final_stats=1 -artifact_prefix="$out/findings/$name/" "$out/corpus/$name" "${seeds[@]}" \
        >> "$out/logs-$name.log" 2>&1 < /dev/null || true
  done
}

running=0
for binary in "$@"; do
  # A target is named below the build folder (as ninja lists them) or by any path to it.
  [ -e "$build/$binary" ] || binary=$(realpath -m "$binary")
  binary=${binary#$(realpath -m "$build")/}
  run_one "$binary" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

set +e +o pipefail
# Findings: distinct reports (a sanitizer's summary line, or libFuzzer's timeout, out-of-memory
# or leak verdict), then the number of inputs written for them.
printf '%-40s %14s %8s %8s %8s\n' target executions coverage findings inputs
for binary in "$@"; do
  name=$(basename "$binary")
  log=$out/logs-$name.log
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
  coverage=$(grep -o ' cov: [0-9]*' "$log" | tail -n 1 | awk '{print $2}')
  findings=$(grep -E '^SUMMARY: |ERROR: libFuzzer: (timeout|out-of-memory)' "$log" | sed -E 's/0x[0-9a-f]+//g; s/\(pid [0-9]*\)//' | sort -u | wc -l)
  inputs=$(find "$out/findings/$name" -type f | wc -l)
  printf '%-40s %14s %8s %8s %8s\n' "$name" "$runs" "${coverage:-0}" "$findings" "$inputs"
done
