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
# load on the machine hardly changes. A file, so that a stage run in a subshell counts too.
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
    printf '%6d s %6d s  %s\n' $((SECONDS - stage_start)) $(((cpu - stage_cpu) / ticks)) \
      "$stage_name" >>"$times"
  fi
  stage_name=${1:-}
  stage_start=$SECONDS
  stage_cpu=$cpu
  [ -z "$stage_name" ] || echo "=== $stage_name" >&2
}
report_times() {
  local status=$?
  stage ""
  {
    echo "=== time per stage:   wall    CPU"
    cat "$times"
    printf '%6d s          in all%s\n' $((SECONDS - begun)) "$([ "$status" -eq 0 ] || echo ", failed")"
  } >&2
  rm -f "$times"
}
trap report_times EXIT

stage "bootstrap"
"$root/scripts/bootstrap.sh" test

jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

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

build gcc -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++
if [ "$quick" = yes ]; then
  run_tests gcc --label-exclude browser
  exit 0
fi
run_tests gcc

# quarn.exe cross-built with mingw-w64: its unit tests, the import-table check and the
# end-to-end cases that hold on Windows, all under wine (one wineserver, a prefix in the
# build directory).
build win -DCMAKE_BUILD_TYPE=Debug \
  --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
run_tests win

# The packages (scripts/package.sh: a portable release build and an arm64 cross build), then
# the suites that install and run what it made: the npm tarballs with npm, pnpm, yarn 1 and 4
# and bun, quarn's add in projects those managers made, qemu, the executables' needs.
stage "packages: build"
"$root/scripts/package.sh"
stage "packages: test"
packaging_failed=0
for suite in "$root"/tests/packaging/test_*.py; do
  PYTHONDONTWRITEBYTECODE=1 python3 "$suite" || packaging_failed=1
done
[ "$packaging_failed" -eq 0 ]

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

# A bounded fuzzing run of the configuration reader and the body decoder.
stage "fuzz"
"$root/scripts/fuzz.sh" "${QUARN_FUZZ_SECONDS:-60}"
