# The object module HELLO.r linked into the program HELLO (a 4-byte header, then the memory
# image from 0x800 with a jump to the entry), with its symbol table HELLO.sym.
set -euo pipefail
if [ ! -f HELLO.r ]; then
  echo "HELLO.r was not assembled by the earlier steps, so there is nothing to link; skipped."
  exit 0
fi
echo "\$ sixlink -t HELLO.r"
sixlink -t HELLO.r
echo "The symbol table HELLO.sym:"
cat HELLO.sym
echo "First bytes of HELLO (base 0x800, image size, then the jump at 0x800):"
od -A x -t x1 -N 16 HELLO
echo "Files written:"
ls -l HELLO HELLO.sym
