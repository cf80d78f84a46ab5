// ProDOS volumes through sixdisk's readers: the image file found as a kind, every directory
// listed, every file read, then the checks, and on a volume that passes them a put, a mkdir, a
// delete, a rename and a lock. An input of exactly 143360 bytes is the image; any other input
// patches a volume that holds a seedling, a sapling, a sparse tree, a subdirectory of two blocks
// and a locked file (3 bytes of offset, 1 of value each), so that the search starts from sound
// structures. A change that succeeds must leave a volume that passes the checks again, and a
// file put must read back as it was.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sixdisk/image.h"
#include "sixdisk/prodos.h"

using namespace sixdisk;

namespace {

void must(bool ok) {
  if (!ok) std::abort();
}

const std::vector<uint8_t>& baseVolume() {
  // Read-only set-up: the volume every input is laid over, made once and copied per input.
  static const std::vector<uint8_t> volume = [] {
    std::vector<uint8_t> v;
    ProdosDate now = prodosDate(2024, 5, 6, 7, 8);
    newProdosVolume(v, "FUZZ", FLOPPY_SIZE / BLOCK_SIZE, now);
    ProdosFile f;
    f.data.assign(300, 0x41);
    must(putProdosFile(v, "SEED", f, false, now).ok());
    f.data.assign(5000, 0x42);
    must(putProdosFile(v, "SAPLING", f, false, now).ok());
    f.data.assign(140000, 0);
    f.data[0] = 1;
    f.data[139999] = 2;
    must(putProdosFile(v, "SPARSE", f, false, now).ok());
    must(makeProdosDirectory(v, "DIR", now).ok());
    f.data.assign(10, 0x43);
    for (int i = 0; i < 13; ++i)
      must(putProdosFile(v, "DIR/F" + std::to_string(i), f, false, now).ok());
    must(putProdosFile(v, "LOCKED", f, false, now).ok());
    must(lockProdosEntry(v, "LOCKED", true).ok());
    return v;
  }();
  return volume;
}

void readAll(const std::vector<uint8_t>& v, const std::string& path, int depth) {
  ProdosDirectory dir;
  if (!readProdosDirectory(v, path, dir).ok()) return;
  for (const ProdosEntry& e : dir.entries) {
    std::string child = path.empty() ? e.name : path + "/" + e.name;
    if (e.storage == STORAGE_DIRECTORY) {
      if (depth < 8) readAll(v, child, depth + 1);
      continue;
    }
    std::vector<uint8_t> data;
    if (readProdosFile(v, e, data).ok()) must(data.size() <= PRODOS_MAX_EOF);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes;
  if (size == FLOPPY_SIZE) {
    bytes.assign(data, data + size);
  } else {
    bytes = baseVolume();
    for (size_t i = 0; i + 4 <= size; i += 4) {
      size_t offset =
          (static_cast<size_t>(data[i]) | data[i + 1] << 8 | data[i + 2] << 16) % bytes.size();
      bytes[offset] = data[i + 3];
    }
  }
  ImageFile image;
  if (!readImageFile(bytes, "F.po", image).ok()) return 0;
  must(imageFileBytes(image) == bytes);
  if (image.kind != VolumeKind::Prodos) return 0;
  std::vector<uint8_t>& v = image.volume;
  ProdosVolumeInfo info;
  if (!readProdosVolume(v, info).ok()) return 0;
  readAll(v, "", 0);
  if (!checkProdosVolume(v).ok()) return 0;
  ProdosDate now = prodosDate(2025, 1, 2, 3, 4);
  std::vector<uint8_t> changed = v;
  ProdosFile f;
  f.type = PRODOS_BIN;
  f.data.assign(size * 37 % 70000, 0x5A);
  if (size % 3 == 0 && f.data.size() > 1500) f.data[1000] = 0;
  if (putProdosFile(changed, "DIR/NEW", f, size % 2 == 0, now).ok()) {
    must(checkProdosVolume(changed).ok());
    ProdosEntry e;
    std::vector<uint8_t> back;
    must(findProdosEntry(changed, "DIR/NEW", e).ok() && readProdosFile(changed, e, back).ok() &&
         back == f.data);
  }
  changed = v;
  if (makeProdosDirectory(changed, "SUB", now).ok()) must(checkProdosVolume(changed).ok());
  ProdosDirectory root;
  if (!readProdosDirectory(v, "", root).ok() || root.entries.empty()) return 0;
  const std::string first = root.entries[size % root.entries.size()].name;
  changed = v;
  if (removeProdosEntry(changed, first).ok()) must(checkProdosVolume(changed).ok());
  changed = v;
  if (renameProdosEntry(changed, first, "RENAMED").ok()) must(checkProdosVolume(changed).ok());
  changed = v;
  if (lockProdosEntry(changed, first, size % 2).ok()) must(checkProdosVolume(changed).ok());
  return 0;
}
