#!/usr/bin/env bash
# Lists every function in src/ longer than 60 lines and fails when there is
# one. A function's length runs from the line of its body's opening brace to
# the line of its closing brace, both counted (for a function-try-block, from
# "try" to the last handler's brace). Lambdas and local classes inside a
# function are part of it; a function template counts once, as written.
#
# The lengths come from clang's syntax tree (clang-query), not from counting
# braces, so a brace in a string, a character or a comment, or one that a
# macro hides, changes nothing. Each .cpp and each header is parsed alone.
#
#   tools/check-function-length.sh [--src DIR] [BUILD_DIR]
#   tools/check-function-length.sh --self-test
#
# BUILD_DIR holds the generated headers (BUILD_DIR/src/generated); without it
# they are made from their templates with placeholder values. --src checks
# another tree than src/. --self-test checks the check on a small tree of
# functions around the limit. Without clang-query (Debian package
# clang-tools) it ends with 77, which CTest reports as skipped.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd -P)
source "$root/tools/source-checks.sh"
limit=60

if ! command -v clang-query >/dev/null; then
  echo "check-function-length: needs clang-query (Debian package clang-tools)" >&2
  exit 77
fi

# Every function definition written in the file itself, with its body, but
# not one inside another function (a lambda's call operator, a local class).
matcher='functionDecl(isDefinition(), isExpansionInMainFile(), unless(isImplicit()),
  unless(isTemplateInstantiation()), unless(hasAncestor(functionDecl())),
  hasBody(stmt().bind("body"))).bind("function")'

# Dumps the matched functions of every source in parallel: $work/N.txt holds
# source N's name and then clang-query's dump, $work/N.err its diagnostics.
dump_functions() {
  LENGTH_SRC=$src LENGTH_GEN=$gen LENGTH_MATCHER=$matcher in_parallel "$work" '
    flags=(-std=c++20 -w -I "$LENGTH_SRC" -I "$LENGTH_GEN")
    [[ $2 == *.h ]] && flags+=(-x c++)
    echo "$2" >"$1.txt"
    clang-query -c "set bind-root false" -c "set output dump" -c "match $LENGTH_MATCHER" \
      "$LENGTH_SRC/$2" -- "${flags[@]}" >>"$1.txt" 2>"$1.err" || true' "${sources[@]}"
}

# Turns the dumps into one line a function: "FILE:LINE NAME LENGTH".
function_lengths() {
  awk '
    # The line a source location stands on: "path:L:C", "line:L:C", or
    # "col:C", which stays on the line before.
    function line_of(location, current,   parts, count) {
      count = split(location, parts, ":")
      if (parts[1] == "col") return current
      return parts[count - 1]
    }
    # Sets first and last to the lines of the node range on a dump line.
    function read_range(text,   parts) {
      match(text, /<[^>]*>/)
      split(substr(text, RSTART + 1, RLENGTH - 2), parts, ", ")
      first = line_of(parts[1], 0)
      last = line_of(parts[2], first)
      rest = substr(text, RSTART + RLENGTH + 1)
    }
    BEGIN { split("used referenced implicit invalid constexpr consteval", list, " ")
            for (i in list) flags[list[i]] = 1 }
    FNR == 1 { file = $0; next }
    /^Binding for "body":$/ { want = "body"; next }
    /^Binding for "function":$/ { want = "function"; next }
    want == "body" { read_range($0); length_in_lines = last - first + 1; want = ""; next }
    want == "function" {
      read_range($0)
      split(rest, words, " ")
      line = line_of(words[1], first)
      # The words between the location and the quoted type are the name,
      # after the flags the dump puts before it.
      name = ""
      for (i = 2; i in words && words[i] !~ /^\047/; i++) {
        if (!(words[i] in flags)) name = name (name == "" ? "" : " ") words[i]
      }
      print file ":" line " " name " " length_in_lines
      want = ""
    }' "$work"/*.txt | sort -t : -k 1,1 -k 2,2n | uniq
}

