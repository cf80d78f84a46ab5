// Sound files to Apple II note data: each tone (frequency, duration) becomes an octave, note and
// duration triple, kept as C source and as a counted binary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace snd2c {

constexpr int NOTE_COUNT = 72;  // six octaves of twelve notes, note 0 the C at about 65 Hz
constexpr int NO_NOTE = -1;
// The octave and note written for a frequency outside the scale.
constexpr uint8_t SILENT_OCTAVE = 7;
constexpr uint8_t SILENT_NOTE = 0;
// The binary file counts its bytes in 16 bits: 3 per triple plus the 3 closing bytes.
constexpr size_t SOUND_TRIPLE_LIMIT = (0xFFFF - 3) / 3;

// The note number (0-71) a frequency in hertz falls on, or NO_NOTE below 64 Hz, above 4096 Hz and
// for words of 0x8000 and above (negative on the machine the files come from).
int noteForFrequency(uint16_t frequency);

struct SoundTriple {
  uint8_t octave;
  uint8_t note;
  uint8_t duration;
};

struct SoundData {
  std::vector<SoundTriple> triples;
  bool cutShort = false;  // the file ended inside a record; that record was dropped
};

enum class SoundStatus {
  Read,
  TooLong,  // more triples than the binary file's count can hold
};

// Reads 3-byte records (frequency word, duration byte) to the end of the file or to a frequency
// of 0xFFFF. Records of duration 0 are left out.
[[nodiscard]] SoundStatus readSound(FILE* f, SoundData& data);

// Takes the pieces of an output as they are made.
using SoundSink = std::function<void(std::span<const char> bytes)>;

// BASE.TXT: the C array, lines ending in CR LF, handed to `put` in pieces (the head, runs of
// whole lines of triples of at most about 16 KiB, the tail), so that a writer needs no buffer of
// the whole text.
void formatSoundText(const std::string& fileName, const std::string& arrayName,
                     const SoundData& data, const SoundSink& put);

// The same text as one string.
std::string formatSoundText(const std::string& fileName, const std::string& arrayName,
                            const SoundData& data);

// BASE.BIN: the byte count N, then the triples and 0xFF 0xFF 0xFF (N bytes).
std::vector<uint8_t> encodeSoundBinary(const SoundData& data);

// The argument cut at the first '.' of its last path component ("" when that is empty).
std::string soundBase(const std::string& argument);

// A C identifier made from the base's last path component: characters other than letters, digits
// and '_' become '_', a leading digit gets a '_' in front and a C keyword a '_' behind.
std::string soundArrayName(const std::string& base);

}  // namespace snd2c
