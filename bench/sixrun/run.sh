#!/usr/bin/env bash
# Builds the CPU benchmark (our cores, -O2 as the release build) and times it against sim65 on
# the same program, and sixrun too when it is built: bench/sixrun/run.sh [BIN_DIR] [bench.py
# options] (BIN_DIR: where sixrun is, build/release/bin by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -DNDEBUG -I"$root" "$root/bench/sixrun/cpubench.cpp" \
  "$root"/machine/*.cpp "$root"/isa/*.cpp -o "$work/cpubench"
bin=$root/build/release/bin
if [ $# -ge 1 ] && [ -d "$1" ]; then bin=$1; shift; fi
sixrun=()
[ -x "$bin/sixrun" ] && sixrun=(--sixrun "$bin/sixrun")
python3 "$root/bench/sixrun/bench.py" "$work/cpubench" "${sixrun[@]}" "$@"
