# The demo's programs on a 140 KB ProDOS volume as well: a new volume, HELLO put as a BIN file
# (its load address becomes the auxiliary type), the titled and the library-linked programs as
# bare images, a BASIC menu from its listing, all catalogued, and HELLO read back unchanged.
# SOURCE_DATE_EPOCH dates the files, so the volume comes out the same on every run.
set -euo pipefail
if [ ! -f HELLO ]; then
  echo "HELLO was not linked by the earlier steps, so there is nothing to put on a volume; skipped."
  exit 0
fi
export SOURCE_DATE_EPOCH=1700000000
rm -f HELLO.po
echo "\$ sixdisk new HELLO.po --name DEMO"
sixdisk new HELLO.po --name DEMO
echo "\$ sixdisk put HELLO.po HELLO"
sixdisk put HELLO.po HELLO
if [ -f HELLOT.PRG ]; then
  echo "\$ sixdisk put HELLO.po HELLOT.PRG TITLED -a 0x800"
  sixdisk put HELLO.po HELLOT.PRG TITLED -a 0x800
fi
if [ -f GREETT.PRG ]; then
  echo "\$ sixdisk put HELLO.po GREETT.PRG GREET -a 0x800"
  sixdisk put HELLO.po GREETT.PRG GREET -a 0x800
fi
printf '10 HOME\n20 PRINT "SIXKIT DEMO"\n30 PRINT CHR$(4);"-HELLO"\n' > MENU.BAS
echo "\$ sixdisk put HELLO.po MENU.BAS MENU -t BAS"
sixdisk put HELLO.po MENU.BAS MENU -t BAS
echo "\$ sixdisk catalog HELLO.po"
sixdisk catalog HELLO.po
echo "\$ sixdisk get HELLO.po HELLO HELLO.PGOT"
sixdisk get HELLO.po HELLO HELLO.PGOT
if cmp -s HELLO HELLO.PGOT; then
  echo "HELLO.PGOT is HELLO byte for byte: -HELLO from BASIC.SYSTEM loads it at 0x800 and runs it."
else
  echo "HELLO.PGOT differs from HELLO." >&2
  exit 1
fi
echo "\$ sixdisk get HELLO.po MENU MENU.LST --list"
sixdisk get HELLO.po MENU MENU.LST --list
cat MENU.LST
echo "Files written:"
ls -l HELLO.po HELLO.PGOT MENU.LST
