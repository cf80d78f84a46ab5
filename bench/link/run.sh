#!/usr/bin/env bash
# Link-time benchmark of sixlink against ld65: bench/link/run.sh BIN_DIR [bench_link.py options]
# BIN_DIR holds the built sixasm, sixlib and sixlink (build/release/bin).
set -euo pipefail
for tool in ca65 ld65 ar65; do
  command -v "$tool" >/dev/null || { echo "$tool (cc65) is needed" >&2; exit 1; }
done
exec /usr/bin/python3 "$(dirname "$0")/bench_link.py" "$@"
