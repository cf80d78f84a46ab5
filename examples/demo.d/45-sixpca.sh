# The pseudo-code module COUNT.asm assembled plainly and with its branches squeezed (-S), each
# linked by sixlink with the module SHOW.asm it calls.
set -euo pipefail
cp "$EXAMPLES/COUNT.asm" "$EXAMPLES/SHOW.asm" .
echo "\$ sixpca -L COUNT"
sixpca -L COUNT
echo "The listing COUNT.l (bf and brn in their long forms, the call opcode filled in by the linker):"
cat COUNT.l
echo "\$ sixpca -S -L -O COUNTS.r COUNT"
sixpca -S -L -O COUNTS.r COUNT
echo "The listing COUNTS.l (bf and brn in their short forms, two bytes each):"
cat COUNTS.l
echo "\$ sixpca SHOW"
sixpca SHOW
echo "\$ sixlink -o COUNT COUNT.r SHOW.r"
sixlink -o COUNT COUNT.r SHOW.r
echo "\$ sixlink -o COUNTS COUNTS.r SHOW.r"
sixlink -o COUNTS COUNTS.r SHOW.r
echo "The two programs (base 0x800, image size, the jump to the entry, then the code):"
od -A x -t x1 COUNT
od -A x -t x1 COUNTS
echo "Files written:"
ls -l COUNT.r COUNT.l COUNTS.r COUNTS.l SHOW.r COUNT COUNTS
