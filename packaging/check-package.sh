#!/usr/bin/env bash
# Checks what a build directory installs and packages.
#
#   packaging/check-package.sh install BUILD_DIR VERSION
#       cmake --install puts exactly the program, the manual page and the
#       documents under the prefix, and the program is this version;
#       with --strip, the program keeps no symbols and no .comment.
#   packaging/check-package.sh deb BUILD_DIR VERSION MAINTAINER
#       cpack -G DEB, under umask 002, makes mgx_VERSION-1_*.deb with
#       Debian's fields, layout and modes, one time for every file and a
#       stripped program; ends with 77 (skipped) where dpkg-deb is missing
#       or no Maintainer is configured (MAINTAINER empty).
set -euo pipefail
mode=$1
build=$(realpath "$2")
version=$3
maintainer=${4:-}
tools=$(cd "$(dirname "$0")/../tools" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "check-package: $*" >&2
  failures=$((failures + 1))
}

# Compares two lists, one item a line, in any order.
expect_list() {
  local what=$1 expected actual
  expected=$(LC_ALL=C sort <<<"$2")
  actual=$(LC_ALL=C sort <<<"$3")
  if [ "$expected" != "$actual" ]; then
    fail "$what differ (- expected, + found):"$'\n'"$(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | sed 's/^</-/; s/^>/+/')"
  fi
}

# The program is stripped of its symbols and of the compiler versions in
# .comment (where readelf, of binutils, can tell).
expect_stripped() {
  local program=$1 sections
  command -v readelf >/dev/null || return 0
  sections=$(readelf -SW "$program" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\).*/\1/p')
  for unwanted in .symtab .comment; do
    if grep -qx -- "$unwanted" <<<"$sections"; then
      fail "$program keeps its $unwanted section"
    fi
  done
}

# The program answers --version with the banner of this version (an older
# program shows the banner before anything else); in a directory of its own.
expect_version() {
  local program=$1 banner
  mkdir -p "$scratch/run"
  banner=$(cd "$scratch/run" && "$program" --version </dev/null 2>/dev/null | head -1 || true)
  [ "$banner" = "MGX $version - merges Blue Wave mail packets" ] ||
    fail "$program --version says \"$banner\", not version $version"
}

