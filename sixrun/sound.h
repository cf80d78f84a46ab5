// The speaker as a WAV file: each access to $C030 flips the cone, and the flips, timed by the
// cycle count at the IIe's 1.0205 MHz, become 16-bit mono samples at 44.1 kHz, each the mean of
// the level over its 1/44100 s (so a click between two samples is not lost).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace sixrun {

constexpr double CPU_HZ = 1020500.0;
constexpr int SAMPLE_RATE = 44100;

// The samples of a run of `totalCycles` with the speaker flipping at `clicks` (cycle counts in
// ascending order). The cone starts low.
std::vector<int16_t> speakerSamples(const std::vector<uint64_t>& clicks, uint64_t totalCycles);

// A 44-byte RIFF header (PCM, mono, 16 bits, 44.1 kHz), then the samples little-endian.
// False when a write failed.
[[nodiscard]] bool writeWav(FILE* f, const std::vector<int16_t>& samples);

}  // namespace sixrun
