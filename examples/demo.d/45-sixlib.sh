# A library made with sixlib from two modules, PUTS.a and CROUT.a, and the program GREET.a
# linked against it: sixlink takes from io.lib only the members GREET needs (puts, and crout,
# which puts needs; sixlib put puts before crout so that one walk of the dictionary finds both).
set -euo pipefail
cp "$EXAMPLES/PUTS.a" "$EXAMPLES/CROUT.a" "$EXAMPLES/GREET.a" .
for source in PUTS.a CROUT.a GREET.a; do
  echo "\$ sixasm $source"
  sixasm "$source"
done
echo "\$ sixlib io.lib CROUT.r PUTS.r"
sixlib io.lib CROUT.r PUTS.r
echo "\$ sixlib -t io.lib"
sixlib -t io.lib
echo "\$ sixlink -t GREET.r -lio"
sixlink -t GREET.r -lio
echo "The symbol table GREET.sym:"
cat GREET.sym
# A member taken out again is its module as it went in, its name field (bytes 2-9) apart.
mkdir -p parts
cp io.lib parts/io.lib
echo "\$ sixlib -x parts/io.lib PUTS"
sixlib -x parts/io.lib PUTS
if cmp -s <(head -c 2 PUTS.r; tail -c +11 PUTS.r) <(head -c 2 parts/PUTS.r; tail -c +11 parts/PUTS.r); then
  echo "parts/PUTS.r is PUTS.r with its name field set to PUTS."
else
  echo "parts/PUTS.r differs from PUTS.r beyond its name field." >&2
  exit 1
fi
echo "\$ sixlib -r parts/io.lib GREET.r; sixlib -d parts/io.lib CROUT; sixlib -t parts/io.lib"
sixlib -r parts/io.lib GREET.r
sixlib -d parts/io.lib CROUT
sixlib -t parts/io.lib
echo "Files written:"
ls -l PUTS.r CROUT.r GREET.r io.lib GREET GREET.sym parts/io.lib parts/PUTS.r
