# An emulator screen capture and a six-line text file to double lo-res files and BMPs, and one
# BMP read back by pc2lgr.
set -euo pipefail
# A 560 x 384 8-bit capture as the emulator saves one: the 16 lo-res colours in palette entries
# 0-15 and the later version's hi-res colours in 16-21, then blocks of 7 x 8 pixels in diagonal
# bands of colour, bottom row first.
python3 - <<'PY'
import struct
lores = ["000000", "9D0966", "2A2AE5", "C734FF", "00761A", "808080", "0DA1FF", "AAAAFF",
         "555500", "F25E00", "C0C0C0", "FF89E5", "38CB00", "D5D51A", "62F699", "FFFFFE"]
hires = ["000000", "FFFFFE", "0DA1FF", "F25E00", "38CB00", "C734FF"]
palette = [bytes.fromhex(c) for c in lores + hires] + [bytes(3)] * (256 - 22)
rows = []
for y in reversed(range(384)):
    rows.append(bytes((x // 7 + y // 8) // 4 % 16 for x in range(560)))
header = b"BM" + struct.pack("<IHHI", 1078 + 560 * 384, 0, 0, 1078)
header += struct.pack("<IiiHHIIiiII", 40, 560, 384, 1, 8, 0, 0, 0, 0, 0, 0)
colours = b"".join(bytes([c[2], c[1], c[0], 0]) for c in palette)
open("GRAB.BMP", "wb").write(header + colours + b"".join(rows))
PY
printf 'Apple II\r\n\r\nDouble\r\nLo-Res\r\n\r\nsixkit\r\n' > BANNER.TXT
echo "\$ grabdlgr GRAB.BMP"
grabdlgr GRAB.BMP
echo "\$ grabdlgr BANNER.TXT FC17 R5C15 B5"
grabdlgr BANNER.TXT FC17 R5C15 B5
echo "\$ pc2lgr BANNER.BMP BACK"
pc2lgr BANNER.BMP BACK
cmp BANNER.DLO BACK.DLO && echo "BACK.DLO is BANNER.DLO: the BMP reads back to the same picture"
echo "Files written:"
ls -l GRAB.256 GRAB.DLO GRAB.DL1 GRAB.DL2 GRAB.BMP BANNER.DLO BANNER.DL1 BANNER.DL2 BANNER.BMP
