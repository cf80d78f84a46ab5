# A picture fragment to a hi-res raster, laid over a program: a script writes a 280 x 192
# fragment of the four-colour screen (.PUT), sniprast converts it in batch mode, and mkdos33p
# puts the raster on hi-res page 1 of the program linked with its data at 0x4000.
set -euo pipefail
# Bands of the four colours, each 70 pixels wide, with a white frame: 140 bytes a row.
python3 - <<'PY'
import struct
w, h = 280, 192
rows = []
for y in range(h):
    row = bytearray((2 * w + 7) // 8)
    for x in range(w):
        c = 3 if x < 2 or x >= w - 2 or y < 2 or y >= h - 2 else x // 70
        row[x // 4] |= c << (6 - 2 * (x % 4))
    rows.append(bytes(row))
array = struct.pack("<HH", 2 * w, h) + b"".join(rows)
open("BANDS.PUT", "wb").write(b"\xfd\x00\x00\x00\x00" + struct.pack("<H", len(array) + 1) + array + b"\x00")
PY
echo "\$ sniprast BANDS.PUT B"
sniprast BANDS.PUT B
echo "BANDS.RAG: $(od -A n -t u1 -N 2 BANDS.RAG | xargs echo) (bytes per row, rows); BANDS.RAX is $(wc -c < BANDS.RAX) bytes."
echo "The C source begins:"
head -n 11 BANDS.RAT | tr -d '\r'
written=(BANDS.PUT BANDS.RAG BANDS.RAX BANDS.RAT)
if [ -f HELLOT ]; then
  # A name whose extension starts with B (and has no I after it) is read as a 192-row raster.
  # RASTER is a copy of the linked HELLOT, so the packaging step's HELLOT.PRG stays as it was.
  cp BANDS.RAG BANDS.BRS
  cp HELLOT RASTER
  echo "\$ mkdos33p RASTER BANDS.BRS"
  mkdos33p RASTER BANDS.BRS
  # Row 0 of the raster lands at image offset 0x1800, row 1 at 0x1C00.
  if cmp -s <(tail -c +$((0x1800 + 1)) RASTER.PRG | head -c 40) <(tail -c +3 BANDS.RAG | head -c 40) &&
     cmp -s <(tail -c +$((0x1C00 + 1)) RASTER.PRG | head -c 40) <(tail -c +43 BANDS.RAG | head -c 40); then
    echo "RASTER.PRG holds the raster's rows at their hi-res addresses from 0x2000."
  else
    echo "RASTER.PRG does not hold the raster at 0x2000." >&2
    exit 1
  fi
  written+=(BANDS.BRS RASTER RASTER.PRG)
else
  echo "HELLOT was not linked by the earlier steps; laying the raster over it is skipped."
fi
echo "Files written:"
ls -l "${written[@]}"
