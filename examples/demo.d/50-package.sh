# The linked HELLO program to DOS 3.3 binary files: mkdos33 strips the linker's 4-byte header;
# mkdos33p also lays the hi-res title picture SPLASH.BIN over image offset 0x1800 (address 0x2000)
# as far as the image reaches. HELLO is short, so its picture has nowhere to go; linked again with
# its data at 0x4000, the image spans hi-res page 1 and the title lands whole.
set -euo pipefail
cp "$EXAMPLES/SPLASH.BIN" .
written=(SPLASH.BIN)
if [ -f HELLO ]; then
  echo "\$ mkdos33 HELLO"
  mkdos33 HELLO
  echo "HELLO is $(wc -c < HELLO) bytes, HELLO.PRG $(wc -c < HELLO.PRG): the header is gone."
  echo "\$ mkdos33p HELLO SPLASH.BIN"
  mkdos33p HELLO SPLASH.BIN
  size=$(wc -c < HELLO.PRG)
  if [ "$size" -le $((0x1800)) ]; then
    echo "HELLO.PRG is still $size bytes: the image ends before 0x2000, so the picture is left out."
  elif [ "$size" -lt $((0x3800)) ]; then
    echo "The image ends inside hi-res page 1: it holds the first $((size - 0x1800)) bytes of the picture."
  else
    echo "The picture fills addresses 0x2000-0x3FFF of HELLO.PRG."
  fi
  echo "First bytes of HELLO.PRG (the jump to the entry, then the code):"
  od -A x -t x1 -N 16 HELLO.PRG
  written+=(HELLO.PRG)
else
  echo "HELLO was not linked by the earlier steps; packaging it is skipped."
fi
if [ -f HELLO.r ]; then
  echo "\$ sixlink -d 4000 -o HELLOT HELLO.r"
  sixlink -d 4000 -o HELLOT HELLO.r
  echo "\$ mkdos33p HELLOT SPLASH.BIN"
  mkdos33p HELLOT SPLASH.BIN
  if cmp -s <(tail -c +$((0x1800 + 1)) HELLOT.PRG | head -c 8192) SPLASH.BIN; then
    echo "HELLOT.PRG holds SPLASH.BIN at addresses 0x2000-0x3FFF."
  else
    echo "HELLOT.PRG does not hold the picture at 0x2000-0x3FFF." >&2
    exit 1
  fi
  written+=(HELLOT HELLOT.PRG)
else
  echo "HELLO.r was not assembled by the earlier steps; the titled program is skipped."
fi
echo "Files written:"
ls -l "${written[@]}"
