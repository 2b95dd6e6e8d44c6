#!/usr/bin/env bash
# Proves the layering of src/ from what the compiler reads, not from how an
# #include is spelt: every .cpp, and every header compiled alone, is run
# through the preprocessor with -H, and each of its direct includes is judged
# by the file the compiler opened.
#
#   folder                            may include of ours, besides itself
#   records/                          nothing
#   platform/                         records/
#   run/                              records/ platform/
#   cmdline/ packages/ merge/ post/   records/ platform/ run/ (never each other)
#   top: src/*.cpp, src/*.h           every folder
#
# A folder missing from this table fails until it is given its place, and so
# does a source that is neither .cpp nor .h. Our own headers are searched
# only for quoted includes, so "#include <run/log.h>" fails. Of the system's
# headers, a file outside platform/*_posix.cpp includes only those of the C++
# standard library that are no operating-system service, and the libraries
# its folder lists below. No header reaches itself again through others (an
# include loop), and a source longer than 400 lines says why in its first 5.
#
#   tools/check-layers.sh [--graph] [--src DIR] [BUILD_DIR]
#   tools/check-layers.sh --self-test
#
# BUILD_DIR holds the generated headers (BUILD_DIR/src/generated); without it
# they are made from their templates with placeholder values. --graph also
# prints the arrows between folders with the number of includes behind each;
# --src checks another tree than src/. --self-test plants each forbidden way
# of including in a small tree laid out as src/ is, and fails unless the
# check fails on every one of them and passes on the untouched tree.
#
# clang++ shows in -H the includes it skips as read before (#pragma once);
# where only g++ is installed those are missing from the listing, which
# still proves the layers, since each header is also checked alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
source "$root/tools/source-checks.sh"

# Each folder of src/ and the folders of ours it may include besides itself.
declare -A neighbours=(
  [records]=""
  [platform]="records"
  [run]="records platform"
  [cmdline]="records platform run"
  [packages]="records platform run"
  [merge]="records platform run"
  [post]="records platform run"
  [top]="records platform run cmdline packages merge post"
)
layer_order="records platform run cmdline packages merge post top"

# Standard headers that are services of the operating system, whose use
# belongs behind platform/: signals and jumps out of them, threads and their
# locks, the file system, the clocks.
os_services=" csignal csetjmp thread stop_token future condition_variable mutex shared_mutex
  semaphore latch barrier filesystem chrono ctime "

# Library headers beyond the standard library, by the folder that may include them.
declare -A libraries=(
  [packages]="archive.h archive_entry.h"
  [post]="immintrin.h"
)

if command -v clang++ >/dev/null; then
  compiler="clang++ -fshow-skipped-includes"
else
  compiler="g++"
fi

failures=0
fail() {
  echo "check-layers: $*" >&2
  failures=$((failures + 1))
}

