#!/usr/bin/env bash
# Installs what is missing, builds quarn and runs the whole test suite through ctest.
# Ends non-zero on any failure; prints at the end how long each stage took.
# Usage: scripts/test.sh [--quick]
#   --quick  the day-to-day loop: the Debug build's unit and end-to-end tests only, without
#            the browser, wine, packaging, sanitizer and fuzzing stages.
set -euo pipefail
quick=no
case "${1:-}" in
  --quick) quick=yes ;;
  '') ;;
  *)
    echo "usage: $0 [--quick]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# Stage timing: each stage runs from its header to the next one; the list is printed on any
# exit. Besides the wall time, the CPU time of the stage's processes (Linux), which another
# load on the machine hardly changes, and when it started (two lanes run side by side, below).
# A file, so that a stage run in a subshell counts too.
times=$(mktemp "${TMPDIR:-/tmp}/quarn-test-times.XXXXXX")
begun=$SECONDS
ticks=$(getconf CLK_TCK 2>/dev/null || echo 100)
cpu_used() {  # sets cpu: the CPU ticks of this shell's ended children so far
  local fields
  cpu=0
  if read -r -a fields 2>/dev/null </proc/$BASHPID/stat; then
    cpu=$((fields[15] + fields[16]))
  fi
}
stage() {  # name: ends the running stage, starts this one ("" only ends it)
  cpu_used
  if [ -n "${stage_name:-}" ]; then
    printf '%6d s %6d s %6d s  %s\n' $((stage_start - begun)) $((SECONDS - stage_start)) \
      $(((cpu - stage_cpu) / ticks)) "$stage_name" >>"$times"
  fi
  stage_name=${1:-}
  stage_start=$SECONDS
  stage_cpu=$cpu
  [ -z "$stage_name" ] || echo "=== $stage_name" >&2
}
lane_pids=()
report_times() {
  local status=$?
  stage ""
  for pid in "${lane_pids[@]+"${lane_pids[@]}"}"; do  # ended early: a lane not waited for
    kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
  done
  {
    echo "=== time per stage:  start    wall     CPU"
    sort -n "$times"
    printf '%16s          in all%s\n' "$((SECONDS - begun)) s" \
      "$([ "$status" -eq 0 ] || echo ", failed")"
  } >&2
  rm -f "$times"
}
trap report_times EXIT

mkdir -p "$root/build"
stage "bootstrap"
if [ "$quick" = yes ]; then
  "$root/scripts/bootstrap.sh" test
else
  # What the g++ build needs first; the rest (Chromium, wine, the cross compilers, nginx, the
  # package managers: most of a fresh machine's minute or two of installing) beside that
  # build, which needs none of it.
  "$root/scripts/bootstrap.sh" unit
  rest_log="$root/build/bootstrap-rest.log"
  (
    trap 'stage ""' EXIT
    stage "bootstrap: the rest, beside the g++ build"
    "$root/scripts/bootstrap.sh" test
  ) >"$rest_log" 2>&1 </dev/null &
  rest_pid=$!
  stage ""
fi

jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
# A build repeated on this machine (the next run from the same path; package.sh and fuzz.sh
# do the same) compiles only what changed. The cache lives outside the clone (ccache's
# default, ~/.cache/ccache), paths under the clone hashed relative to it. A first run, or a
# new machine, gains nothing: no compile in one run repeats another.
# CMAKE_CXX_COMPILER_LAUNCHER= (empty) compiles without it.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
fi

build() {  # name, then extra CMake arguments
  local name=$1
  shift
  stage "$name: configure and build"
  cmake -S "$root" -B "$root/build/$name" -G Ninja "$@" >/dev/null
  cmake --build "$root/build/$name" -j "$jobs"
}
run_tests() {  # build name, stage name, then extra ctest arguments
  local name=$1
  stage "$2"
  shift 2
  (cd "$root/build/$name" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 900 "$@")
}

if [ "$quick" = yes ]; then
  build gcc -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++
  run_tests gcc "gcc: test" --label-exclude browser
  exit 0
fi

build gcc -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++
stage "bootstrap: waiting for the rest"
if ! wait "$rest_pid"; then
  cat "$rest_log" >&2
  exit 1
