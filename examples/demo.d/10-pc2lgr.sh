# A 24-bit BMP to Apple II double lo-res files, then the same picture as single lo-res for a
# mixed-mode screen (top 40 rows).
set -euo pipefail
cp "$EXAMPLES/TITLE.BMP" .
echo "\$ pc2lgr TITLE.BMP"
pc2lgr TITLE.BMP
echo "\$ pc2lgr TITLE.BMP TITLES L T"
pc2lgr TITLE.BMP TITLES L T
echo "Files written:"
ls -l TITLE.DLO TITLE.DL1 TITLE.DL2 TITLES.STO TITLES.SL2
