#!/usr/bin/env bash
# sixpic's benches: picture quality against ImageMagick's -remap and the dot-pair method, the
# hi-res flaws the error hides (stripes, notches, the last dot), then speed against djpeg, then
# reading a colour profile against ImageMagick's -profile.
# Usage: bench/sixpic/run.sh BIN_DIR
set -euo pipefail
here=$(dirname "$0")
bin=${1:-build/release/bin}
/usr/bin/python3 "$here/quality.py" "$bin/sixpic"
echo
/usr/bin/python3 "$here/hgr_looks.py" "$bin/sixpic"
echo
/usr/bin/python3 "$here/speed.py" "$bin/sixpic"
echo
/usr/bin/python3 "$here/colour.py" "$bin/sixpic"
