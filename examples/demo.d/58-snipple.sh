# snipple cuts a fragment out of a BSAVE'd CGA screen, driven by a key script; sniprast turns
# the fragment into a raster, and mkdos33p lays it over the program linked with its data at
# 0x4000.
set -euo pipefail
# A CGA screen: a white frame, a cyan sky over magenta hills, and a white sun.
python3 - <<'PY'
import math
memory = bytearray(16384)
for y in range(200):
    row = (y % 2) * 8192 + (y // 2) * 80
    for x in range(320):
        hill = 150 + 25 * math.sin(x / 30.0)
        if x < 3 or x > 276 or y < 3 or y > 188:
            c = 3
        elif (x - 220) ** 2 + (y - 50) ** 2 < 400:
            c = 3
        else:
            c = 2 if y > hill else 1
        memory[row + x // 4] |= c << (6 - 2 * (x % 4))
open("SCENE.BAS", "wb").write(b"\xfd\x00\xb8\x00\x00\x00\x40" + bytes(memory))
PY
# The key script: 1 picks the two-corner clip and SCENE answers the PICTURE prompt; Enter moves
# the arrows to the bottom right corner, ten Lefts (4 pixels each) and two Ups take it from
# (319, 199) to (279, 191); Enter saves, TITLE answers FRAGMENT NAME; a space closes the saved
# message and 7 ends the program. Arrows are a 0 byte and the scan code (\0K Left, \0H Up).
left='\0K' up='\0H'
keys="1SCENE\r\r"
for _ in 1 2 3 4 5 6 7 8 9 10; do keys+=$left; done
keys+="$up$up\rTITLE\r 7"
echo "\$ printf '$(printf '%s' "$keys" | sed 's/\r/\\r/g')' | snipple"
printf "$keys" | snipple
echo "TITLE.PUT: $(od -A n -t u2 -j 7 -N 4 TITLE.PUT | xargs echo) (width in bits, rows), $(wc -c < TITLE.PUT) bytes"
echo "\$ sniprast TITLE.PUT B"
sniprast TITLE.PUT B
echo "TITLE.RAG: $(od -A n -t u1 -N 2 TITLE.RAG | xargs echo) (bytes per row, rows)"
written=(SCENE.BAS TITLE.PUT TITLE.RAG TITLE.RAX TITLE.RAT)
if [ -f HELLOT ]; then
  # SNIPPED is a copy of the linked HELLOT, so the packaging step's HELLOT.PRG stays as it was.
  cp TITLE.RAG TITLE.BRS
  cp HELLOT SNIPPED
  echo "\$ mkdos33p SNIPPED TITLE.BRS"
  mkdos33p SNIPPED TITLE.BRS
  if cmp -s <(tail -c +$((0x1800 + 1)) SNIPPED.PRG | head -c 40) <(tail -c +3 TITLE.RAG | head -c 40); then
    echo "SNIPPED.PRG starts hi-res page 1 with the snippled title."
  else
    echo "SNIPPED.PRG does not hold the title at 0x2000." >&2
    exit 1
  fi
  written+=(TITLE.BRS SNIPPED SNIPPED.PRG)
else
  echo "HELLOT was not linked by the earlier steps; laying the title over it is skipped."
fi
echo "Files written:"
ls -l "${written[@]}"
