#!/usr/bin/env bash
# Checks a Debian package of MGX as Debian's own tools do: lintian
# (-EvIL +pedantic) reports no tag but the tolerated ones, and
# hardening-check (package devscripts) passes on the packaged program.
# initial-upload-closes-no-bugs is always tolerated: it matters only for an
# upload to Debian itself.
#
#   tools/check-deb.sh PACKAGE.deb [TOLERATED-TAG...]
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 PACKAGE.deb [TOLERATED-TAG...]" >&2
  exit 2
fi
deb=$(realpath "$1")
shift
tolerated=(initial-upload-closes-no-bugs "$@")

for tool in lintian:lintian hardening-check:devscripts; do
  if ! command -v "${tool%%:*}" >/dev/null; then
    echo "check-deb: ${tool%%:*} is not installed (Debian package ${tool#*:})" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "check-deb: $*" >&2
  failures=$((failures + 1))
}

# With --fail-on none, a status other than 0 means that lintian could not
# check the package at all.
if ! lintian --fail-on none -EvIL +pedantic "$deb" >"$scratch/lintian" 2>&1; then
  cat "$scratch/lintian" >&2
  fail "lintian could not check $deb"
fi
grep -v '^N: ' "$scratch/lintian" | grep -v '^running with root privileges' || true
while read -r tag; do
  printf '%s\n' "${tolerated[@]}" | grep -qxF -- "$tag" || fail "lintian reports $tag"
done < <(sed -n 's/^[A-Z]: [^:]*: \([^ ]*\).*/\1/p' "$scratch/lintian" | sort -u)

# Control-flow protection shows only where every object linked in carries
# it; where the C library's start files do not (Debian 12), no program can.
dpkg-deb -x "$deb" "$scratch/root"
skip=()
start_files=$("${CXX:-c++}" -print-file-name=Scrt1.o)
if ! readelf -n "$start_files" 2>/dev/null | grep -q 'feature: IBT, SHSTK'; then
  echo "check-deb: $start_files is not marked for control-flow protection, so its check is left out"
  skip=(--nocfprotection)
fi
hardening-check "${skip[@]}" "$scratch/root/usr/bin/mgx" || fail "hardening-check fails on usr/bin/mgx"

if [ "$failures" -ne 0 ]; then
  echo "check-deb: $failures problem(s) in $deb" >&2
  exit 1
fi
echo "check-deb: lintian and hardening-check accept $deb"
