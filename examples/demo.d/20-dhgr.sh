# A double hi-res picture to a 280 x 192 colour BMP (dhgr2pc) and a 560 x 384 monochrome BMP
# (dhgrgray), and the monochrome BMP back to double hi-res files.
set -euo pipefail
python3 "$EXAMPLES/make_dhgr_sample.py" SAMPLE.2FC
echo "SAMPLE.2FC: colour bars, a white diamond and a band of dot stripes ($(wc -c < SAMPLE.2FC) bytes)"
echo "\$ dhgr2pc SAMPLE.2FC COLOUR"
dhgr2pc SAMPLE.2FC COLOUR
echo "\$ dhgrgray SAMPLE.2FC"
dhgrgray SAMPLE.2FC
mkdir -p back
cp SAMPLE.BMP back/
echo "\$ dhgrgray back/SAMPLE.BMP"
dhgrgray back/SAMPLE.BMP
if cmp -s SAMPLE.2FC back/SAMPLE.2FC; then
  echo "back/SAMPLE.2FC is the same as SAMPLE.2FC: the monochrome BMP keeps every dot."
else
  echo "back/SAMPLE.2FC differs from SAMPLE.2FC!"
  exit 1
fi
echo "Files written:"
ls -l COLOUR.BMP SAMPLE.BMP back/SAMPLE.2FC back/SAMPLE.AUX back/SAMPLE.BIN