fi
stage ""

# Three lanes side by side; no lane needs another's output. Much of every test stage is
# waiting (Next.js and Chromium in the browser tests, wine, the registry suites' time limits,
# the package managers' downloads), which the other lanes' compiles fill. The two lanes in
# the background write to logs, printed when they end; each runs in its own process group,
# so that an early exit ends all of it.
start_lane() {  # log file, then the command
  local log=$1
  shift
  set -m
  (
    trap 'stage ""' EXIT
    exec >"$log" 2>&1 </dev/null
    "$@"
  ) &
  lane_pids+=($!)
  set +m
}

# quarn.exe cross-built with mingw-w64: its unit tests, the import-table check and the
# end-to-end cases that hold on Windows, all under wine (one wineserver, a prefix in the
# build directory). Then the packages (scripts/package.sh: a portable release build and an
# arm64 cross build), and the suites that install and run what it made: the npm tarballs
# with npm, pnpm, yarn 1 and 4 and bun, quarn's add in projects those managers made, qemu,
# the executables' needs, lintian on the .deb. Last a short fuzzing run of the configuration
# reader and the body decoder: the seed corpora replayed, then each target mutating for
# QUARN_FUZZ_SECONDS (a search for new faults runs longer, by hand: scripts/fuzz.sh 1800).
windows_packages_fuzz() {
  # Configured as package.sh configures the Windows package, with the tests: the tests run
  # the quarn.exe that ships, and package.sh takes it from here instead of compiling again.
  # (QUARN_BUILD_TESTS named: package.sh turns it off in this directory.)
  build win -DCMAKE_BUILD_TYPE=Release -DQUARN_STATIC_RUNTIME=ON -DQUARN_BUILD_TESTS=ON \
    --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
  run_tests win "win: test"
  stage "packages: build"
  QUARN_WINDOWS_BUILD="$root/build/win" "$root/scripts/package.sh"
  stage "packages: test"
  local suite failed=0
  for suite in "$root"/tests/packaging/test_*.py; do
    PYTHONDONTWRITEBYTECODE=1 python3 "$suite" || failed=1
  done
  [ "$failed" -eq 0 ]
  stage "fuzz"
  "$root/scripts/fuzz.sh" "${QUARN_FUZZ_SECONDS:-15}"
}
# quarn in the projects create-next-app makes, both fixtures at once: each mostly waits (npm,
# next build, Chromium's frames), and one after the other they were the longest stage. At a
# lower priority: the Windows lane is the longest chain, and the browser tests have room.
browser_tests() {
  renice -n 10 -p "$BASHPID" >/dev/null
  run_tests gcc "gcc: browser tests" --label-regex browser
}
start_lane "$root/build/test-lane-windows.log" windows_packages_fuzz
start_lane "$root/build/test-lane-browser.log" browser_tests

run_tests gcc "gcc: test" --label-exclude browser

# The same suite built with clang under AddressSanitizer and UndefinedBehaviorSanitizer.
# Their own exit statuses keep a report from passing for quarn's status 1. Left out: the
# browser test, which checks the templates, and the suites that check what the build
# generates (man page, completions, install rules) or how the unit tests are named; none of
# them runs quarn's code any differently, and all ran above.
stage ""  # the subshell times its stages itself
(
  trap 'stage ""' EXIT
  export ASAN_OPTIONS=detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=87
  build asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARN_BROWSER_TESTS=OFF -DQUARN_UNIT_TEST_CASES=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
  run_tests asan "asan: test" \
    --exclude-regex '^(e2e\.test_(completions|man_page|packaging)|unit\.readable_case_names)$'
)

failed=0
for lane in windows browser; do
  status=0
  wait "${lane_pids[0]}" || status=$?
  lane_pids=("${lane_pids[@]:1}")
  echo "=== the $lane lane: $root/build/test-lane-$lane.log" >&2
  cat "$root/build/test-lane-$lane.log" >&2
  if [ "$status" -ne 0 ]; then
    echo "=== the $lane lane failed (status $status); its output is above" >&2
    failed=1
  fi
done
exit "$failed"
