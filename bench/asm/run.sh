#!/usr/bin/env bash
# Builds sixasm and sixpca (Release, in build/bench unless SIXKIT_BENCH_BUILD names another
# directory) and runs the assembler benchmarks: bench/asm/run.sh [bench.py options]. The build
# of one process per module file against 64tass (build.py), the two speed rows in alternating
# rounds (speed.py: one file of 1M lines, and 100 files of 10,000 lines with the static floor
# taken off) and the pseudo-code benchmark (bench_pca.py) follow the 6502 one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${SIXKIT_BENCH_BUILD:-$root/build/bench}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSIXKIT_TESTS=OFF >/dev/null
fi
ninja -C "$build" sixasm sixpca >/dev/null
python3 "$root/bench/asm/bench.py" "$build/bin/sixasm" "$@"
echo
python3 "$root/bench/asm/build.py" "$build/bin/sixasm"
echo
python3 "$root/bench/asm/speed.py" "$build/bin/sixasm"
echo
exec python3 "$root/bench/asm/bench_pca.py" "$build/bin/sixpca"
