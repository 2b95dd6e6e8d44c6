#!/usr/bin/env bash
# Configures a build directory of this repository with the given cmake
# arguments: an existing build directory keeps its generator (whatever made
# it, a plain cmake -B too); a new one gets Ninja where ninja is installed,
# Unix Makefiles where only make is.
#
#   tools/configure.sh build -DCMAKE_BUILD_TYPE=Release ...
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift

if [ -f "$dir/CMakeCache.txt" ]; then
  exec cmake -S . -B "$dir" "$@"
elif command -v ninja >/dev/null; then
  exec cmake -S . -B "$dir" -G Ninja "$@"
elif command -v make >/dev/null; then
  exec cmake -S . -B "$dir" -G "Unix Makefiles" "$@"
fi
echo "configure: neither ninja nor make is installed (Debian packages ninja-build, make)" >&2
exit 1