case "$mode" in
  install)
    cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
    expect_list "installed files" "$(printf '%s\n' \
      ./bin/mgx \
      ./share/doc/mgx/CHANGELOG.md \
      ./share/doc/mgx/LICENSE \
      ./share/doc/mgx/README.md \
      ./share/man/man1/mgx.1)" "$(cd "$scratch/prefix" && find . -type f)"
    [ -x "$scratch/prefix/bin/mgx" ] && expect_version "$scratch/prefix/bin/mgx"
    cmake --install "$build" --prefix "$scratch/stripped" --strip >/dev/null
    expect_stripped "$scratch/stripped/bin/mgx"
    ;;
  deb)
    if ! command -v dpkg-deb >/dev/null; then
      echo "check-package: no dpkg-deb here, so no Debian package to check"
      exit 77
    fi
    if [ -z "$maintainer" ]; then
      echo "check-package: no Maintainer configured (MGX_PACKAGE_CONTACT, or DEBFULLNAME and DEBEMAIL)"
      exit 77
    fi
    # A umask that would let the group write, and no time given: the package
    # sets both itself.
    if ! (umask 002 && env -u SOURCE_DATE_EPOCH cpack -G DEB --config "$build/CPackConfig.cmake" \
      -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
      cat "$scratch/cpack.log" >&2
      fail "cpack -G DEB failed"
      exit 1
    fi
    packages=("$scratch"/out/mgx_"$version"-1_*.deb)
    [ -f "${packages[0]}" ] || { fail "cpack made no mgx_$version-1_*.deb"; exit 1; }
    deb=${packages[0]}

    field() { dpkg-deb -f "$deb" "$1"; }
    # A relation field as package names, versions left out.
    names() { field "$1" | tr ',' '\n' | sed 's/(.*)//; s/ //g' | grep -v '^$'; }
    [ "$(field Package)" = mgx ] || fail "Package is \"$(field Package)\""
    [ "$(field Version)" = "$version-1" ] || fail "Version is \"$(field Version)\", not $version-1"
    for needed in unzip zip; do
      names Depends | grep -qx "$needed" || fail "Depends lacks $needed: $(field Depends)"
    done
    # The archivers for reading every kind are recommended; those that pull in
    # Java (jlha-utils) or are non-free (rar) only suggested.
    expect_list "recommended packages" "$(printf '%s\n' arj libarchive-tools lhasa)" \
      "$(names Recommends)"
    expect_list "suggested packages" "$(printf '%s\n' jlha-utils multimail rar)" "$(names Suggests)"
    [ "$(field Priority)" = optional ] || fail "Priority is \"$(field Priority)\""
    [ "$(field Multi-Arch)" = foreign ] || fail "Multi-Arch is \"$(field Multi-Arch)\", not foreign"
    [ -n "$(field Description)" ] || fail "no Description"
    [ "$(field Maintainer)" = "$maintainer" ] ||
      fail "Maintainer is \"$(field Maintainer)\", not the configured \"$maintainer\""

    # Files with their modes and owners (directories left out).
    expect_list "packaged files" "$(printf '%s\n' \
      '-rw-r--r-- root/root ./usr/share/doc/mgx/README.md.gz' \
      '-rw-r--r-- root/root ./usr/share/doc/mgx/changelog.gz' \
      '-rw-r--r-- root/root ./usr/share/doc/mgx/changelog.Debian.gz' \
      '-rw-r--r-- root/root ./usr/share/doc/mgx/copyright' \
      '-rw-r--r-- root/root ./usr/share/man/man1/mgx.1.gz' \
      '-rwxr-xr-x root/root ./usr/bin/mgx')" \
      "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }')"
    modes=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { print $1, $6 }')
    [ -z "$modes" ] || fail "directories not drwxr-xr-x:"$'\n'"$modes"
    if command -v ar >/dev/null; then
      modes=$(ar tv "$deb" | awk '$1 != "rw-r--r--" { print $1, $NF }')
      [ -z "$modes" ] || fail "members of the .deb not rw-r--r--:"$'\n'"$modes"
    fi
    times=$(dpkg-deb -c "$deb" | awk '{ print $4, $5 }' | sort -u)
    [ "$(wc -l <<<"$times")" = 1 ] || fail "the files have more than one time:"$'\n'"$times"

    dpkg-deb -x "$deb" "$scratch/root"
    gzip -dc "$scratch/root/usr/share/man/man1/mgx.1.gz" >"$scratch/mgx.1"
    "$tools/check-man.sh" "$scratch/mgx.1" >/dev/null || fail "the packaged manual page does not render cleanly"
    head -1 "$scratch/root/usr/share/doc/mgx/copyright" | grep -q '^Format: ' ||
      fail "copyright is not in Debian's machine-readable format"
    grep -q '^License: Expat$' "$scratch/root/usr/share/doc/mgx/copyright" ||
      fail "copyright names no Expat (MIT) licence"
    gzip -dc "$scratch/root/usr/share/doc/mgx/changelog.Debian.gz" | grep -qF -- " -- $maintainer  " ||
      fail "changelog.Debian is not signed by the Maintainer"
    expect_stripped "$scratch/root/usr/bin/mgx"
    expect_version "$scratch/root/usr/bin/mgx"
    ;;
  *)
    echo "usage: $0 install BUILD_DIR VERSION | deb BUILD_DIR VERSION MAINTAINER" >&2
    exit 2
    ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "check-package: $failures problem(s)" >&2
  exit 1
fi
echo "check-package: $mode is as expected"
