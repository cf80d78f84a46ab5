#!/usr/bin/env bash
# Times the picture programs on the picture each is made for, against the process floor
# (/bin/true) in the same run: bench/pictures/run.sh [BIN_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../../build/release/bin}
exec python3 "$here/bench.py" "$bin" --rounds "${2:-15}"
