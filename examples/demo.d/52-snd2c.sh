# A sound file of tones (frequency word, duration byte) to a C array of octave, note and duration
# triples and the same triples as a counted binary file.
set -euo pipefail
# A rising C major scale from middle C, then a rest (below the scale) and the top C again.
printf '\x06\x01\x10\x26\x01\x10\x4A\x01\x10\x5D\x01\x10\x88\x01\x10\xB8\x01\x10\xEE\x01\x10\x0B\x02\x20\x00\x00\x08\x0B\x02\x40' > TUNE.SND
echo "\$ snd2c TUNE.SND"
snd2c TUNE.SND
echo "TUNE.TXT:"
tr -d '\r' < TUNE.TXT
echo "TUNE.BIN:"
od -A x -t x1 TUNE.BIN
echo "Files written:"
ls -l TUNE.TXT TUNE.BIN
