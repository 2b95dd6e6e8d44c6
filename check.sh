#!/usr/bin/env bash
# Runs every check of MGX, stopping at the first that fails:
#
#   1. the layout of every C++ source (tools/check-format.sh; MGX_SKIP_FORMAT=1 skips it);
#   2. the length of every function in src/, at most 60 lines (tools/check-function-length.sh);
#   3. build/           gcc, Release, warnings as errors, and all tests;
#   4. build-sanitize/  gcc, Debug, AddressSanitizer + UndefinedBehaviorSanitizer, and all tests;
#   5. build-clang/     clang, Release, warnings as errors, and all tests;
#   6. build-fuzz/      clang, the libFuzzer targets, each run on its seeds a short while;
#   7. the Debian package, build/mgx_<version>-1_<architecture>.deb (cpack -G DEB),
#      which lintian and hardening-check must accept (tools/check-deb.sh);
#   8. the package built twice from two copies of the last commit, which must
#      come out byte for byte the same (tools/check-reproducible.sh).
#
# The tests include the manual page's (tools/check-man.sh), the install and
# package checks (packaging/check-package.sh), the layers of src/
# (tools/check-layers.sh) and the function lengths again, in build/ only. Build directories keep
# the generator they were made with; new ones get Ninja, or Make where only
# make is installed.
#
# The packages' Maintainer is MGX_PACKAGE_CONTACT ("Name <address>") where
# that variable is set, else what configure takes from DEBFULLNAME and
# DEBEMAIL; with neither (as in CI) a placeholder in the reserved domain
# .invalid, and then lintian may report only its tags about that address.
#
# Installs the Debian packages it needs when they are missing (as root);
# with --no-install it only names the missing ones. MGX_JOBS sets how many
# jobs build and test at once (default: one per processor).
#
#   ./check.sh [--no-install]
set -euo pipefail
cd "$(dirname "$0")"

install_option=()
for argument in "$@"; do
  case "$argument" in
    --no-install) install_option=(--no-install) ;;
    -h | --help)
      sed -n '/^set -euo/q; 2,$s/^# \{0,1\}//p' "$0"
      exit 0
      ;;
    *)
      echo "check.sh: unknown argument $argument (see ./check.sh --help)" >&2
      exit 2
      ;;
  esac
done

packages=(cmake g++ clang libclang-rt-14-dev clang-format clang-tools libgtest-dev libarchive-dev zip
  unzip arj lhasa jlha-utils libarchive-tools util-linux groff-base man-db dpkg-dev file lintian
  devscripts)
if ! command -v ninja >/dev/null && ! command -v make >/dev/null; then
  packages+=(ninja-build)
fi
tools/install-packages.sh "${install_option[@]}" "${packages[@]}"

jobs=${MGX_JOBS:-$(nproc)}
step() { printf '\n=== %s\n' "$*"; }

# An empty MGX_PACKAGE_CONTACT lets configure take DEBFULLNAME and DEBEMAIL
# (and forgets a placeholder of an earlier run). The tags tolerated are the
# ones lintian has for an address that cannot be mailed; Debian 12's
# lintian, seeing a well-formed domain, reports neither.
tolerated=()
if [ -n "${MGX_PACKAGE_CONTACT:-}" ]; then
  contact=$MGX_PACKAGE_CONTACT
elif [ -n "${DEBEMAIL:-}" ]; then
  contact=
else
  contact="MGX check placeholder <placeholder@mgx.invalid>"
  tolerated=(bogus-mail-host bogus-mail-host-in-debian-changelog)
fi

# Configures, builds and runs all tests of one build directory.
build_and_test() {
  local dir=$1
  shift
  step "$dir: $*"
  tools/configure.sh "$dir" -DMGX_WERROR=ON -DMGX_PACKAGE_CONTACT="$contact" "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

step "source layout"
tools/check-format.sh

step "function length"
tools/check-function-length.sh

build_and_test build -DCMAKE_BUILD_TYPE=Release
build_and_test build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMGX_SANITIZE=ON -DMGX_BUILD_BENCH=OFF \
  -DMGX_SOURCE_CHECKS=OFF
build_and_test build-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DMGX_SOURCE_CHECKS=OFF

step "build-fuzz: the fuzz targets"
tools/configure.sh build-fuzz -DMGX_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMGX_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF
cmake --build build-fuzz -j "$jobs"
tools/run-fuzzers.sh build-fuzz

step "Debian package"
(cd build && cpack -G DEB)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/CPackConfig.cmake)
tools/check-deb.sh "build/mgx_$version-1_$(dpkg --print-architecture).deb" "${tolerated[@]}"

step "Debian package, built twice"
MGX_JOBS=$jobs tools/check-reproducible.sh -DMGX_PACKAGE_CONTACT="$contact"

echo
echo "check.sh: every check passed"
