// Picture fragments (.PUT): BASIC's BSAVE header followed by a GET array of the four-colour
// screen (cga/getarray.h). All 16-bit fields little-endian.
//
//   0  0xFD (the BSAVE marker, the only header byte checked)
//   1  segment the array was saved from (16, not used)
//   3  offset the array was saved from (16, not used)
//   5  number of bytes that follow (16, not used: the file length counts)
//   7  width in bits (16): 2 x the width in pixels
//   9  height in rows (16)
//  11  rows, top row first, (width in bits + 7) / 8 bytes each, four pixels a byte
//
// Bytes after the last row are ignored (the writer puts one there, as BASIC's editor did).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fragments {

struct PutFragment {
  uint16_t segment = 0, offset = 0, length = 0;
  std::vector<uint8_t> array;  // the GET array: 4 header bytes and the rows, nothing after
  int width = 0, height = 0;   // pixels, rows
};

enum class PutResult {
  Ok,
  CannotOpen,   // missing, a directory, unreadable
  NotFragment,  // no 0xFD marker, or not even a header
  Short,        // fewer bytes than the rows the array names
  TooLarge,     // wider than 320 pixels or taller than 200 rows: no screen holds it
};

// Reads a .PUT file, the name used as given (found as openRead finds it). Ok or the fault.
[[nodiscard]] PutResult readPutFragment(const std::string& name, PutFragment& fragment);

// The same from bytes in memory (the whole file).
[[nodiscard]] PutResult parsePutFragment(std::span<const uint8_t> bytes, PutFragment& fragment);

// Writes a GET array as a .PUT file: the header with `segment`, `offset` and the length of the
// array plus one, then the array and one byte 0. 0, or -1 with nothing left under the name.
int writePutFragment(const std::string& name, const std::vector<uint8_t>& array, uint16_t segment,
                     uint16_t offset);

}  // namespace fragments
