#!/usr/bin/env bash
# Builds a release quarn (installing missing build dependencies) and runs it with the given
# arguments in the caller's working directory.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/bootstrap.sh" build
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target quarn >/dev/null
exec "$build/quarn" "$@"
