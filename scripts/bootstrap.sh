#!/usr/bin/env bash
# Installs what building and testing quarn needs, skipping what is already there.
# Usage: scripts/bootstrap.sh [build|unit|package|test|bench]
#   unit: the Debug build with its tests (GoogleTest, python3), which scripts/test.sh starts
#         while the rest of what the tests need (test) is installed beside it
set -euo pipefail

mode=${1:-build}
# ccache: scripts/test.sh, package.sh and fuzz.sh compile through it when it is there.
packages=(cmake ninja-build g++ pkg-config libcli11-dev nlohmann-json3-dev libcurl4-openssl-dev
  libexpected-dev ccache)
if [ "$mode" = unit ] || [ "$mode" = test ]; then
  packages+=(libgtest-dev libgmock-dev python3)
fi
if [ "$mode" = test ]; then
  packages+=(clang libclang-rt-14-dev openssl util-linux nodejs npm chromium dpkg-dev strace)
  # The layout of the C++ sources is checked with this version (scripts/format.sh).
  packages+=(clang-format-14)
  # A real static server as a private registry, with TLS and a login.
  packages+=(nginx-light)
  # Packaging: the arm64 cross build run under qemu (libcurl4:arm64 through multiarch for its
  # registry request), the shells whose completions are tested, and man for the man page.
  packages+=(g++-aarch64-linux-gnu qemu-user libc6:arm64 libcurl4:arm64 zsh fish man-db)
  # Windows: the mingw-w64 cross build (posix threads, for std::thread), GoogleTest's
  # sources to build for it, and wine (64-bit only) to run its tests, with the preloader that
  # keeps Windows' address ranges free (without it wine fails to start now and then).
  packages+=(g++-mingw-w64-x86-64-posix googletest wine64 wine64-preloader)
  # lintian checks the .deb.
  packages+=(lintian)
elif [ "$mode" = bench ]; then
  # bench/run.sh and bench/https_loopback.py: timings, peak memory, the loopback servers.
  packages+=(hyperfine time curl binutils python3 openssl util-linux)
elif [ "$mode" = package ]; then
  # man renders the man page as text for the Windows .zip.
  packages+=(g++-aarch64-linux-gnu g++-mingw-w64-x86-64-posix man-db dpkg-dev nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$package")
  fi
done
# npm may come from the machine's own Node.js rather than Debian's package.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for package in "${missing[@]}"; do
    case "$package" in nodejs | npm) ;; *) filtered+=("$package") ;; esac
  done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if printf '%s\n' "${missing[@]}" | grep -q ':arm64$' &&
    ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
  fi
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The package managers the tests compare, and tsc (scripts/package-managers.txt), from the npm
# registry into a directory outside the clone, so that later runs find them there. Each lands in
# <name>-<version>/ only once complete; its bin/ holds the command under its usual name.
install_package_managers() {
  local tools=${QUARN_TOOLS:-} arch
  if [ -z "$tools" ]; then
    tools=/opt/quarn-tools
    [ "$(id -u)" -eq 0 ] || tools=${XDG_CACHE_HOME:-$HOME/.cache}/quarn-tools
  fi
  case "$(uname -m)" in x86_64) arch=x64 ;; aarch64) arch=aarch64 ;; *) arch=unknown ;; esac
  local name version package dir entry command
  while read -r name version package; do
    case "$name" in '' | '#'*) continue ;; esac
    dir=$tools/$name-$version
    [ -d "$dir" ] && continue
    package=${package/ARCH/$arch}
    echo "Installing $package@$version into $dir" >&2
    rm -rf "$dir.partial"
    mkdir -p "$dir.partial/bin"
    # pnpm's own install script links its native executable in place of its Node entry;
    # the others have none.
    npm install --prefix "$dir.partial" --no-save --no-audit --no-fund --loglevel=error \
      --registry=https://registry.npmjs.org/ "$package@$version" >&2
    case "$name" in
      pnpm) entry=node_modules/pnpm/pnpm command=pnpm ;;
      yarn1) entry=node_modules/yarn/bin/yarn.js command=yarn ;;
      yarn4) entry=node_modules/@yarnpkg/cli-dist/bin/yarn.js command=yarn ;;
      bun) entry=node_modules/$package/bin/bun command=bun ;;
      typescript) entry=node_modules/typescript/bin/tsc command=tsc ;;
    esac
    chmod +x "$dir.partial/$entry"
    ln -s "../$entry" "$dir.partial/bin/$command"
    [ "$name" = bun ] && ln -s bun "$dir.partial/bin/bunx"
    "$dir.partial/bin/$command" --version >/dev/null
    mv "$dir.partial" "$dir"
  done <"$(dirname "${BASH_SOURCE[0]}")/package-managers.txt"
}
if [ "$mode" = test ]; then
  install_package_managers
fi