# Sets the variable named VAR to the folder of PATH inside src/ ("top" for src/ itself).
folder_of() {
  local dir=${2%/*}
  [ "$dir" = "$2" ] && dir=top
  printf -v "$1" '%s' "$dir"
}

# Fails each file of the tree in a folder without a place or of a kind that
# src/ does not hold, and each source too long without a reason.
check_files() {
  local file folder lines
  while IFS= read -r file; do
    folder_of folder "$file"
    if [ -z "${neighbours[$folder]+set}" ]; then
      fail "$file is in $folder/, a folder without a place in the layers yet (give it its neighbours in tools/check-layers.sh)"
    fi
    case "$file" in
      *.cpp | *.h) units+=("$file") ;;
      CMakeLists.txt | *.h.in) ;;
      *) fail "$file is neither a .cpp nor a .h file" ;;
    esac
  done < <(cd "$src" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  while IFS= read -r file; do
    fail "$file is neither a file nor a folder"
  done < <(cd "$src" && find . ! -type f ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  [ ${#units[@]} -eq 0 ] && return
  while read -r lines file; do
    if [ "$lines" -gt 400 ] && ! head -5 "$src/$file" | grep -q 'Longer than 400 lines'; then
      fail "$file has $lines lines and no reason at its top"
    fi
  done < <(cd "$src" && wc -l -- "${units[@]}" /dev/null | sed '$d')
}

# Runs the preprocessor over every unit in parallel: a .cpp as it is, a
# header through a one-line unit that includes it. Listing $work/N.txt holds
# unit N's name and then what the compiler wrote; $work/N.failed marks a unit
# it refused.
preprocess_units() {
  LAYERS_SRC=$src LAYERS_GEN=$gen LAYERS_CXX=$compiler in_parallel "$work" '
    flags=(-std=c++20 -E -H -o /dev/null -iquote "$LAYERS_SRC" -iquote "$LAYERS_GEN")
    echo "$2" >"$1.txt"
    if [[ $2 == *.cpp ]]; then
      $LAYERS_CXX "${flags[@]}" "$LAYERS_SRC/$2" 2>>"$1.txt" || touch "$1.failed"
    else
      printf "#include \"%s\"\n" "$2" | $LAYERS_CXX "${flags[@]}" -x c++ - 2>>"$1.txt" || touch "$1.failed"
    fi' "${all_units[@]}"
}

# The compiler's own search directories, as it lists them with -v, longest first.
search_dirs() {
  $compiler -std=c++20 -x c++ -E -v -o /dev/null /dev/null 2>&1 |
    sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list\./p' |
    sed -n 's/^ \([^ ]*\).*/\1/p' | xargs realpath -ms | awk '{ print length, $0 }' |
    sort -rn | cut -d ' ' -f 2-
}

# The directory of the C++ standard library's headers: where <cstddef> is found.
standard_library_dir() {
  echo '#include <cstddef>' | $compiler -std=c++20 -x c++ -E -H -o /dev/null - 2>&1 |
    sed -n 's/^\. \(.*\)\/cstddef$/\1/p' | xargs realpath -ms
}

# Explains a unit that the preprocessor refused: most often one of our own
# headers written with angle brackets, which only the quoted search finds.
report_failed_unit() {
  local unit=$1 listing=$2 error name where
  error=$(grep -m 1 'error:' "$listing" || echo "the preprocessor failed")
  name=$(sed -nE "s/.*error: '([^']*)' file not found( with <angled> include)?.*/\1/p
                  s/.*fatal error: (.*): No such file or directory.*/\1/p" <<<"$error")
  where=${error%%: *error:*}
  where=${where#"$src"/}
  if [ -n "$name" ] && { [ -e "$src/$name" ] || [ -e "$gen/$name" ]; }; then
    fail "$where includes <$name>, our own header, with angle brackets (write \"$name\")"
  else
    fail "$unit does not preprocess: ${error//"$src"\//}"
  fi
}

# Judges one direct include of a unit by the path the compiler resolved.
judge_include() {
  local unit=$1 path=$2 folder dir name
  folder_of folder "$unit"
  if [[ $path == "$src"/* || $path == "$gen"/* ]]; then
    name=${path#"$src"/}
    name=${name#"$gen"/}
    judge_own_include "$unit" "$folder" "$name"
    return
  fi
  [[ $unit == platform/*_posix.cpp ]] && return
  if [[ $path == "$cxx_dir"/* ]]; then
    name=${path#"$cxx_dir"/}
    if [[ $name == */* || $name == *.* ]]; then
      fail "$unit includes <$name>, which is not a header of the C++ standard library"
    elif [[ $os_services == *" $name "* ]]; then
      fail "$unit includes <$name>, an operating-system service that only platform/*_posix.cpp may use"
    fi
    return
  fi
  for dir in "${system_dirs[@]}"; do
    [[ $path == "$dir"/* ]] || continue
    name=${path#"$dir"/}
    [[ " ${libraries[$folder]:-} " == *" $name "* ]] && return
    fail "$unit includes <$name>, which only platform/*_posix.cpp may include"
    return
  done
  fail "$unit includes $path, which is neither in src/ nor in the compiler's include directories"
}

# Judges an include of one of our own files (NAME relative to src/).
judge_own_include() {
  local unit=$1 folder=$2 name=$3 target allowed list=""
  folder_of target "$name"
  edges+=("$unit $name")
  # A unit in a folder without a place has failed already.
  [ -z "${neighbours[$folder]+set}" ] && return
  if [[ $name != *.h ]]; then
    fail "$unit includes $name, which is not a header"
  elif [ -z "${neighbours[$target]+set}" ]; then
    fail "$unit includes $name, from $target/, a folder without a place in the layers yet"
  elif [ "$target" != "$folder" ]; then
    if [[ " ${neighbours[$folder]} " != *" $target "* ]]; then
      for allowed in $folder ${neighbours[$folder]}; do list+=" $allowed/"; done
      fail "$unit includes $name, but $folder/ may include only$list"
    fi
    arrows["$folder $target"]=$((${arrows["$folder $target"]:-0} + 1))
  fi
}

# Judges every direct include of every unit: depth one of a .cpp's listing,
# depth two of a header's (depth one is the header itself).
judge_units() {
  local index unit path
  local -a includes resolved
  for index in "${!all_units[@]}"; do
    [ -e "$work/$index.failed" ] && report_failed_unit "${all_units[$index]}" "$work/$index.txt"
  done
  mapfile -t includes < <(awk 'FNR == 1 { unit = $0; depth = unit ~ /\.h$/ ? 2 : 1; next }
    match($0, /^\.+ /) && RLENGTH == depth + 1 { print unit "\t" substr($0, RLENGTH + 1) }' \
    "$work"/*.txt)
  [ ${#includes[@]} -eq 0 ] && return
  mapfile -t resolved < <(printf '%s\n' "${includes[@]}" | cut -f 2 | xargs -d '\n' realpath -ms --)
  for index in "${!includes[@]}"; do
    unit=${includes[$index]%%$'\t'*}
    path=${resolved[$index]}
    judge_include "$unit" "$path"
  done
}

# Fails each loop among our own files' includes.
check_loops() {
  local loop
  [ ${#edges[@]} -eq 0 ] && return
  while IFS= read -r loop; do
    fail "an include loop among$loop"
  done < <(printf '%s\n' "${edges[@]}" | tsort 2>&1 >/dev/null |
    awk '/input contains a loop/ { if (loop != "") print loop; loop = ""; next }
         { sub(/^tsort: /, ""); loop = loop " " $0 }
         END { if (loop != "") print loop }')
}

# Prints the arrows between folders, bottom layer first.
print_graph() {
  local from to line
  echo "check-layers: the arrows between folders (number of includes):"
  for from in $layer_order; do
    line=""
    for to in $layer_order; do
      [ -n "${arrows["$from $to"]:-}" ] && line+=" $to (${arrows["$from $to"]})"
    done
    echo "  $from ->${line:- nothing}"
  done
}

# Checks the tree SRC, with the generated headers of BUILD_DIR where one is named.
check_tree() {
  src=$1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  gen=$(generated_headers "$src" "$work/generated" "$2")
  units=() edges=()
  declare -gA arrows=()
  check_files
  mapfile -t generated < <(cd "$gen" && find . -name '*.h' | sed 's|^\./||' | LC_ALL=C sort)
  all_units=("${units[@]}" "${generated[@]}")
  mapfile -t system_dirs < <(search_dirs)
  cxx_dir=$(standard_library_dir)
  preprocess_units
  judge_units
  check_loops
  [ "$show_graph" = 1 ] && print_graph
  if [ "$failures" -ne 0 ]; then
    echo "check-layers: $failures problem(s)" >&2
    return 1
  fi
  echo "check-layers: ${#all_units[@]} sources, every include points down, no include loop"
}

# The faults the self-test plants, one at a time: what the fault is, what the
# check must then print, and the file with the line appended to it (a second
# file and line for the loop), split by " | "; \n in a line starts another.
planted_faults=(
  'an indented #include of cmdline/ in merge/ | merge/append.cpp includes cmdline/usage.h
   | merge/append.cpp |   #include "cmdline/usage.h"'
  'a "# include" of merge/ in a post/ header | post/dup_check.h includes merge/append.h
   | post/dup_check.h | # include "merge/append.h"'
  'our own header in angle brackets, after it came in quotes | includes <run/log.h>, our own header
   | run/console.cpp | #include <run/log.h>'
  'a file in a new folder | extra/x.cpp is in extra/ | extra/x.cpp | #include "records/byte_order.h"'
  'a .hpp file | run/x.hpp is neither | run/x.hpp | #pragma once'
  '<csignal> in run/ | run/log.cpp includes <csignal> | run/log.cpp | #include <csignal>'
  '<pwd.h> in merge/ | merge/area_list.cpp includes <pwd.h> | merge/area_list.cpp | #include <pwd.h>'
  'an upward include by a relative path from run/ | run/paths.cpp includes package_loop.h
   | run/paths.cpp | #include "../package_loop.h"'
  'an include of cmdline/ through a macro in post/ | post/date_key.cpp includes cmdline/usage.h
   | post/date_key.cpp | #define MGX_STEP_HEADER "cmdline/usage.h"\n#include MGX_STEP_HEADER'
  'two run/ headers that include each other | an include loop among
   | run/log.h | #include "run/paths.h" | run/paths.h | #include "run/log.h"'
)

# Plants one fault of the table in a fresh copy of the tree and fails unless
# the check then fails, to its end, printing what the table says.
plant_and_check() {
  local fields copy=$tree/src index
  IFS=$'\x1f' read -ra fields <<<"$(sed -z 's/\n   | / | /g; s/ | /\x1f/g; s/\n$//' <<<"$1")"
  rm -rf "$copy"
  cp -R "$tree/pristine" "$copy"
  for ((index = 2; index < ${#fields[@]}; index += 2)); do
    mkdir -p "$(dirname "$copy/${fields[index]}")"
    printf '%b\n' "${fields[index + 1]}" >>"$copy/${fields[index]}"
  done
  if "$0" --src "$copy" >"$tree/output" 2>&1; then
    echo "check-layers --self-test: the check passed ${fields[0]}" >&2
    return 1
  elif ! grep -qF -- "${fields[1]}" "$tree/output" || ! grep -q 'problem(s)$' "$tree/output"; then
    echo "check-layers --self-test: the check failed on ${fields[0]} without printing ${fields[1]}:" >&2
    cat "$tree/output" >&2
    return 1
  fi
  echo "  fails as it must on ${fields[0]}"
}

# The files the planted faults go into, each including a layer below it as
# the real ones do, so that the untouched tree passes: "path | line", \n
# starting another line.
fixture_files=(
  'records/byte_order.h | #pragma once\n#include <cstdint>'
  'platform/files.h | #pragma once\n#include "records/byte_order.h"'
  'run/log.h | #pragma once\n#include "platform/files.h"'
  'run/log.cpp | #include "run/log.h"'
  'run/console.cpp | #include "run/log.h"'
  'run/paths.h | #pragma once\n#include <string>'
  'run/paths.cpp | #include "run/paths.h"'
  'cmdline/usage.h | #pragma once\n#include "run/log.h"'
  'merge/append.h | #pragma once\n#include "run/paths.h"'
  'merge/append.cpp | #include "merge/append.h"'
  'merge/area_list.cpp | #include "run/paths.h"'
  'post/dup_check.h | #pragma once\n#include "run/log.h"'
  'post/date_key.cpp | #include "post/dup_check.h"'
  'package_loop.h | #pragma once\n#include "cmdline/usage.h"\n#include "merge/append.h"'
)

# Lays the fixture tree out in DIR.
make_fixture() {
  local entry
  for entry in "${fixture_files[@]}"; do
    mkdir -p "$1/$(dirname "${entry%% | *}")"
    printf '%b\n' "${entry#* | }" >"$1/${entry%% | *}"
  done
}

# Checks the check: the untouched fixture passes, each planted fault fails.
self_test() {
  local fault failed=0
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  make_fixture "$tree/pristine"
  if ! "$0" --src "$tree/pristine" >"$tree/output" 2>&1; then
    echo "check-layers --self-test: the check fails on the untouched fixture:" >&2
    cat "$tree/output" >&2
    return 1
  fi
  echo "check-layers --self-test: the untouched fixture passes"
  for fault in "${planted_faults[@]}"; do
    plant_and_check "$fault" || failed=1
  done
  [ "$failed" = 0 ] && echo "check-layers --self-test: the check fails on each of the ${#planted_faults[@]} planted faults"
  return "$failed"
}

read_arguments check-layers "--graph --self-test" "$@"
if [ -n "${flags[--self-test]:-}" ]; then
  self_test
  exit
fi
show_graph=${flags[--graph]:-0}
check_tree "$tree_dir" "$build_dir"
