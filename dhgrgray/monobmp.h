// Monochrome BMPs of a double hi-res picture: 560 dots wide, 384 rows (every screen row twice)
// or 192 rows, and back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "apple/dhgr.h"

namespace dhgrgray {

constexpr size_t MONO_BMP_HEADER_SIZE = 62;    // both headers and the two palette entries
constexpr size_t MONO_BMP_COMPARED_SIZE = 46;  // header bytes that must match to be read back
constexpr size_t MONO_BMP_ROW_SIZE = 72;       // 70 bytes of dots, 2 of padding

// The 62 header bytes of the 560 x 384 (tall) or 560 x 192 BMP.
void makeMonoBmpHeader(bool tall, std::span<uint8_t, MONO_BMP_HEADER_SIZE> bytes);

// Writes outputBase.BMP, 560 x 384 when tall, else 560 x 192. 0, or -1 when it cannot be
// created.
int writeMonoBmp(const apple::DhgrImage& image, const std::string& outputBase, bool tall);

// What became of reading a monochrome BMP.
enum class MonoBmpRead {
  read,
  cannotOpen,
  notMono,  // its first 46 bytes match neither header
};

// Reads a monochrome BMP of either size from the start of `f` into the image; not mono when its
// first 46 bytes match neither header (the palette is not compared). Rows missing from a
// truncated file read as dots off.
[[nodiscard]] MonoBmpRead readMonoBmp(FILE* f, apple::DhgrImage& image);

// readMonoBmp of base.BMP, or cannot open.
[[nodiscard]] MonoBmpRead parseMonoBmp(apple::DhgrImage& image, const std::string& base);

}  // namespace dhgrgray
