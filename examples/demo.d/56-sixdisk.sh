# The linked HELLO program on a DOS 3.3 disk image for an emulator: a new data disk, HELLO put
# on it as a B file (its own 4-byte header gives the load address and length), the catalog
# listed, and HELLO read back off the disk to show it comes back unchanged. With the titled
# HELLOT.PRG of the packaging step, a bare image put with its load address, and GREET, linked
# against the library the sixlib step made and packaged with its title.
set -euo pipefail
if [ ! -f HELLO ]; then
  echo "HELLO was not linked by the earlier steps, so there is nothing to put on a disk; skipped."
  exit 0
fi
rm -f HELLO.dsk
echo "\$ sixdisk new HELLO.dsk"
sixdisk new HELLO.dsk
echo "\$ sixdisk put HELLO.dsk HELLO"
sixdisk put HELLO.dsk HELLO
if [ -f HELLOT.PRG ]; then
  echo "\$ sixdisk put HELLO.dsk HELLOT.PRG TITLED -a 0x800"
  sixdisk put HELLO.dsk HELLOT.PRG TITLED -a 0x800
fi
# The whole path for the program linked against the library: GREET.r with io.lib, its data
# moved to 0x4000 so the image spans hi-res page 1, packaged with the title picture, then put
# on the disk.
if [ -f GREET.r ] && [ -f io.lib ] && [ -f SPLASH.BIN ]; then
  echo "\$ sixlink -d 4000 -o GREETT GREET.r -lio"
  sixlink -d 4000 -o GREETT GREET.r -lio
  echo "\$ mkdos33p GREETT SPLASH.BIN"
  mkdos33p GREETT SPLASH.BIN
  echo "\$ sixdisk put HELLO.dsk GREETT.PRG GREET -a 0x800"
  sixdisk put HELLO.dsk GREETT.PRG GREET -a 0x800
fi
echo "\$ sixdisk catalog HELLO.dsk"
sixdisk catalog HELLO.dsk
echo "\$ sixdisk get HELLO.dsk HELLO HELLO.GOT"
sixdisk get HELLO.dsk HELLO HELLO.GOT
if cmp -s HELLO HELLO.GOT; then
  echo "HELLO.GOT is HELLO byte for byte: BRUN HELLO loads it at 0x800 and runs it."
else
  echo "HELLO.GOT differs from HELLO." >&2
  exit 1
fi
echo "Files written:"
ls -l HELLO.dsk HELLO.GOT
