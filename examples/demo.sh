#!/usr/bin/env bash
# The sixkit demo: runs every step of examples/demo.d in order in the current directory, with the
# built programs first on PATH. Usage: examples/demo.sh BIN_DIR
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: examples/demo.sh BIN_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
export PATH="$bin:$PATH"
export EXAMPLES
EXAMPLES=$(cd "$(dirname "$0")" && pwd)
# The demo feeds keys from scripts, so it never needs a window.
export SIXKIT_VIDEO=${SIXKIT_VIDEO:-headless}
echo "sixkit demo in $(pwd)"
for step in "$EXAMPLES"/demo.d/*.sh; do
  [ -e "$step" ] || continue
  echo
  echo "== $(basename "$step" .sh)"
  bash "$step"
done
echo
echo "Demo finished; its files are in $(pwd)"
