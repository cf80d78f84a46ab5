#!/usr/bin/env bash
# Assembles the same sources with two sixasm binaries (an earlier build kept aside, and the new
# one) and compares every output byte for byte: the module, the listing (-L), the -C run, the
# console text and the exit status (see below for the error stream). For speed work, which must not change one output byte.
# The sources: the examples, the kept fuzz inputs, a generated program (gen.py) and modules of
# the build benchmark (build.py). Usage: bench/asm/same_outputs.sh OLD_SIXASM NEW_SIXASM
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: bench/asm/same_outputs.sh OLD_SIXASM NEW_SIXASM" >&2; exit 2; }
old=$(realpath "$1")
new=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$here/sides.sh"
mkdir "$work/src"
cp "$root"/examples/*.a "$work/src/"
i=0
for f in "$root"/fuzz/corpus/asm_source/*; do
  i=$((i + 1))
  cp "$f" "$work/src/fuzz$i.a"
done
mkdir "$work/gen"
python3 "$here/gen.py" 60000 "$work/gen" 20000
cp "$work"/gen/part*.a "$work/src/"
mkdir "$work/build"
python3 -c "import sys; sys.path.insert(0, '$here'); import build; build.write_program(100000, '$work/build')"
cp "$work"/build/common.a "$work"/build/mod0.a "$work"/build/mod5.a "$work/src/"
run_sides "$old" "$new" -L -C
# Modules, listings, exit statuses and the console text of every run that succeeded must be
# byte-identical. The error stream (warnings, which never change a module) and the messages and
# listings of runs that failed either way are compared and counted, not required to match: a
# fault turned into an error (an equate of a relocatable value) adds a message to a run that
# failed already.
same=0 differ=0 messages=0
cd "$work/old"
for f in *; do
  if cmp -s "$f" "../new/$f"; then same=$((same + 1)); continue; fi
  case $f in
    *.err) messages=$((messages + 1)); continue ;;
    *.out|*.lst)
      # The console text, or the listing, of a run that failed on both sides.
      out=$f
      case $f in *.lst) out="${f%.*.lst}.out" ;; esac
      if [ "$(tail -n 1 "$out")" != "exit 0" ] && [ "$(tail -n 1 "../new/$out")" = "$(tail -n 1 "$out")" ]; then
        messages=$((messages + 1))
        continue
      fi ;;
  esac
  echo "differs: $f" >&2
  diff "$f" "../new/$f" | head -20 >&2 || true
  differ=$((differ + 1))
done
count_only_new
echo "sixasm outputs: $same files byte-identical, $differ different, $messages with other messages (error stream, or a run that failed either way)"
[ $differ -eq 0 ] || { echo "sixasm outputs differ" >&2; exit 1; }
