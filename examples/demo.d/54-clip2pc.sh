# An 88 x 52 Minipic (one bit a pixel, set bits black) to a 16-colour BMP.
set -euo pipefail
# A picture framed in black with a black diagonal cross, written as 52 rows of 11 bytes and
# padded to the 576 bytes of a Minipic file.
python3 - <<'PY'
rows = []
for y in range(52):
    bits = 0
    for x in range(88):
        on = x < 2 or x > 85 or y < 2 or y > 49 or abs(x - y * 87 // 51) < 2 or abs(x - (51 - y) * 87 // 51) < 2
        bits = bits << 1 | on
    rows.append(bits.to_bytes(11, "big"))
open("CROSS.MIN", "wb").write(b"".join(rows) + bytes(4))
PY
echo "\$ clip2pc CROSS.MIN"
clip2pc CROSS.MIN
echo "Files written:"
ls -l CROSS.MIN CROSS.BMP
