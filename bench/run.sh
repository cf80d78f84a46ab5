#!/usr/bin/env bash
# Runs every benchmark of bench/ (asm, link, pictures, snd2c, sixpic) on the programs of BIN_DIR
# and prints one table of work, ratio and goal: bench/run.sh BIN_DIR [LOG_DIR]
# Build the programs first (cmake --preset release && cmake --build --preset release); each
# benchmark's whole output is kept in LOG_DIR (a new temporary directory by default).
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: bench/run.sh BIN_DIR [LOG_DIR]" >&2; exit 2; }
exec python3 "$(dirname "$0")/table.py" "$@"
