// The program sixrun loads: sixlink's default output (a 4-byte header of load address and
// length, then the image), a bare image with its load address, or a B file on a DOS 3.3 disk
// image, whose own header is the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sixrun {

struct Program {
  uint16_t load = 0;
  std::vector<uint8_t> bytes;
};

enum class LoadStatus : uint8_t {
  Ok,
  BadHeader,    // not sixlink's output: too short, or the header's length + 4 is not the size
  Empty,        // no bytes to run
  PastTop,      // reaches past 0xFFFF
  OverIo,       // would lie over the IIe's I/O area 0xC000-0xCFFF
  OverRom,      // would lie over the firmware at 0xD000-0xFFFF, which is not RAM
  DiskDamaged,  // the image is not a readable DOS 3.3 disk (detail says why)
  NotOnDisk,    // no file of that name
  NotBinary,    // the file is not a B file
};

struct LoadResult {
  LoadStatus status = LoadStatus::Ok;
  std::string detail;  // the disk's fault in words, the file's type, ...
};

[[nodiscard]] LoadResult loadLinked(const std::vector<uint8_t>& file, Program& program);
[[nodiscard]] LoadResult loadBare(const std::vector<uint8_t>& file, unsigned address,
                                  Program& program);
[[nodiscard]] LoadResult loadFromDisk(const std::vector<uint8_t>& image, const std::string& name,
                                      Program& program);

// Whether the program fits the machine: anywhere below 0x10000 on bare RAM, below 0xC000 on the
// IIe (its I/O area and ROM take the rest).
[[nodiscard]] LoadResult checkPlacement(const Program& program, bool iie);

// The problem in words for the program's one-line message (without the file name).
std::string describeLoad(const LoadResult& result, const Program& program);

// An address as the command line gives it: 0x0800, $0800 or 2048. False when it is not a
// number or is past 0xFFFF (`pastTop` then says which).
bool parseAddress(const std::string& text, unsigned& value, bool& pastTop);

}  // namespace sixrun
