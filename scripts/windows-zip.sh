#!/usr/bin/env bash
# Makes quarn-<version>-win32-x64.zip in OUT from a Windows build: quarn.exe (stripped), the
# man page rendered as plain text (quarn.txt), the README that quarn's messages point to (the
# npm package's, README.txt), the licence (LICENSE) and the notices of the third-party code in
# quarn.exe (THIRD-PARTY-NOTICES), the text files with CRLF line ends for Notepad's older
# versions.
# Usage: scripts/windows-zip.sh BUILD_DIR OUT_DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
out=$2
version=$(sed -n 's/^project(quarn VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="quarn-$version-win32-x64"
stage="$build/zip/$name"
rm -rf "$build/zip"
mkdir -p "$stage" "$out"
out=$(cd "$out" && pwd)

x86_64-w64-mingw32-strip -o "$stage/quarn.exe" "$build/quarn.exe"
MANWIDTH=80 man -l "$build/generated/doc/quarn.1" 2>/dev/null | col -bx | sed 's/$/\r/' \
  >"$stage/quarn.txt"
[ -s "$stage/quarn.txt" ] || { echo "windows-zip: the man page did not render" >&2; exit 1; }
for text in LICENSE THIRD-PARTY-NOTICES; do
  sed 's/\r*$/\r/' "$root/$text" >"$stage/$text"
done
sed 's/\r*$/\r/' "$root/npm/quarn/README.md" >"$stage/README.txt"
rm -f "$out/$name.zip"
(cd "$build/zip" && cmake -E tar cf "$out/$name.zip" --format=zip "$name")
echo "$out/$name.zip"
