// Minipic pictures (88 x 52, one bit a pixel) and their export as 16-colour BMPs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace clip2pc {

constexpr int MINIPIC_WIDTH = 88;
constexpr int MINIPIC_HEIGHT = 52;
constexpr size_t MINIPIC_ROW_BYTES = MINIPIC_WIDTH / 8;                   // 11
constexpr size_t MINIPIC_DATA_SIZE = MINIPIC_ROW_BYTES * MINIPIC_HEIGHT;  // 572
constexpr size_t MINIPIC_READ_LIMIT = 606;  // one byte past the longest Minipic file
constexpr size_t MINIPIC_BMP_SIZE = 2406;

struct Minipic {
  uint8_t bytes[MINIPIC_READ_LIMIT];
  size_t start;  // offset of the picture data in bytes
};

// What became of a Minipic read.
enum class MinipicRead {
  loaded,
  cannotOpen,  // the file cannot be opened
  notMinipic,  // its length is neither 576 nor 605
};

// Takes a Minipic from the bytes of a file (up to MINIPIC_READ_LIMIT): 576 bytes hold the picture
// at 0, 605 bytes at 33; any other length is no Minipic.
[[nodiscard]] MinipicRead loadMinipic(std::span<const uint8_t> data, Minipic& picture);

// Reads a Minipic file (at most 606 bytes): loaded, or why not.
[[nodiscard]] MinipicRead readMinipic(const std::string& fileName, Minipic& picture);

// The 2406 bytes of the BMP for a picture.
void encodeMinipicBmp(const Minipic& picture, std::span<uint8_t, MINIPIC_BMP_SIZE> bmp);

// Writes base + ".BMP". 0, or -1 if the file cannot be created or written.
int writeMinipicBmp(const std::string& baseName, const Minipic& picture);

}  // namespace clip2pc
