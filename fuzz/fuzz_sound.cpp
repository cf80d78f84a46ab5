// Sound files through the reader and both writers of snd2c.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "snd2c/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer; the empty file is a test case
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!f) return 0;
  snd2c::SoundData sound;
  const snd2c::SoundStatus result = snd2c::readSound(f, sound);
  std::fclose(f);
  if (result != snd2c::SoundStatus::Read) return 0;
  std::string text = snd2c::formatSoundText("FUZZ.SND", "FUZZ", sound);
  std::vector<uint8_t> binary = snd2c::encodeSoundBinary(sound);
  // The count field must describe the bytes behind it, and every triple must be in range.
  if (binary.size() != 2 + sound.triples.size() * 3 + 3) std::abort();
  if (static_cast<size_t>(binary[0] | (binary[1] << 8)) != binary.size() - 2) std::abort();
  for (const snd2c::SoundTriple& t : sound.triples)
    if (t.octave > 7 || t.note > 11 || t.duration == 0) std::abort();
  if (text.size() < 100) std::abort();
  return 0;
}
