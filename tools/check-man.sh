#!/usr/bin/env bash
# Checks the manual page: groff (and man, where installed) render it without
# a single warning, no rendered line is wider than an 80-column terminal,
# and, given the program, every switch of its usage text has an entry under
# OPTIONS.
#
#   tools/check-man.sh build/man/mgx.1 [build/mgx]
set -euo pipefail
page=$1
program=${2:+$(realpath "$2")}

failures=0
fail() {
  echo "check-man: $*" >&2
  failures=$((failures + 1))
}

if LC_ALL=C grep -n '[^[:print:][:space:]]' "$page" >&2; then
  fail "$page holds characters other than printable ASCII (lines above)"
fi

warnings=$(groff -man -ww -z "$page" 2>&1 || true)
[ -z "$warnings" ] || fail "groff warns:"$'\n'"$warnings"

if command -v man >/dev/null; then
  # In the C locale man renders ASCII, one byte a column.
  rendered=$(mktemp)
  trap 'rm -f "$rendered"' EXIT
  warnings=$(MANWIDTH=80 MANPAGER=cat LC_ALL=C man --warnings=w -l "$page" 2>&1 >"$rendered" || true)
  [ -z "$warnings" ] || fail "man warns:"$'\n'"$warnings"
  wide=$(awk 'length > 80 { printf "%d: %s\n", NR, $0 }' "$rendered")
  [ -z "$wide" ] || fail "lines wider than 80 columns:"$'\n'"$wide"
fi

if [ -n "$program" ]; then
  # The tags of the OPTIONS section: each line after a .TP.
  tags=$(awk '/^\.SH / { in_options = ($2 == "OPTIONS") }
              in_options && tagged { print; tagged = 0 }
              in_options && /^\.TP/ { tagged = 1 }' "$page")
  # --help answers at once in the current MGX; a run that takes it for a
  # switch still shows the usage. Either way in a directory of its own.
  scratch=$(mktemp -d)
  usage=$(cd "$scratch" && "$program" --help </dev/null 2>/dev/null || true)
  rm -rf "$scratch"
  switches=$(printf '%s\n' "$usage" | sed -n 's|^/\([A-Z]\).*|\1|p')
  [ -n "$switches" ] || fail "no switches found in the usage text of $program"
  for letter in $switches; do
    grep -q -- "/$letter" <<<"$tags" || fail "switch /$letter of the usage text has no entry under OPTIONS"
  done
  for long in help version; do
    grep -q -- "\\\\-\\\\-$long" <<<"$tags" || fail "--$long has no entry under OPTIONS"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "check-man: $failures problem(s) in $page" >&2
  exit 1
fi
echo "check-man: $page renders cleanly"
