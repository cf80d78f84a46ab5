// snd2c FILE: a sound file of tones to BASE.TXT, a C array of octave, note and duration, and
// BASE.BIN, the same triples behind a byte count. BASE is FILE cut at its first '.'.
#include "snd2c/run.h"

int main(int argc, char** argv) {
  if (platform::answerInfoOption(argc, argv, snd2c::SND2C_INFO)) return 0;
  return snd2c::runSnd2c(argc, argv);
}
