#!/usr/bin/env bash
# Assembles the same pseudo-code sources with two sixpca binaries (an earlier build kept aside,
# and the new one) and compares every output byte for byte: the module, the listing (-L), the
# squeezed module (-S), the console text, the error stream and the exit status. For speed work
# in the shared assembler core, which must not change one output byte of either assembler.
# The sources: the kept fuzz inputs and generated modules (bench_pca.py's generator).
# Usage: bench/asm/same_pca_outputs.sh OLD_SIXPCA NEW_SIXPCA
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bench/asm/same_pca_outputs.sh OLD_SIXPCA NEW_SIXPCA" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/sides.sh"
mkdir "$work/src"
i=0
for f in "$root"/fuzz/corpus/pca_source/*; do
  i=$((i + 1))
  cp "$f" "$work/src/fuzz$i.pca"
done
python3 -c "
import sys; sys.path.insert(0, '$here'); import bench_pca
for n, seed in ((1000, 1), (10000, 2), (30000, 3)):
    bench_pca.generate(n, '$work/src/gen%d.pca' % n, seed)"
run_sides "$old" "$new" -L -S
same=0 differ=0
cd "$work/old"
for f in *; do
  if cmp -s "$f" "../new/$f"; then same=$((same + 1)); continue; fi
  echo "differs: $f" >&2
  diff <(od -c "$f" | head -20) <(od -c "../new/$f" | head -20) >&2 || true
  differ=$((differ + 1))
done
count_only_new
echo "sixpca outputs: $same files byte-identical, $differ different"
[ $differ -eq 0 ] || { echo "sixpca outputs differ" >&2; exit 1; }
