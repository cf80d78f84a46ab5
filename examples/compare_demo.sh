#!/usr/bin/env bash
# Runs the demo afresh and compares every file it leaves with those of an earlier run, byte for
# byte: a restructuring must not change one output byte.
# Usage: examples/compare_demo.sh BIN_DIR BASELINE_DIR   (exit 0 when every file is the same)
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: examples/compare_demo.sh BIN_DIR BASELINE_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
baseline=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && bash "$here/demo.sh" "$bin" > demo.log 2>&1) || {
  echo "the demo failed:" >&2
  cat "$work/demo.log" >&2
  exit 1
}
rm "$work/demo.log"
if diff -r "$baseline" "$work"; then
  echo "demo outputs: $(find "$baseline" -type f | wc -l) files, all byte-identical"
else
  echo "demo outputs differ from $baseline" >&2
  exit 1
fi
