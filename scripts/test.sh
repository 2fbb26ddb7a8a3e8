#!/usr/bin/env bash
# Installs what is missing, builds quarn and runs the whole test suite through ctest.
# Ends non-zero on any failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
"$root/scripts/bootstrap.sh" test

jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

build_and_test() {  # name, then extra CMake arguments
  local name=$1
  shift
  local build="$root/build/$name"
  echo "=== $name: configure and build" >&2
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -j "$jobs"
  echo "=== $name: test" >&2
  (cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

build_and_test gcc -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=g++

# quarn.exe cross-built with mingw-w64: its unit tests, the import-table check and the
# end-to-end cases that hold on Windows, all under wine (one wineserver, a prefix in the
# build directory).
build_and_test win -DCMAKE_BUILD_TYPE=Debug \
  --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake"

# The packages (scripts/package.sh: a portable release build and an arm64 cross build), then
# the suites that install and run what it made: the npm tarballs with npm, pnpm, yarn 1 and 4
# and bun, quarn's add in projects those managers made, qemu, the executables' needs.
echo "=== packages" >&2
"$root/scripts/package.sh"
packaging_failed=0
for suite in "$root"/tests/packaging/test_*.py; do
  PYTHONDONTWRITEBYTECODE=1 python3 "$suite" || packaging_failed=1
done
[ "$packaging_failed" -eq 0 ]

# The same suite built with clang under AddressSanitizer and UndefinedBehaviorSanitizer.
# Their own exit statuses keep a report from passing for quarn's status 1. The browser
# test checks the templates, not the executable, and already ran above.
(
  export ASAN_OPTIONS=detect_leaks=1:exitcode=86:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=87
  build_and_test asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARN_BROWSER_TESTS=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
)

# A bounded fuzzing run of the configuration reader and the body decoder.
echo "=== fuzz" >&2
"$root/scripts/fuzz.sh" "${QUARN_FUZZ_SECONDS:-60}"
