#!/usr/bin/env bash
# Fails when a C++ source differs from what clang-format makes of it with the
# repository's .clang-format: every *.h and *.cpp under src, tests, bench,
# examples and fuzz (those that exist). Formats nothing itself; the fix is
# clang-format -i on the files it names.
#
# MGX_SKIP_FORMAT=1 skips the check. CLANG_FORMAT names another formatter
# than clang-format (Debian 12's is version 14; another version may lay out
# the same code differently).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${MGX_SKIP_FORMAT:-}" = 1 ]; then
  echo "check-format: skipped (MGX_SKIP_FORMAT=1)"
  exit 0
fi
formatter=${CLANG_FORMAT:-clang-format}
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter not found (Debian package clang-format)" >&2
  exit 1
fi

folders=()
for folder in src tests bench examples fuzz; do
  [ -d "$folder" ] && folders+=("$folder")
done
mapfile -t files < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)

differing=()
for file in "${files[@]}"; do
  "$formatter" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || differing+=("$file")
done

if [ ${#differing[@]} -ne 0 ]; then
  echo "check-format: ${#differing[@]} of ${#files[@]} files differ from $("$formatter" --version | sed 's/.*version /clang-format /'):" >&2
  printf '  %s\n' "${differing[@]}" >&2
  echo "check-format: the first differences:" >&2
  "$formatter" --style=file --dry-run "${differing[0]}" 2>&1 | head -20 >&2
  exit 1
fi
echo "check-format: ${#files[@]} files as clang-format lays them out"
