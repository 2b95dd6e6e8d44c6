#!/usr/bin/env bash
# Makes sure the named Debian packages are there, installing the missing
# ones with apt-get (as root).
#
#   tools/install-packages.sh [--no-install] PACKAGE...
#
# Where dpkg-query answers, it says what is installed. Where it does not
# (not Debian, or a tree without dpkg), each package is looked for by what
# it provides: a program, or GoogleTest's or libarchive's header. With --no-install, or
# where apt-get cannot be used, the missing ones are only named; with
# --no-install that is a note, otherwise an error.
set -euo pipefail

install=1
if [ "${1:-}" = --no-install ]; then
  install=0
  shift
fi

# What shows that a package is there, when dpkg cannot tell.
present_without_dpkg() {
  case "$1" in
    libgtest-dev | libarchive-dev)
      local header=gtest/gtest.h
      [ "$1" = libarchive-dev ] && header=archive.h
      for dir in /usr/include /usr/local/include; do
        [ -f "$dir/$header" ] && return 0
      done
      return 1
      ;;
    ninja-build) command -v ninja ;;
    jlha-utils) command -v jlha ;;
    clang-tools) command -v clang-query ;;
    libarchive-tools) command -v bsdtar ;;
    util-linux) command -v setpriv ;;
    groff-base) command -v groff ;;
    man-db) command -v man ;;
    dpkg-dev) command -v dpkg-shlibdeps ;;
    *) command -v "$1" ;;
  esac >/dev/null
}

have_dpkg=0
command -v dpkg-query >/dev/null && have_dpkg=1
missing=()
for package in "$@"; do
  if [ "$have_dpkg" = 1 ]; then
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" && continue
  else
    present_without_dpkg "$package" && continue
  fi
  missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$install" = 0 ]; then
  echo "note: not installed: ${missing[*]} (the checks that need them fail or are skipped)" >&2
  exit 0
fi
if [ "$have_dpkg" = 0 ] || ! command -v apt-get >/dev/null; then
  echo "missing: ${missing[*]} (install them, or run with --no-install)" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]} (run as root to install them, or with --no-install)" >&2
  exit 1
fi
echo "Installing ${missing[*]} ..."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
