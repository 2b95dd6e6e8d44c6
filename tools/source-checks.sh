# What the checks of src/ (check-layers.sh, check-function-length.sh) share:
# how many compiles they run at once, their command line and the generated
# headers. Sourced by them, not run; $root is the repository.

# At most six compiles at once, since CTest runs other tests beside a check.
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6

# Runs the bash SCRIPT for each ITEM, $jobs at a time, in the folder WORK,
# with the item's index as $1 and the item as $2; the script sees only
# exported variables.
#   in_parallel WORK SCRIPT ITEM...
in_parallel() {
  local work=$1 script=$2 index=0 item
  shift 2
  for item in "$@"; do
    printf '%s\0%s\0' "$index" "$item"
    index=$((index + 1))
  done | (cd "$work" && xargs -0 -n 2 -P "$jobs" bash -c "$script" _)
}

# Reads the command line of the check NAME (kept in check_name): the flags it
# takes (of --graph and --self-test) into flags[], --src DIR (default src/)
# into tree_dir, and a build directory into build_dir.
#   read_arguments NAME "FLAG..." ARGUMENT...
read_arguments() {
  local allowed=$2
  check_name=$1
  shift 2
  declare -gA flags=()
  tree_dir=$root/src
  build_dir=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --src) tree_dir=$(cd "$2" && pwd -P) && shift ;;
      -*)
        if [[ " $allowed " != *" $1 "* ]]; then
          echo "$check_name: unknown argument $1" >&2
          exit 2
        fi
        flags[$1]=1
        ;;
      *) build_dir=$1 ;;
    esac
    shift
  done
}

# Prints the folder of the generated headers for the sources in SRC:
# BUILD_DIR/src/generated where a build is named, otherwise DEST, where it
# writes each template SRC/**/*.h.in as a header with every @VARIABLE@ 0.
#   generated_headers SRC DEST [BUILD_DIR]
generated_headers() {
  local src=$1 dest=$2 build=${3:-} template
  if [ -n "$build" ]; then
    if [ ! -d "$build/src/generated" ]; then
      echo "$check_name: $build holds no src/generated (configure that build first)" >&2
      return 1
    fi
    (cd "$build/src/generated" && pwd -P)
    return
  fi
  while IFS= read -r template; do
    mkdir -p "$dest/$(dirname "$template")"
    sed 's/@[A-Za-z_]*@/0/g' "$src/$template" >"$dest/${template%.in}"
  done < <(cd "$src" && find . -name '*.h.in' | sed 's|^\./||')
  echo "$dest"
}
