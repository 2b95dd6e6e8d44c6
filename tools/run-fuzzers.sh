#!/usr/bin/env bash
# Runs every fuzz target of a build configured with -DMGX_FUZZ=ON for a fixed
# number of inputs, starting from a copy of its seed corpus in fuzz/corpus/,
# and fails when one crashes, leaks, times out or exits. Builds nothing.
#
#   tools/run-fuzzers.sh BUILD-DIR [RUNS]      (RUNS defaults to 2000)
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BUILD-DIR [RUNS]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
runs=${2:-2000}
repo=$(cd "$(dirname "$0")/.." && pwd)
targets="packet archive_listing date_key normalise_text"

work=$(mktemp -d "${TMPDIR:-/tmp}/mgx-run-fuzzers-XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
for name in $targets; do
  binary=$build/fuzz/fuzz_$name
  if [ ! -x "$binary" ]; then
    echo "run-fuzzers: $binary is missing (configure with -DMGX_FUZZ=ON and build)" >&2
    exit 2
  fi
  corpus=$work/corpus-$name
  artifacts=$work/artifacts-$name
  mkdir -p "$corpus" "$artifacts"
  cp "$repo/fuzz/corpus/$name/"* "$corpus/"
  # -seed fixes the inputs, so a failure here is a failure on every run.
  if "$binary" -runs="$runs" -seed=1 -timeout=20 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" "$corpus" > "$work/$name.log" 2>&1; then
    echo "run-fuzzers: $name: $(grep -o 'Done [0-9]* runs.*' "$work/$name.log" | tail -1)"
  else
    echo "run-fuzzers: $name FAILED; its output:" >&2
    tail -n 60 "$work/$name.log" >&2
    for artifact in "$artifacts"/*; do
      [ -e "$artifact" ] || continue
      mkdir -p "$build/fuzz-failures"
      kept=$build/fuzz-failures/$name-$(basename "$artifact")
      cp "$artifact" "$kept"
      echo "run-fuzzers: the input is kept in $kept" >&2
    done
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "run-fuzzers: $failures target(s) failed" >&2
  exit 1
fi
echo "run-fuzzers: all targets ran $runs inputs without a failure"
