#!/usr/bin/env bash
# Builds the CPU benchmark (our cores, -O2 as the release build) and times it against sim65 on
# the same program: bench/sixrun/run.sh [bench.py options]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -DNDEBUG -I"$root" "$root/bench/sixrun/cpubench.cpp" \
  "$root"/machine/*.cpp -o "$work/cpubench"
exec python3 "$root/bench/sixrun/bench.py" "$work/cpubench" "$@"
