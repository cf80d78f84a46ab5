#!/usr/bin/env bash
# Builds snd2c (Release, in build/bench unless SIXKIT_BENCH_BUILD names another directory) and
# times it against /bin/true: bench/snd2c/run.sh [bench.py options]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${SIXKIT_BENCH_BUILD:-$root/build/bench}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSIXKIT_TESTS=OFF >/dev/null
fi
ninja -C "$build" snd2c >/dev/null
exec python3 "$root/bench/snd2c/bench.py" "$build/bin/snd2c" "$@"
