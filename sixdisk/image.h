// Disk image files and what they hold. A file is a bare image (.dsk, .do, .po, .hdv) or a .2mg
// with its 64-byte header; the volume inside is a DOS 3.3 disk or a ProDOS volume, in DOS sector
// order or in ProDOS block order. The kind and the order are found from the contents: a DOS 3.3
// VTOC with its catalog chain, or a ProDOS volume directory at block 2. The file's name decides
// only between readings that both make sense.
//
// The system's code works on the volume in its own order: a DOS 3.3 disk in DOS order (sector S
// of track T at (T * 16 + S) * 256), a ProDOS volume in block order (block B at B * 512). A
// 5.25" disk in the other order goes through the interleave of the two, on the way in and out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sixdisk {

constexpr size_t BLOCK_SIZE = 512;
constexpr size_t MAX_BLOCKS = 65535;  // a block number is a word
constexpr size_t FLOPPY_SIZE = 143360;
constexpr size_t TWOMG_HEADER_SIZE = 64;
// The largest file worth reading as an image: a volume of 65535 blocks behind a .2mg header,
// with room for its comment and creator data.
constexpr size_t MAX_IMAGE_FILE_SIZE = MAX_BLOCKS * BLOCK_SIZE + TWOMG_HEADER_SIZE + 1024 * 1024;

enum class VolumeKind { Dos33, Prodos };
enum class SectorOrder { Dos, Prodos };

struct ImageFile {
  VolumeKind kind = VolumeKind::Dos33;
  SectorOrder order = SectorOrder::Dos;  // as the file stores the volume
  bool twoMg = false;
  std::vector<uint8_t> before, after;  // a .2mg's header, and what follows the volume
  std::vector<uint8_t> volume;         // in the system's own order
};

enum class ImageStatus {
  Ok,
  TooLarge,         // size: the file's
  NotAnImage,       // size: the file's; nothing readable as either system
  TwoMgHeaderSize,  // value: the header size field
  TwoMgFormat,      // value: the image format field (2: nibbles)
  TwoMgData,        // value: data offset; size: data length; the file is too short or uneven
  Truncated,        // value: the blocks the volume directory says; size: the bytes there are
};

struct [[nodiscard]] ImageResult {
  ImageStatus status = ImageStatus::Ok;
  long value = -1;
  size_t size = 0;
  bool ok() const { return status == ImageStatus::Ok; }
};

// What a new image's name asks for: .po, .hdv and .2mg a ProDOS volume in block order (a .2mg
// with its header), anything else a DOS 3.3 disk in DOS order.
bool nameMeansProdos(const std::string& fileName);
bool nameMeansTwoMg(const std::string& fileName);

// Finds the volume in a file's bytes.
ImageResult readImageFile(const std::vector<uint8_t>& bytes, const std::string& fileName,
                          ImageFile& image);

// The file's bytes for an image, in the order and container it came in.
std::vector<uint8_t> imageFileBytes(const ImageFile& image);

// A new .2mg header for a volume of `bytes` bytes stored in `order`.
std::vector<uint8_t> twoMgHeader(size_t bytes, SectorOrder order);

// The 256-byte sectors of a 5.25" volume between the two orders. The same table turns either
// order into the other.
std::vector<uint8_t> swapSectorOrder(const std::vector<uint8_t>& volume);

// The checks of the kind found: a DOS 3.3 volume in DOS order, a ProDOS volume in block order.
// A score of 0 means not that kind; a higher one a more complete structure.
int dos33Score(const std::vector<uint8_t>& volume);
int prodosScore(const std::vector<uint8_t>& volume);

}  // namespace sixdisk
