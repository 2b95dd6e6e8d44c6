#!/usr/bin/env bash
# Prints the folder of the generated headers for a check of the sources in
# SRC: BUILD_DIR/src/generated where a build is named, otherwise DEST, where
# it writes each template SRC/**/*.h.in as a header with every @VARIABLE@ 0.
#
#   tools/generated-headers.sh SRC DEST [BUILD_DIR]
set -euo pipefail
src=$1 dest=$2 build_dir=${3:-}

if [ -n "$build_dir" ]; then
  if [ ! -d "$build_dir/src/generated" ]; then
    echo "generated-headers: $build_dir holds no src/generated (configure that build first)" >&2
    exit 1
  fi
  (cd "$build_dir/src/generated" && pwd -P)
  exit 0
fi
while IFS= read -r template; do
  mkdir -p "$dest/$(dirname "$template")"
  sed 's/@[A-Za-z_]*@/0/g' "$src/$template" >"$dest/${template%.in}"
done < <(cd "$src" && find . -name '*.h.in' | sed 's|^\./||')
echo "$dest"
