#!/usr/bin/env bash
# Builds mgx and merges a copy of the example packages in examples/run/, so
# that a new user sees a whole run. Installs the Debian packages it needs when
# they are missing (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

# The build directory is the one ./check.sh uses, configured the same way, so
# GoogleTest is needed to configure it even though only mgx is built here.
tools/install-packages.sh cmake ninja-build g++ libgtest-dev libarchive-dev zip unzip arj lhasa \
  jlha-utils

echo "Building build/mgx ..."
mkdir -p build
log=build/try-build.log
if ! { tools/configure.sh build -DCMAKE_BUILD_TYPE=Release &&
       cmake --build build --target mgx -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "building mgx failed (the output above is in $log)" >&2
  exit 1
fi

run=examples/run
rm -rf "$run"
mkdir -p "$run"
# Git keeps no modification times, and MGX merges the oldest package first:
# give the copies the days the door packed them.
stamps=("DEMOBBS.MO1=1997-12-29 07:03" "DEMOBBS.TU2=1997-12-30 07:06" "DEMOBBS.WE3=1997-12-31 07:02"
        "DEMOBBS.TH4=1998-01-01 07:05")
for entry in "${stamps[@]}"; do
  name=${entry%%=*}
  cp "examples/packages/$name" "$run/$name"
  touch -d "${entry#*=}" "$run/$name"
done

echo
echo "In $run:"
ls -l --time-style=+'%a %Y-%m-%d %H:%M' "$run" | tail -n +2
echo
echo "\$ mgx /D /S 'DEMOBBS.*'"
echo
status=0
(cd "$run" && ../../build/mgx /D /S 'DEMOBBS.*') || status=$?
echo
if [ "$status" -ne 0 ] || [ ! -f "$run/DEMOBBS.000" ]; then
  echo "mgx ended with return code $status; see $run/MGX.LOG" >&2
  exit 1
fi

# The merged package is packed like the last package merged; its first bytes tell which kind.
echo "The merged package:"
magic=$(od -An -tx1 -N4 "$run/DEMOBBS.000" | tr -d ' \n')
case "$magic" in
  504b0304*) unzip -l "$run/DEMOBBS.000" ;;
  60ea*) arj l "$run/DEMOBBS.000" | sed -n '/^Filename/,$p' ;;
  ????2d6c*) lhasa l "$run/DEMOBBS.000" ;;
  *) ls -l "$run/DEMOBBS.000" ;;
esac
echo
echo "It is $run/DEMOBBS.000; open it with a Blue Wave reader (for example"
echo "MultiMail: mm $run/DEMOBBS.000). $run/MGX.LOG beside it records every step."
