# The programs run on sixrun's built-in Apple IIe: HELLO prints its greeting (kept as the text
# transcript HELLO.TXT; HELLO.SCR has the transcript and then the text screen as it stands at
# the end), and TITLE,
# packaged by mkdos33p with the title picture at 0x2000, shows that picture until a key is
# pressed: the screen while it waits is TITLE-1.png, the text screen after the key TITLE.png.
set -euo pipefail
if [ ! -f HELLO ]; then
  echo "HELLO was not linked by the earlier steps, so there is nothing to run; skipped."
  exit 0
fi
echo "\$ sixrun HELLO > HELLO.TXT"
sixrun HELLO > HELLO.TXT
echo "HELLO.TXT:"
cat HELLO.TXT
if ! grep -q "HELLO FROM SIXKIT!" HELLO.TXT; then
  echo "HELLO did not print its greeting." >&2
  exit 1
fi
echo "\$ sixrun HELLO --text"
sixrun HELLO --text > HELLO.SCR
head -n 2 HELLO.SCR
written=(HELLO.TXT HELLO.SCR)
cp "$EXAMPLES/TITLE.a" .
[ -f SPLASH.BIN ] || cp "$EXAMPLES/SPLASH.BIN" .
echo "\$ sixasm TITLE.a && sixlink -d 4000 -t TITLE.r && mkdos33p TITLE SPLASH.BIN"
sixasm TITLE.a > /dev/null
sixlink -d 4000 -t TITLE.r > /dev/null
mkdos33p TITLE SPLASH.BIN
echo "\$ sixrun TITLE.PRG -a 0x800 --sym TITLE.sym --keys '\\s ' --screen TITLE.png"
sixrun TITLE.PRG -a 0x800 --sym TITLE.sym --keys '\s ' --screen TITLE.png
echo "TITLE-1.png is the title picture as the program shows it; after the key it went back to"
echo "the text screen (TITLE.png) and returned."
echo "\$ sixrun TITLE.PRG -a 0x800 --sym TITLE.sym   # no key to press"
status=0
sixrun TITLE.PRG -a 0x800 --sym TITLE.sym || status=$?
echo "exit status $status"
written+=(TITLE.a TITLE.r TITLE TITLE.sym TITLE.PRG TITLE.png TITLE-1.png)
echo "Files written:"
ls -l "${written[@]}"
