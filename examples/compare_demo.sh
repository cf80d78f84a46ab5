#!/usr/bin/env bash
# Runs the demo afresh and compares every file an earlier run left with the new run's, byte for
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
# Every file of the earlier run must be there and the same; files of demo steps added since are
# only counted.
differ=0
while IFS= read -r -d '' file; do
  name=${file#"$baseline"/}
  if ! cmp -s "$file" "$work/$name"; then
    echo "differs or is missing: $name" >&2
    differ=1
  fi
done < <(find "$baseline" -type f -print0)
added=$(cd "$work" && find . -type f | while read -r f; do [ -e "$baseline/$f" ] || echo "$f"; done | wc -l)
if [ "$differ" -eq 0 ]; then
  echo "demo outputs: $(find "$baseline" -type f | wc -l) files, all byte-identical ($added new files of later steps)"
else
  echo "demo outputs differ from $baseline" >&2
  exit 1
fi
