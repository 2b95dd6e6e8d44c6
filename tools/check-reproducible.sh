#!/usr/bin/env bash
# Builds the Debian package twice from one source, as two strangers would,
# and compares the two byte for byte: two copies at different paths, with
# different build directories and under the umasks 022 and 002, with no
# SOURCE_DATE_EPOCH set. The copies are clones of the last commit (where the
# tree is a git checkout; uncommitted changes are not in them) or, in a tree
# without git, copies of the files. Builds of the program alone, with
# debugging data (RelWithDebInfo), where a path would show first: the data is
# stripped, but the build ID of the program is computed from it. The cmake
# arguments given are passed to both.
#
#   tools/check-reproducible.sh [CMAKE-ARGUMENT...]
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
jobs=${MGX_JOBS:-$(nproc)}
unset SOURCE_DATE_EPOCH

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

commit=
if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
  commit=$(git -C "$source" rev-parse HEAD)
  if [ -n "$(git -C "$source" status --porcelain --untracked-files=no)" ]; then
    echo "check-reproducible: uncommitted changes are left out; comparing commit $commit"
  fi
fi

copy_source() {
  local into=$1
  if [ -n "$commit" ]; then
    git clone --quiet --no-checkout "$source" "$into"
    git -C "$into" checkout --quiet --detach "$commit"
  else
    mkdir -p "$into"
    tar -C "$source" --exclude='./build*' --exclude=./examples/run -cf - . | tar -C "$into" -xf -
  fi
}

# Copies, configures, builds and packages under one umask; prints the .deb.
build_package() {
  local mask=$1 tree=$2 build=$3
  shift 3
  (
    umask "$mask"
    copy_source "$tree"
    "$tree/tools/configure.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF "$@" >"$build.log" 2>&1
    cmake --build "$build" -j "$jobs" >>"$build.log" 2>&1
    (cd "$build" && cpack -G DEB) >>"$build.log" 2>&1
  ) || {
    cat "$build.log" >&2
    echo "check-reproducible: the build in $build failed" >&2
    exit 1
  }
  ls "$build"/mgx_*.deb
}

echo "check-reproducible: building twice ..."
first=$(build_package 022 "$scratch/a/mgx" "$scratch/a/mgx/build" "$@")
second=$(build_package 002 "$scratch/second copy/source-tree" "$scratch/out-2" "$@")

if cmp -s "$first" "$second"; then
  echo "check-reproducible: both builds give $(basename "$first"), $(sha256sum <"$first" | cut -c1-16)..."
  exit 0
fi
echo "check-reproducible: the two packages differ" >&2
cmp -l "$first" "$second" | head >&2 || true
for deb in "$first" "$second"; do
  mkdir -p "$deb.x/control"
  dpkg-deb -x "$deb" "$deb.x/data"
  dpkg-deb -e "$deb" "$deb.x/control"
  dpkg-deb -c "$deb" >"$deb.x/listing"
done
diff "$first.x/listing" "$second.x/listing" >&2 || true
diff -r "$first.x/control" "$second.x/control" >&2 || true
diff -rq "$first.x/data" "$second.x/data" >&2 || true
exit 1
