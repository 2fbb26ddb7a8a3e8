#!/usr/bin/env bash
# Builds every package this machine can make into build/packages/: from a portable release
# build (libstdc++ and libgcc linked statically) the .deb and .tar.gz and the npm tarballs of
# `quarn` and this machine's platform package, and on x86-64 also @quarn/linux-arm64, cross-built
# with Debian's g++-aarch64-linux-gnu, and @quarn/win32-x64 plus a .zip of quarn.exe, cross-built
# with Debian's mingw-w64. Installs what is missing first.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/bootstrap.sh" package
# Compiles through ccache when it is installed (see scripts/test.sh); set
# CMAKE_CXX_COMPILER_LAUNCHER= (empty) to compile without it.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
fi

jobs=$(getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
out="$root/build/packages"

build() {  # build directory, then extra CMake arguments
  local dir=$1
  shift
  echo "=== package: $(basename "$dir")" >&2
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_BUILD_TESTS=OFF \
    -DQUARN_STATIC_RUNTIME=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target quarn npm_packages
}

# The quarn package lists as optionalDependencies exactly the platform packages made here, so
# that every package manager can install it from these tarballs: one it cannot resolve fails
# yarn's install. A platform added below (a cross build) goes into this list too.
cross_arm64=no
[ "$(uname -s)-$(uname -m)" = Linux-x86_64 ] && cross_arm64=yes
platforms="$(uname -s | tr '[:upper:]' '[:lower:]')-$(uname -m | sed 's/x86_64/x64/;s/aarch64/arm64/')"
[ "$cross_arm64" = yes ] && platforms+=";linux-arm64"
cross_windows=no
command -v x86_64-w64-mingw32-g++-posix >/dev/null && cross_windows=yes
[ "$cross_windows" = yes ] && platforms+=";win32-x64"

native="$root/build/package-$(uname -m)"
build "$native" "-DQUARN_NPM_PLATFORMS=$platforms"
# The .deb's gzipped man page and changelog (cmake/Packaging.cmake).
cmake --build "$native" -j "$jobs" --target quarn_deb_docs
rm -rf "$out" "$native/cpack"
mkdir -p "$out"
(cd "$native" && cpack -B "$native/cpack" >/dev/null)
shopt -s nullglob
cp "$native"/cpack/*.deb "$native"/cpack/*.tar.gz "$out"/

staged=("$native/npm/quarn" "$native"/npm/@quarn/*)
if [ "$cross_arm64" = yes ]; then
  arm64="$root/build/package-aarch64-cross"
  build "$arm64" --toolchain "$root/cmake/toolchains/aarch64-linux-gnu.cmake"
  staged+=("$arm64/npm/@quarn/linux-arm64")
fi
if [ "$cross_windows" = yes ]; then
  # A build directory configured alike may be named, so that its quarn.exe is taken as it
  # is: scripts/test.sh tests that build under wine first.
  windows="${QUARN_WINDOWS_BUILD:-$root/build/package-windows-x64}"
  # Linked statically by the toolchain file; QUARN_STATIC_RUNTIME is for Linux.
  build "$windows" --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake"
  staged+=("$windows/npm/@quarn/win32-x64")
  "$root/scripts/windows-zip.sh" "$windows" "$out"
fi
npm pack --ignore-scripts --silent --pack-destination "$out" "${staged[@]}" >/dev/null

ls -1 "$out"
