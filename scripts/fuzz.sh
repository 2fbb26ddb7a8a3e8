#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers),
# replays each seed corpus once through ctest, then runs the targets side by side, one
# process each, for a bounded time on a scratch copy of its seed corpus; the committed corpus
# is never written. Ends non-zero when a target crashes, leaks, times out or runs out of
# memory; the input that did it is kept under build/fuzz/artifacts/.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# The test command runs a short smoke run (scripts/test.sh, QUARN_FUZZ_SECONDS); a longer
# run, to look for new faults after a change to a parser: scripts/fuzz.sh 1800
set -euo pipefail
seconds=${1:-60}
# libFuzzer reads a time limit of 0 as no limit at all.
case "$seconds" in '' | *[!0-9]* | 0*) echo "usage: $0 [seconds per target, at least 1]" >&2; exit 2 ;; esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/fuzz"
# Compiles through ccache when it is installed (see scripts/test.sh); set
# CMAKE_CXX_COMPILER_LAUNCHER= (empty) to compile without it.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
fi

echo "=== fuzz: configure and build" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQUARN_FUZZ=ON -DQUARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target config_fuzzer decode_fuzzer

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quarn-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "=== fuzz: replay the seed corpora" >&2
ctest --test-dir "$build" --output-on-failure

fuzz() {  # name: one bounded run of <name>_fuzzer, its log in the scratch directory
  local name=$1 corpus="$scratch/$1" artifacts="$build/artifacts/$1"
  mkdir -p "$corpus" "$artifacts"
  cp -R "$root/fuzz/corpus/$name/." "$corpus/"
  "$build/fuzz/${name}_fuzzer" "$corpus" -dict="$root/fuzz/$name.dict" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" 2>"$scratch/$name.log"
}
# Each target is one process on one core: side by side they take the time of one.
echo "=== fuzz: config_fuzzer and decode_fuzzer for ${seconds} s each" >&2
names=(config decode)
pids=()
for name in "${names[@]}"; do
  fuzz "$name" &
  pids+=($!)
done
status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if ! wait "${pids[$i]}"; then
    tail -n 60 "$scratch/$name.log" >&2
    echo "=== fuzz: ${name}_fuzzer FAILED; inputs kept in $build/artifacts/$name" >&2
    status=1
  else
    echo "--- ${name}_fuzzer" >&2
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$scratch/$name.log" >&2 || true
  fi
done
exit "$status"
