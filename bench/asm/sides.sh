# Shared by same_outputs.sh and same_pca_outputs.sh (sourced, not run): the sources in
# $work/src are assembled by both binaries, each in a copy of its own ($work/old, $work/new),
# once with no option and once with each option named, and every run leaves beside its source
# the console text with the exit status (SRC.OPT.out), the error stream (SRC.OPT.err) and each
# file it wrote (SRC.OPT.EXT), so that the two sides can be compared name by name.
# Usage: run_sides OLD_BINARY NEW_BINARY OPTION...
run_sides() {
  local old=$1 new=$2
  shift 2
  local side bin f base opt status o
  for side in old new; do
    cp -r "$work/src" "$work/$side"
    bin=$old
    [ $side = new ] && bin=$new
    (
      cd "$work/$side"
      for f in $(ls ../src); do
        base=${f%.*}
        for opt in none "$@"; do
          args=()
          [ "$opt" != none ] && args=("$opt")
          status=0
          "$bin" "${args[@]}" "$f" > "$f.$opt.out" 2> "$f.$opt.err" || status=$?
          echo "exit $status" >> "$f.$opt.out"
          for o in "$base".*; do
            case $o in "$f"|"$f".*) continue ;; esac
            [ -e "../src/$o" ] && continue  # another source of the same stem
            mv "$o" "$f.$opt.${o#"$base".}"
          done
        done
      done
    )
  done
}

# Counts the files of $work/new that $work/old lacks into `differ`; run in $work/old.
count_only_new() {
  local f
  for f in ../new/*; do
    [ -e "$(basename "$f")" ] || { echo "only in new: $f" >&2; differ=$((differ + 1)); }
  done
}
