# The linked HELLO program to a DOS 3.3 binary file: mkdos33 strips the linker's header, and
# mkdos33p lays the hi-res title picture SPLASH.BIN over image offset 0x1800 (address 0x2000).
set -euo pipefail
cp "$EXAMPLES/SPLASH.BIN" .
if [ ! -f HELLO ]; then
  echo "HELLO was not linked by the earlier steps, so there is nothing to package; skipped."
  exit 0
fi
echo "\$ mkdos33 HELLO"
mkdos33 HELLO
echo "HELLO is $(wc -c < HELLO) bytes, HELLO.PRG $(wc -c < HELLO.PRG): the 4-byte header is gone."
echo "\$ mkdos33p HELLO SPLASH.BIN"
mkdos33p HELLO SPLASH.BIN
size=$(( $(wc -c < HELLO) - 4 ))
if [ "$size" -le $((0x1800)) ]; then
  echo "The image ($size bytes) ends before address 0x2000, so the picture does not reach it."
elif [ "$size" -lt $((0x3800)) ]; then
  echo "The image ($size bytes) ends inside hi-res page 1: it holds the first $((size - 0x1800)) bytes of the picture."
else
  echo "The picture fills image offsets 0x1800-0x37FF (addresses 0x2000-0x3FFF)."
fi
echo "First bytes of HELLO.PRG (the jump to the entry):"
od -A x -t x1 -N 16 HELLO.PRG
echo "Files written:"
ls -l HELLO.PRG SPLASH.BIN
