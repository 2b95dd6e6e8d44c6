#!/usr/bin/env bash
# Builds MGX and runs every test, plain and under AddressSanitizer +
# UndefinedBehaviorSanitizer. Installs the Debian packages it needs when they
# are missing (as root).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-packages.sh cmake ninja-build g++ libgtest-dev zip unzip arj lhasa jlha-utils \
  libarchive-tools util-linux

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMGX_SANITIZE=ON -DMGX_BUILD_BENCH=OFF
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
