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
echo "Files written:"
ls -l PUTS.r CROUT.r GREET.r io.lib GREET GREET.sym
