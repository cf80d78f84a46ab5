// What a DOS 3.3 file holds, and the PC files it comes from and goes back to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sixdisk {

// What textFromPc made of a PC text.
enum class TextStatus {
  Converted,
  HoldsNul,  // a text holds a NUL byte
  NotAscii,  // a text holds a byte of 0x80 or above
};

// A B file from sixlink's default output: its 4-byte header (load address, length) is the B
// file's own, so the bytes go to the disk as they are. -1 when the header's length + 4 is not
// the file's length.
[[nodiscard]] int binaryFromLinked(const std::vector<uint8_t>& file, std::vector<uint8_t>& data);

// A B file from a bare memory image to be loaded at `address`. -1 when it does not fit below
// 0x10000.
[[nodiscard]] int binaryFromImage(unsigned address, const std::vector<uint8_t>& image,
                                  std::vector<uint8_t>& data);

// A T file from PC text: every byte with its high bit set, each line end (LF or CR LF) one
// carriage return. HoldsNul or NotAscii (with `at` the offending byte's offset)
// for text DOS could not give back as it was.
[[nodiscard]] TextStatus textFromPc(const std::vector<uint8_t>& text, std::vector<uint8_t>& data,
                                    size_t& at);

// An A or I file from a tokenised program: its length word, then the program. -1 when longer
// than a word can count.
[[nodiscard]] int basicFromPc(const std::vector<uint8_t>& program, std::vector<uint8_t>& data);

// A B file's data back to sixlink's default format: the header, then `length` bytes. -1 when
// the data is shorter than its header says.
[[nodiscard]] int binaryToPc(const std::vector<uint8_t>& data, std::vector<uint8_t>& file);

// A T file's data back to PC text: high bits cleared, carriage returns as line feeds, up to the
// first 0x00 byte.
std::vector<uint8_t> textToPc(const std::vector<uint8_t>& data);

// A T file written record by record (random access): its records are padded with 0x00 and the
// records never written are holes. The text of its allocated sectors (`data`, holes left out) with
// high bits cleared, carriage returns as line feeds and the 0x00 padding dropped.
std::vector<uint8_t> recordTextToPc(const std::vector<uint8_t>& data);

// An A or I file's data back to the tokenised program. -1 when the data is shorter than its
// length word says.
[[nodiscard]] int basicToPc(const std::vector<uint8_t>& data, std::vector<uint8_t>& program);

}  // namespace sixdisk
