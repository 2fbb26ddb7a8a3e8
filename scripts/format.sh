#!/usr/bin/env bash
# Lays out quarn's C and C++ files as Debian 12's clang-format (version 14) does with the
# repository's .clang-format. With --check it changes nothing: it shows what would change and
# fails when anything would (the ctest test `format` runs that).
# Usage: scripts/format.sh [--check]   (CLANG_FORMAT names another clang-format 14)
set -euo pipefail
check=no
case "${1:-}" in
  --check) check=yes ;;
  '') ;;
  *)
    echo "usage: $0 [--check]" >&2
    exit 2
    ;;
esac
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Version 14 by name: another version lays the same code out differently.
clang_format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$clang_format" >/dev/null 2>&1; then
  echo "$0: $clang_format not found (scripts/bootstrap.sh test installs it)" >&2
  exit 2
fi

files=()
while IFS= read -r -d '' file; do
  files+=("$file")
done < <(find "$root/src" "$root/tests" "$root/fuzz" "$root/bench" \
  -name node_modules -prune -o -type f \( -name '*.cc' -o -name '*.h' \) -print0 | sort -z)
if [ "${#files[@]}" -eq 0 ]; then
  echo "$0: no C or C++ file found under $root" >&2
  exit 2
fi

if [ "$check" = no ]; then
  "$clang_format" -i --style=file "${files[@]}"
  exit 0
fi
# One run over every file finds the ones that would change; each of those is then shown.
if report=$("$clang_format" --style=file --dry-run --Werror "${files[@]}" 2>&1); then
  echo "${#files[@]} C/C++ files laid out as $clang_format lays them out"
  exit 0
fi
changed=()
while IFS= read -r file; do
  changed+=("$file")
done < <(sed -n 's/^\(.*\):[0-9][0-9]*:[0-9][0-9]*: error: .*clang-format-violations.*/\1/p' <<<"$report" |
  sort -u)
if [ "${#changed[@]}" -eq 0 ]; then  # failed for another reason: show clang-format's own words
  printf '%s\n' "$report" >&2
  exit 1
fi
for file in "${changed[@]}"; do
  "$clang_format" --style=file "$file" |
    diff -u --label "${file#"$root"/}" --label "${file#"$root"/} (clang-format)" "$file" - || true
done
echo "${#changed[@]} of ${#files[@]} C/C++ files are not laid out as clang-format lays them" \
  "out; scripts/format.sh formats them" >&2
exit 1