# Checks the functions of the tree SRC, with the generated headers of
# BUILD_DIR where one is named.
check_tree() {
  src=$1
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  gen=$(generated_headers "$src" "$work/generated" "$2")
  mapfile -t sources < <(cd "$src" && find . -type f \( -name '*.cpp' -o -name '*.h' \) |
    sed 's|^\./||' | LC_ALL=C sort)
  dump_functions
  local errors
  errors=$(cat "$work"/*.err | grep -E '(^|: )(fatal )?error:' || true)
  if [ -n "$errors" ]; then
    echo "check-function-length: clang cannot parse every source:" >&2
    head -5 <<<"${errors//"$src"\//}" >&2
    return 1
  fi
  local -a functions long
  mapfile -t functions < <(function_lengths)
  mapfile -t long < <(printf '%s\n' "${functions[@]}" | awk -v limit="$limit" '$NF > limit')
  if [ ${#long[@]} -ne 0 ]; then
    echo "check-function-length: ${#long[@]} of ${#functions[@]} functions in src/ are longer than $limit lines:" >&2
    printf '%s\n' "${long[@]}" | awk '{ n = $NF; sub(/ [0-9]+$/, ""); print "  src/" $0 ", " n " lines" }' >&2
    return 1
  fi
  echo "check-function-length: ${#functions[@]} functions in src/, none longer than $limit lines"
}

# Writes a function NAME that spans LINES lines from its opening brace to
# its closing one, with braces in strings, characters and comments that a
# brace counter would take.
tricky_function() {
  local name=$1 lines=$2 line
  echo "int $name(int n) {  // }"
  for ((line = 3; line < lines; line++)); do
    case $((line % 4)) in
      0) echo '    n += static_cast<int>(sizeof "}}");' ;;
      1) echo "    n += '}' == '{' ? 1 : 0;" ;;
      2) echo '    /* { */ n += 1;' ;;
      3) echo '    n += static_cast<int>(sizeof R"(})");' ;;
    esac
  done
  echo "    return n;"
  echo "}"
}

# Checks the check on functions at the limit and one line above it: one with
# a lambda that is short itself, a template used twice, a method in a header.
self_test() {
  local expected
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  mkdir -p "$tree/src/step"
  {
    tricky_function at_the_limit $limit
    tricky_function one_too_long $((limit + 1))
    echo "int with_lambda(int n) {"
    echo "    auto add = [](int n) {"
    tricky_function lambda_body $((limit - 1)) | sed '1d; $d'
    echo "    };"
    echo "    return add(n);"
    echo "}"
    echo "template <typename T> T twice(T n) {"
    tricky_function template_body $((limit + 1)) | sed '1d; $d'
    echo "}"
    echo "int use_twice() { return twice(1) + static_cast<int>(twice(1L)); }"
  } >"$tree/src/step/functions.cpp"
  {
    echo "#pragma once"
    echo "struct Counter {"
    tricky_function count $((limit + 1))
    echo "};"
  } >"$tree/src/step/counter.h"
  expected="check-function-length: 4 of 6 functions in src/ are longer than $limit lines:
  src/step/counter.h:3 count, $((limit + 1)) lines
  src/step/functions.cpp:$((limit + 1)) one_too_long, $((limit + 1)) lines
  src/step/functions.cpp:$((2 * limit + 2)) with_lambda, $((limit + 2)) lines
  src/step/functions.cpp:$((3 * limit + 4)) twice, $((limit + 1)) lines"
  "$0" --src "$tree/src" >"$tree/output" 2>&1 || true
  if [ "$(cat "$tree/output")" != "$expected" ]; then
    echo "check-function-length --self-test: expected" >&2
    echo "$expected" >&2
    echo "but the check printed" >&2
    cat "$tree/output" >&2
    return 1
  fi
  echo "check-function-length --self-test: the check lists exactly the functions over $limit lines"
}

read_arguments check-function-length "--self-test" "$@"
if [ -n "${flags[--self-test]:-}" ]; then
  self_test
  exit
fi
check_tree "$tree_dir" "$build_dir"
