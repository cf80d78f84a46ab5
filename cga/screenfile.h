// The four-colour screen saved with BASIC's BSAVE (.BAS): a 7-byte header, then the 16384 bytes
// of the mode 5 memory as they stand (even rows, then odd rows from offset 8192).
//
//   0  0xFD   1  segment (16) 0xB800   3  offset (16) 0   5  length (16) 0x4000   7  memory
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace cga {

constexpr size_t BSAVE_HEADER_BYTES = 7;

// What loading a screen file came to; the screen is changed only when it is Loaded.
enum class ScreenLoad {
  Loaded,
  CannotOpen,     // missing, a directory, unreadable
  NotBsave,       // no 7-byte header starting with the BSAVE marker 0xFD
  NoScreenBytes,  // nothing after the header
};

// Loads the file into the screen memory. A file shorter than the screen loads as far as it goes
// and leaves the rest of the screen as it was; bytes past the 16384 of the screen are not read.
[[nodiscard]] ScreenLoad loadCgaScreen(const std::string& name);

// Saves the screen memory under `name` (written whole under a temporary name first). 0 or -1.
int saveCgaScreen(const std::string& name);

// The 7-byte BSAVE header for `length` bytes saved from segment:offset.
void writeBsaveHeader(std::span<uint8_t, BSAVE_HEADER_BYTES> header, uint16_t segment,
                      uint16_t offset, uint16_t length);

}  // namespace cga
