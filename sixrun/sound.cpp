/*
 * Turns the cycle counts of speaker flips into samples and writes them as a WAV file. One pass
 * walks samples and clicks together, carrying the cone's position from one sample into the next,
 * so the clicks must be in ascending order.
 */
#include "sixrun/sound.h"

#include <algorithm>
#include <cmath>

#include "platform/bytes.h"

namespace sixrun {

namespace {

constexpr double LEVEL = 8192.0;

}  // namespace

std::vector<int16_t> speakerSamples(const std::vector<uint64_t>& clicks, uint64_t totalCycles) {
  // About 23.14 cycles a sample.
  const double cyclesPerSample = CPU_HZ / SAMPLE_RATE;
  const size_t count =
      static_cast<size_t>(std::ceil(static_cast<double>(totalCycles) / cyclesPerSample));
  std::vector<int16_t> samples(count);
  size_t next = 0;
  bool high = false;
  for (size_t n = 0; n < count; ++n) {
    const double from = n * cyclesPerSample, to = from + cyclesPerSample;
    // The time the cone spends high within [from, to).
    double highTime = 0, at = from;
    while (next < clicks.size() && static_cast<double>(clicks[next]) < to) {
      // Clamped so that a click before this sample's start cannot add time from outside it.
      const double c = std::max(static_cast<double>(clicks[next]), from);
      if (high) highTime += c - at;
      at = c;
      high = !high;
      ++next;
    }
    if (high) highTime += to - at;
    // Maps a share of 0 to 1 onto -8192 to 8192. A single click at cycle 10 leaves the cone high
    // for 13.14 of the first 23.14 cycles, which gives 1112.
    const double mean = (2.0 * highTime / cyclesPerSample - 1.0) * LEVEL;
    samples[n] = static_cast<int16_t>(std::lround(mean));
  }
  return samples;
}

bool writeWav(FILE* f, const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(2 * samples.size());
  uint8_t header[44] = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                        'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
  // The RIFF size leaves out its own field and the four bytes before it: 44 - 8 = 36, plus the
  // data.
  platform::writeDword(header + 4, 36 + dataBytes);
  platform::writeDword(header + 24, SAMPLE_RATE);
  platform::writeDword(header + 28, 2 * SAMPLE_RATE);
  platform::writeWord(header + 32, 2);   // bytes a frame
  platform::writeWord(header + 34, 16);  // bits a sample
  header[36] = 'd', header[37] = 'a', header[38] = 't', header[39] = 'a';
  platform::writeDword(header + 40, dataBytes);
  if (std::fwrite(header, 1, sizeof header, f) != sizeof header) return false;
  std::vector<uint8_t> bytes(dataBytes);
  for (size_t i = 0; i < samples.size(); ++i)
    platform::writeWord(&bytes[2 * i], static_cast<uint16_t>(samples[i]));
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

}  // namespace sixrun
