// sixrun's program loaders: any bytes as a linked program and as a bare image at an address the
// input chooses, and patched over a sound DOS 3.3 disk image holding the program as a B file
// (the first two bytes choose where the rest lands, in 64-byte steps). A load either succeeds
// with an image that ends at or below 0x10000 (below 0xC000 where the IIe says so) or fails
// with a message; it never reads outside what it was given.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sixdisk/disk.h"
#include "sixrun/program.h"

namespace {

void check(const sixrun::LoadResult& r, const sixrun::Program& p) {
  if (r.status == sixrun::LoadStatus::Ok) {
    if (p.bytes.empty() || p.load + p.bytes.size() > 0x10000) std::abort();
    for (bool iie : {false, true}) {
      const sixrun::LoadResult placed = sixrun::checkPlacement(p, iie);
      if (placed.status == sixrun::LoadStatus::Ok && iie && p.load + p.bytes.size() > 0xC000)
        std::abort();
      if (placed.status != sixrun::LoadStatus::Ok && sixrun::describeLoad(placed, p).empty())
        std::abort();
    }
  } else if (sixrun::describeLoad(r, p).empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  sixrun::Program p;
  const sixrun::LoadResult linked = sixrun::loadLinked(file, p);
  const bool headerFits = size >= 4 && static_cast<size_t>(data[2] | data[3] << 8) + 4 == size;
  if ((linked.status != sixrun::LoadStatus::BadHeader) != headerFits) std::abort();
  check(linked, p);
  const unsigned address = size >= 2 ? static_cast<unsigned>(data[0] | data[1] << 8) : 0x800;
  check(sixrun::loadBare(file, address, p), p);

  // Read-only set-up: the disk every input is laid over, made once.
  static const std::vector<uint8_t> sound = [] {
    sixdisk::DiskImage disk;
    sixdisk::newDisk(disk, sixdisk::DEFAULT_VOLUME);
    std::vector<uint8_t> program = {0x00, 0x08, 0x00, 0x03};  // 0x300 bytes at 0x800
    for (int i = 0; i < 0x300; ++i) program.push_back(static_cast<uint8_t>(i * 7));
    sixdisk::DiskProblem problem;
    if (sixdisk::addFile(disk, "PROG", sixdisk::TYPE_BINARY, program, problem) != 0) std::abort();
    return disk.bytes;
  }();
  std::vector<uint8_t> image = sound;
  if (size >= 2) {
    const size_t at = (static_cast<size_t>(data[0] << 8 | data[1]) * 64) % image.size();
    for (size_t i = 2; i < size && at + i - 2 < image.size(); ++i) image[at + i - 2] = data[i];
  } else {
    image.resize(size);  // an image of the wrong size
  }
  check(sixrun::loadFromDisk(image, "PROG", p), p);
  check(sixrun::loadFromDisk(image, "prog", p), p);
  return 0;
}
