// Linked programs through mkdos33's packaging: any bytes as the input file, with and without a
// title picture. A packaged output must be the input without its header (the picture laid over
// it), and an input whose header does not give its length must leave no output at all.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "fuzz/fuzz_input.h"
#include "packagers/package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch paths are made once per process.
  static const std::string input = fuzzScratchPath("PROG");
  static const std::string output = fuzzScratchPath("PROG.PRG");
  uint8_t picture[packagers::PICTURE_SIZE];
  for (size_t i = 0; i < packagers::PICTURE_SIZE; ++i) picture[i] = static_cast<uint8_t>(i * 5 + 1);
  writeFuzzInput(input, data, size);
  using Title = std::optional<std::span<const uint8_t, packagers::PICTURE_SIZE>>;
  for (const Title& title : {Title(), Title(picture)}) {
    std::remove(output.c_str());
    packagers::PackageReport report;
    const bool written = packagers::packageProgram(input, output, title, report) ==
                         packagers::PackageStatus::Written;
    FILE* f = std::fopen(output.c_str(), "rb");
    bool sound = size >= 4 && static_cast<size_t>(data[2] | data[3] << 8) + 4 == size;
    if (!written || !sound) {
      if (f || written || sound) std::abort();
      continue;
    }
    if (!f) std::abort();
    std::string bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF) bytes += static_cast<char>(c);
    std::fclose(f);
    if (bytes.size() != size - 4) std::abort();
    for (size_t i = 0; i < bytes.size(); ++i) {
      bool onPicture = title && i >= 0x1800 && i < 0x1800 + packagers::PICTURE_SIZE;
      uint8_t expected = onPicture ? picture[i - 0x1800] : data[i + 4];
      if (static_cast<uint8_t>(bytes[i]) != expected) std::abort();
    }
  }
  return 0;
}
