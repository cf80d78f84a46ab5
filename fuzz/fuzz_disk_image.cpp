// DOS 3.3 disk images through sixdisk's readers: the catalog and every file's data (as get reads
// them), then a put, a delete and a lock on the image. An input of exactly 143360 bytes is the
// image; any other input patches a disk that holds a few files (3 bytes of offset, 1 of value
// each), so that the search starts from sound catalogs and lists. A change that succeeds must
// leave an image that passes the checks again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sixdisk/contents.h"
#include "sixdisk/disk.h"

namespace {

const sixdisk::DiskImage& baseDisk() {
  // Read-only set-up: the disk every input is laid over, made once and copied per input.
  static const sixdisk::DiskImage disk = [] {
    sixdisk::DiskImage d;
    sixdisk::newDisk(d, sixdisk::DEFAULT_VOLUME);
    sixdisk::DiskProblem problem;
    std::vector<uint8_t> data(40000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    data[2] = 0x3C;  // a B file's length word: 0x9C3C bytes, all there
    data[3] = 0x9C;
    if (sixdisk::addFile(d, "BIG", sixdisk::TYPE_BINARY, data, problem) != 0) std::abort();
    std::vector<uint8_t> text = {0xC1, 0x8D, 0xC2, 0x00};
    if (sixdisk::addFile(d, "TEXT", sixdisk::TYPE_TEXT, text, problem) != 0) std::abort();
    if (sixdisk::addFile(d, "GONE", sixdisk::TYPE_APPLESOFT, {2, 0, 1, 2}, problem) != 0)
      std::abort();
    if (sixdisk::removeFile(d, "GONE", problem) != 0) std::abort();
    if (sixdisk::addFile(d, "LOCKED", sixdisk::TYPE_INTEGER | sixdisk::TYPE_LOCKED, {1, 0, 9},
                         problem) != 0)
      std::abort();
    return d;
  }();
  return disk;
}

void mustStaySound(const sixdisk::DiskImage& disk) {
  sixdisk::DiskCatalog catalog;
  sixdisk::DiskProblem problem;
  if (sixdisk::checkForWrite(disk, catalog, problem) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sixdisk::DiskImage disk;
  if (size == sixdisk::DISK_IMAGE_SIZE) {
    disk.bytes.assign(data, data + size);
  } else {
    disk = baseDisk();
    for (size_t i = 0; i + 4 <= size; i += 4) {
      size_t offset = (static_cast<size_t>(data[i]) | data[i + 1] << 8 | data[i + 2] << 16) %
                      sixdisk::DISK_IMAGE_SIZE;
      disk.bytes[offset] = data[i + 3];
    }
  }
  sixdisk::DiskCatalog catalog;
  sixdisk::DiskProblem problem;
  if (sixdisk::readCatalog(disk, catalog, problem) != 0) return 0;
  for (const sixdisk::CatalogEntry& file : catalog.files) {
    std::vector<uint8_t> bytes, out;
    if (sixdisk::readFileData(disk, file, bytes, problem) != 0) continue;
    if (bytes.size() % sixdisk::SECTOR_SIZE != 0) std::abort();
    (void)sixdisk::textToPc(bytes);
    (void)sixdisk::binaryToPc(bytes, out);
    (void)sixdisk::basicToPc(bytes, out);
  }
  sixdisk::DiskCatalog checked;
  if (sixdisk::checkForWrite(disk, checked, problem) != 0) return 0;
  int before = sixdisk::freeSectorCount(disk);
  sixdisk::DiskImage changed = disk;
  std::vector<uint8_t> file(static_cast<size_t>(size % 3000), 0xA5);
  if (sixdisk::addFile(changed, "NEW", sixdisk::TYPE_BINARY, file, problem) == 0) {
    mustStaySound(changed);
    if (sixdisk::freeSectorCount(changed) != before - sixdisk::sectorsForSize(file.size()))
      std::abort();
  }
  if (!catalog.files.empty()) {
    changed = disk;
    const std::string& name = catalog.files[0].name;
    if (sixdisk::removeFile(changed, name, problem) == 0) mustStaySound(changed);
    changed = disk;
    if (sixdisk::setFileLock(changed, name, true, problem) == 0) mustStaySound(changed);
  }
  return 0;
}
