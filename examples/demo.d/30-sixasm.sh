# The 6502 program HELLO.a assembled into the object module HELLO.r, with a listing.
set -euo pipefail
cp "$EXAMPLES/HELLO.a" .
echo "\$ sixasm -L HELLO"
sixasm -L HELLO
echo "The listing HELLO.lst:"
cat HELLO.lst
echo "Files written:"
ls -l HELLO.r HELLO.lst
