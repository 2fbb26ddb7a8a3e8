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
