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
lane_pid=""
report_times() {
  local status=$?
  stage ""
  if [ -n "$lane_pid" ]; then  # ended early: the other lane is not waited for
    kill -- "-$lane_pid" 2>/dev/null || kill "$lane_pid" 2>/dev/null || true
  fi
  {
    echo "=== time per stage:  start    wall     CPU"
    sort -n "$times"
    printf '%16s          in all%s\n' "$((SECONDS - begun)) s" \
      "$([ "$status" -eq 0 ] || echo ", failed")"
  } >&2
  rm -f "$times"
}
trap report_times EXIT

stage "bootstrap"
"$root/scripts/bootstrap.sh" test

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
run_tests() {  # name, then extra ctest arguments
  local name=$1
  shift
  stage "$name: test"
  (cd "$root/build/$name" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@")
}

if [ "$quick" = yes ]; then
  build gcc -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++
  run_tests gcc --label-exclude browser
  exit 0
fi

# Two lanes side by side, each a chain of builds and the tests of what it built; no lane
# needs the other's output. Much of every test stage is waiting (the browser tests' one
# Next.js process, wine, the registry suites' time limits, the package managers' downloads),
# which the other lane's compiles fill. The second lane writes to a log, printed when it ends.
lane_log="$root/build/test-lane-2.log"
mkdir -p "$root/build"
stage ""
set -m  # the lane in its own process group, so that an early exit ends all of it
(
  trap 'stage ""' EXIT
  exec >"$lane_log" 2>&1 </dev/null

  # quarn.exe cross-built with mingw-w64: its unit tests, the import-table check and the
  # end-to-end cases that hold on Windows, all under wine (one wineserver, a prefix in the
  # build directory).
  build win -DCMAKE_BUILD_TYPE=Debug \
    --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
  run_tests win

  # The packages (scripts/package.sh: a portable release build and an arm64 cross build),
  # then the suites that install and run what it made: the npm tarballs with npm, pnpm, yarn
  # 1 and 4 and bun, quarn's add in projects those managers made, qemu, the executables'
  # needs, lintian on the .deb.
  stage "packages: build"
  "$root/scripts/package.sh"
  stage "packages: test"
  packaging_failed=0
  for suite in "$root"/tests/packaging/test_*.py; do
    PYTHONDONTWRITEBYTECODE=1 python3 "$suite" || packaging_failed=1
  done
  [ "$packaging_failed" -eq 0 ]

  # A short fuzzing run of the configuration reader and the body decoder: the seed corpora
  # replayed, then each target mutating for QUARN_FUZZ_SECONDS. A search for new faults
  # runs longer, by hand: scripts/fuzz.sh 1800.
  stage "fuzz"
  "$root/scripts/fuzz.sh" "${QUARN_FUZZ_SECONDS:-15}"
) &
lane_pid=$!
set +m

build gcc -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++
run_tests gcc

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
    -DQUARN_BROWSER_TESTS=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
  run_tests asan --exclude-regex '^(e2e\.test_(completions|man_page|packaging)|unit\.readable_case_names)$'
)

lane_status=0
wait "$lane_pid" || lane_status=$?
lane_pid=""
echo "=== the second lane (wine, packages, fuzz): $lane_log" >&2
cat "$lane_log" >&2
if [ "$lane_status" -ne 0 ]; then
  echo "=== the second lane failed (status $lane_status); its output is above" >&2
  exit 1
fi
