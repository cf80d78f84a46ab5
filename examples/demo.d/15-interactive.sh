# A CGA PCX clipped on the VGA preview, the keys typed by a script: every byte of standard input
# is one key press, an extended key is 0 and its scan code (0x4D Right, 0x50 Down, 0x4F End).
set -euo pipefail
cp "$EXAMPLES/CASTLE.PCX" .
right=$(printf '\\0\\115%.0s' $(seq 27))   # Right 27 times: x 108
down=$(printf '\\0\\120%.0s' $(seq 20))    # Down 20 times: y 80
echo "\$ printf ' <Right x27><Down x20>S' | SIXKIT_SCREENSHOT=SCREENLO.BMP pc2lgr CASTLE.PCX CLIPLO"
printf " $right$down"S | SIXKIT_SCREENSHOT=SCREENLO.BMP pc2lgr CASTLE.PCX CLIPLO
right=$(printf '\\0\\115%.0s' $(seq 20))   # Right 20 times: x 100
down=$(printf '\\0\\120%.0s' $(seq 16))    # Down 16 times: y 68
echo "\$ printf ' 22X<Right x20><Down x16>S' | SIXKIT_SCREENSHOT=SCREENDH.BMP pc2dhgr CASTLE.PCX CLIPDH"
echo "  (space closes the help box, 2 twice turns the castle green, X halves the box, S saves)"
printf " 22X$right$down"S | SIXKIT_SCREENSHOT=SCREENDH.BMP pc2dhgr CASTLE.PCX CLIPDH
echo "\$ dhgr2pc CLIPDH.2FC"
dhgr2pc CLIPDH.2FC
echo "Files written:"
ls -l SCREENLO.BMP SCREENDH.BMP CLIPLO.DLO CLIPLO.DL1 CLIPLO.DL2 CLIPDH.2FC CLIPDH.AUX CLIPDH.BIN CLIPDH.BMP
