#!/usr/bin/env bash
# Converts the same pictures with two sixpic binaries (an earlier build kept aside, and the new
# one) and compares every output byte for byte: the screen files, the --preview PNG, the console
# text and the exit status. For speed work, which must not change one output byte.
# The pictures, made with ImageMagick: a photo-like plasma (JPEG), a gradient, hard-edged colour
# blocks, a small one and an odd-sized one. Hi-res runs with every dither and the default, fitted
# and filled; every other mode runs once per picture.
# Usage: bench/sixpic/same_outputs.sh OLD_SIXPIC NEW_SIXPIC
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bench/sixpic/same_outputs.sh OLD_SIXPIC NEW_SIXPIC" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
(
  cd "$work/src"
  convert -seed 3 -size 1920x1080 plasma:fractal -quality 90 photo.jpg
  convert -size 640x480 gradient:'#FF2000-#0030FF' -rotate 90 gradient.png
  convert -size 600x400 xc:white \
    -fill '#E02020' -draw 'rectangle 0,0 199,199' -fill '#20C040' -draw 'rectangle 200,0 399,199' \
    -fill '#2040E0' -draw 'rectangle 400,0 599,199' -fill '#F0A000' -draw 'rectangle 0,200 299,399' \
    -fill '#A020C0' -draw 'circle 450,300 450,380' -fill black -draw 'rectangle 300,200 340,399' \
    blocks.png
  convert -seed 5 -size 23x17 plasma:red-blue small.png
  convert -seed 9 -size 1001x333 plasma:fractal odd.bmp
)
# One line a run: the side's binary runs with these arguments in its own directory.
runs=()
for pic in photo.jpg gradient.png blocks.png small.png odd.bmp; do
  name=${pic%.*}
  for d in default none floyd atkinson bayer; do
    dither=()
    [ $d != default ] && dither=(-d $d)
    runs+=("$name-hgr-$d ../src/$pic -m hgr ${dither[*]} --preview $name-hgr-$d.png")
    [ $d = none ] || runs+=("$name-hgr-$d-fill ../src/$pic -m hgr ${dither[*]} --fill")
  done
  runs+=("$name-hgr-stretch ../src/$pic -m hgr -d atkinson --stretch")
  for m in lgr dlgr dhgr dhgr-mono; do
    runs+=("$name-$m ../src/$pic -m $m --preview $name-$m.png")
  done
done
runs+=("missing-hgr ../src/none.png -m hgr")
one() {  # BIN DIR OUT ARGS...: one conversion, its console text and exit status kept in OUT.txt
  local bin=$1 dir=$2 out=$3
  shift 3
  local status=0
  (cd "$dir" && "$bin" "$@" -o "$out" > "$out.txt" 2>&1) || status=$?
  echo "exit $status" >> "$dir/$out.txt"
}
export -f one
for side in old new; do
  mkdir "$work/$side"
  bin=$old
  [ $side = new ] && bin=$new
  for r in "${runs[@]}"; do echo "$bin $work/$side $r"; done
done | xargs -P 6 -L 1 bash -c 'one "$@"' one
if diff -r "$work/old" "$work/new"; then
  echo "sixpic outputs: ${#runs[@]} runs, $(find "$work/old" -type f | wc -l) files, all byte-identical"
else
  echo "sixpic outputs differ" >&2
  exit 1
fi
