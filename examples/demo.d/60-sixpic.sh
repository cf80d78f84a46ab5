# A photograph-like picture to every Apple II mode with sixpic, each with a preview of what the
# screen shows, and a hi-res title read back from its file. The picture and the previews are
# also copied to docs/sixpic/ of the source tree, where the README shows them.
set -euo pipefail
python3 "$EXAMPLES/make_photo.py" PHOTO.PNG
echo "PHOTO.PNG: an evening sky, a sun, hills, a lake and a lighthouse, 320 x 240"
written=(PHOTO.PNG)
for mode in lgr dlgr dhgr dhgr-mono hgr; do
  echo "\$ sixpic PHOTO.PNG -m $mode -o PHOTO-$mode --preview PHOTO-$mode.png"
  sixpic PHOTO.PNG -m "$mode" -o "PHOTO-$mode" --preview "PHOTO-$mode.png"
  written+=("PHOTO-$mode".* )
done
echo "\$ sixpic PHOTO.PNG -m hgr -d atkinson --fill -o SCENE --preview SCENE.png"
sixpic PHOTO.PNG -m hgr -d atkinson --fill -o SCENE --preview SCENE.png
echo "\$ sixpic --view SCENE.BOT --preview VIEWED.png"
sixpic --view SCENE.BOT --preview VIEWED.png
if cmp -s SCENE.png VIEWED.png; then
  echo "VIEWED.png, read back from SCENE.BOT, is the same picture as the preview."
else
  echo "VIEWED.png differs from SCENE.png!" >&2
  exit 1
fi
written+=(SCENE.BIN SCENE.BOT SCENE.png VIEWED.png)
docs="$EXAMPLES/../docs/sixpic"
# The test suite runs the demo too, with SIXKIT_DEMO_KEEP_DOCS=0: a test leaves the tree alone.
if [ "${SIXKIT_DEMO_KEEP_DOCS:-1}" != 0 ] && mkdir -p "$docs" 2>/dev/null && [ -w "$docs" ]; then
  cp PHOTO.PNG "$docs/photo.png"
  for mode in lgr dlgr dhgr dhgr-mono hgr; do cp "PHOTO-$mode.png" "$docs/photo-$mode.png"; done
  echo "Copied the picture and its previews to docs/sixpic/."
fi
echo "Files written:"
ls -l "${written[@]}"
