#!/usr/bin/env bash
# Assembles the same sources with two sixasm binaries (an earlier build kept aside, and the new
# one) and compares every output byte for byte: the module, the listing (-L), the -C run, the
# console text and the exit status. For speed work, which must not change one output byte.
# The sources: the examples, the kept fuzz inputs, a generated program (gen.py) and modules of
# the build benchmark (build.py). Usage: bench/asm/same_outputs.sh OLD_SIXASM NEW_SIXASM
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bench/asm/same_outputs.sh OLD_SIXASM NEW_SIXASM" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
cp "$root"/examples/*.a "$work/src/"
i=0
for f in "$root"/fuzz/corpus/asm_source/*; do
  i=$((i + 1))
  cp "$f" "$work/src/fuzz$i.a"
done
mkdir "$work/gen"
python3 "$here/gen.py" 60000 "$work/gen" 20000
cp "$work"/gen/part*.a "$work/src/"
mkdir "$work/build"
python3 -c "import sys; sys.path.insert(0, '$here'); import build; build.write_program(100000, '$work/build')"
cp "$work"/build/common.a "$work"/build/mod0.a "$work"/build/mod5.a "$work/src/"
for side in old new; do
  cp -r "$work/src" "$work/$side"
  bin=$old
  [ $side = new ] && bin=$new
  (
    cd "$work/$side"
    for f in $(ls ../src); do
      base=${f%.*}
      for opt in none -L -C; do
        args=()
        [ $opt != none ] && args=("$opt")
        status=0
        "$bin" "${args[@]}" "$f" > "$f.$opt.out" 2>&1 || status=$?
        echo "exit $status" >> "$f.$opt.out"
        for o in "$base.r" "$base.lst"; do
          if [ -f "$o" ]; then mv "$o" "$f.$opt.$o"; fi
        done
      done
    done
  )
done
if diff -r "$work/old" "$work/new"; then
  echo "sixasm outputs: $(find "$work/old" -type f | wc -l) files, all byte-identical"
else
  echo "sixasm outputs differ" >&2
  exit 1
fi
