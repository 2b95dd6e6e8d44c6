#!/usr/bin/env bash
# Proves the layering of src/: each folder includes only its own folder and
# the layers below it, steps never include one another, and only the
# platform layer's *_posix.cpp files include operating-system headers.
#
#   records/                          packet records, byte order (includes nothing of ours)
#   platform/                         operating-system services
#   run/                              run state, log, console, checked I/O, paths
#   cmdline/ packages/ merge/ post/   the steps of a run
#   src/*.cpp, src/*.h                the run sequence, which calls every step
set -euo pipefail
cd "$(dirname "$0")/../src"

rank() {
  case "$1" in
    records) echo 0 ;;
    platform) echo 1 ;;
    run) echo 2 ;;
    cmdline | packages | merge | post) echo 3 ;;
    *) echo 4 ;;
  esac
}

failures=0
fail() {
  echo "check-layers: $*" >&2
  failures=$((failures + 1))
}

while IFS= read -r file; do
  folder=$(dirname "$file")
  [ "$folder" = "." ] && folder=top
  own=$(rank "$folder")
  while IFS= read -r included; do
    target=${included%%/*}
    [ "$target" = "$included" ] && target=top
    [ "$target" = "$folder" ] && continue
    theirs=$(rank "$target")
    if [ "$theirs" -ge "$own" ]; then
      fail "$file includes $included, which is not below $folder"
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")

  if grep -qE '^#include <(unistd|fcntl|dirent|termios|spawn|signal|poll|pthread|sys/[a-z_]+)\.h>' "$file"; then
    case "$file" in
      platform/*_posix.cpp) ;;
      *) fail "$file includes an operating-system header outside platform/*_posix.cpp" ;;
    esac
  fi

  lines=$(wc -l < "$file")
  if [ "$lines" -gt 400 ] && ! head -5 "$file" | grep -q 'Longer than 400 lines'; then
    fail "$file has $lines lines and no reason at its top"
  fi
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)

if [ "$failures" -ne 0 ]; then
  echo "check-layers: $failures problem(s)" >&2
  exit 1
fi
echo "check-layers: every include points down"
