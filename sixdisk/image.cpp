#include "sixdisk/image.h"

#include <cstring>

#include "platform/bytes.h"
#include "sixdisk/disk.h"

namespace sixdisk {

namespace {

// The 16 sectors of a track as the two systems number them: ProDOS's sector P (half P % 2 of
// block P / 2 of the track) is DOS's logical sector PRODOS_TO_DOS[P]. Both go through the same
// physical skew, so the table is its own inverse.
constexpr uint8_t PRODOS_TO_DOS[16] = {0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15};

// .2mg header: 0x00 "2IMG", 0x04 creator, 0x08 header size (word, 64), 0x0A version (word, 1),
// 0x0C image format (dword: 0 DOS order, 1 ProDOS order, 2 nibbles), 0x10 flags, 0x14 ProDOS
// blocks, 0x18 data offset, 0x1C data length, 0x20 comment offset and length, 0x28 creator
// data offset and length, 0x30 reserved to 0x40 (all dwords).
constexpr char TWOMG_MAGIC[] = "2IMG";
constexpr char TWOMG_CREATOR[] = "SXKT";

bool endsWithIgnoringCase(const std::string& name, const char* end) {
  size_t n = std::strlen(end);
  if (name.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = name[name.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != end[i]) return false;
  }
  return true;
}

// One reading of the volume's bytes: which kind, in which order, how complete.
struct Reading {
  VolumeKind kind;
  SectorOrder order;
  int score;
};

bool isProdosNameChar(uint8_t c, bool first) {
  if (c >= 'A' && c <= 'Z') return true;
  return !first && ((c >= '0' && c <= '9') || c == '.');
}

}  // namespace

bool nameMeansTwoMg(const std::string& fileName) { return endsWithIgnoringCase(fileName, ".2mg"); }

bool nameMeansProdos(const std::string& fileName) {
  return endsWithIgnoringCase(fileName, ".po") || endsWithIgnoringCase(fileName, ".hdv") ||
         nameMeansTwoMg(fileName);
}

std::vector<uint8_t> swapSectorOrder(const std::vector<uint8_t>& volume) {
  std::vector<uint8_t> out(volume.size());
  for (size_t track = 0; track < volume.size() / 4096; ++track)
    for (int s = 0; s < 16; ++s)
      std::memcpy(out.data() + track * 4096 + PRODOS_TO_DOS[s] * 256,
                  volume.data() + track * 4096 + s * 256, 256);
  return out;
}

int dos33Score(const std::vector<uint8_t>& volume) {
  if (volume.size() != FLOPPY_SIZE) return 0;
  DiskImage disk;
  disk.bytes = volume;
  const uint8_t* v = disk.bytes.data() + VTOC_TRACK * DISK_SECTORS * SECTOR_SIZE;
  // The catalog link alone is two bytes that many sectors would pass; DOS's own fields add the
  // certainty (of the allocator's three, a disk from the wild may have lost one or two).
  if (v[0x27] != LIST_PAIRS && v[0x35] != DISK_SECTORS) return 0;
  DiskCatalog catalog;
  DiskProblem problem;
  if (readCatalog(disk, catalog, problem) != 0) return 0;
  int score = 1 + 2 * static_cast<int>(catalog.sectors.size());
  for (size_t i = 0; i + 1 < catalog.sectors.size(); ++i)
    if (catalog.sectors[i + 1].first == catalog.sectors[i].first &&
        catalog.sectors[i + 1].second == catalog.sectors[i].second - 1)
      ++score;  // DOS's own chain: down the track
  for (const CatalogEntry& file : catalog.files)
    if (file.listTrack < DISK_TRACKS && file.listSector < DISK_SECTORS) ++score;
  return score;
}

// Volume directory key block (block 2): 0x00 previous block (0), 0x02 next block, 0x04 the
// header: storage type 0xF and name length, name, ..., 0x23 entry length (0x27), 0x24 entries per
// block (0x0D), 0x27 bitmap block, 0x29 total blocks.
// The blocks a volume directory header at block 2 says the volume has, whatever the bytes' own
// length; 0 when there is no such header.
unsigned prodosHeaderBlocks(const std::vector<uint8_t>& volume) {
  if (volume.size() < 6 * BLOCK_SIZE) return 0;
  const uint8_t* key = volume.data() + 2 * BLOCK_SIZE;
  const uint8_t* h = key + 4;
  int length = h[0] & 0x0F;
  if (platform::readWord(key) != 0 || (h[0] >> 4) != 0xF || length == 0 || h[0x1F] != 0x27 ||
      h[0x20] != 0x0D)
    return 0;
  for (int i = 0; i < length; ++i)
    if (!isProdosNameChar(h[1 + i], i == 0)) return 0;
  unsigned total = platform::readWord(h + 0x25), bitmap = platform::readWord(h + 0x23);
  if (total == 0 || bitmap < 3 || bitmap >= total) return 0;
  return total;
}

int prodosScore(const std::vector<uint8_t>& volume) {
  if (volume.size() % BLOCK_SIZE != 0) return 0;
  const uint8_t* key = volume.data() + 2 * BLOCK_SIZE;
  size_t blocks = volume.size() / BLOCK_SIZE;
  unsigned total = prodosHeaderBlocks(volume);
  if (total == 0 || total > blocks) return 0;
  // The directory's chain, each block pointing back at the one before.
  int score = 10;
  unsigned previous = 2, next = platform::readWord(key + 2);
  while (next != 0 && next < total && score < 40) {
    const uint8_t* b = volume.data() + next * BLOCK_SIZE;
    if (platform::readWord(b) != previous) break;
    ++score;
    previous = next;
    next = platform::readWord(b + 2);
  }
  return score;
}

ImageResult readImageFile(const std::vector<uint8_t>& bytes, const std::string& fileName,
                          ImageFile& image) {
  image = ImageFile();
  ImageResult result;
  result.size = bytes.size();
  if (bytes.size() > MAX_IMAGE_FILE_SIZE) {
    result.status = ImageStatus::TooLarge;
    return result;
  }
  size_t from = 0, length = bytes.size();
  SectorOrder preferred = nameMeansProdos(fileName) ? SectorOrder::Prodos : SectorOrder::Dos;
  bool orderFixed = false;
  if (bytes.size() >= TWOMG_HEADER_SIZE && std::memcmp(bytes.data(), TWOMG_MAGIC, 4) == 0) {
    const uint8_t* h = bytes.data();
    unsigned headerSize = platform::readWord(h + 0x08);
    uint32_t format = platform::readDword(h + 0x0C), offset = platform::readDword(h + 0x18),
             size = platform::readDword(h + 0x1C);
    if (headerSize != TWOMG_HEADER_SIZE) {
      result.status = ImageStatus::TwoMgHeaderSize;
      result.value = headerSize;
      return result;
    }
    if (format > 1) {
      result.status = ImageStatus::TwoMgFormat;
      result.value = format;
      return result;
    }
    // Some writers leave the data length 0 and give the blocks only.
    if (size == 0 && format == 1)
      size = platform::readDword(h + 0x14) * static_cast<uint32_t>(BLOCK_SIZE);
    if (offset < TWOMG_HEADER_SIZE || offset > bytes.size() || size > bytes.size() - offset ||
        size == 0 || size % BLOCK_SIZE != 0) {
      result.status = ImageStatus::TwoMgData;
      result.value = offset;
      result.size = size;
      return result;
    }
    image.twoMg = true;
    from = offset;
    length = size;
    preferred = format == 0 ? SectorOrder::Dos : SectorOrder::Prodos;
    orderFixed = true;
  }
  std::vector<uint8_t> asStored(bytes.begin() + static_cast<long>(from),
                                bytes.begin() + static_cast<long>(from + length));
  std::vector<uint8_t> swapped;
  bool floppy = length == FLOPPY_SIZE;
  if (floppy) swapped = swapSectorOrder(asStored);
  // A reading in DOS order of the stored bytes needs them as they are for DOS 3.3 and swapped
  // for ProDOS; in ProDOS order the other way round.
  Reading readings[4];
  int count = 0;
  auto consider = [&](VolumeKind kind, SectorOrder order, int score) {
    if (score > 0 && (!orderFixed || order == preferred)) readings[count++] = {kind, order, score};
  };
  consider(VolumeKind::Prodos, SectorOrder::Prodos, prodosScore(asStored));
  if (floppy) {
    consider(VolumeKind::Dos33, SectorOrder::Dos, dos33Score(asStored));
    consider(VolumeKind::Dos33, SectorOrder::Prodos, dos33Score(swapped));
    consider(VolumeKind::Prodos, SectorOrder::Dos, prodosScore(swapped));
  }
  if (count == 0) {
    // A volume cut short says how many blocks it had.
    unsigned total = prodosHeaderBlocks(asStored);
    if (total > asStored.size() / BLOCK_SIZE && (!orderFixed || preferred == SectorOrder::Prodos)) {
      result.status = ImageStatus::Truncated;
      result.value = total;
      result.size = asStored.size();
      return result;
    }
    result.status = ImageStatus::NotAnImage;
    return result;
  }
  // A volume of one kind only: that kind. Of both (a disk made to be read by both systems): the
  // one the name asks for. Then the order whose reading is the more complete, else the name's.
  bool prodosFound = false, dosFound = false;
  for (int i = 0; i < count; ++i)
    (readings[i].kind == VolumeKind::Prodos ? prodosFound : dosFound) = true;
  VolumeKind kind =
      prodosFound && dosFound
          ? (preferred == SectorOrder::Prodos ? VolumeKind::Prodos : VolumeKind::Dos33)
          : (prodosFound ? VolumeKind::Prodos : VolumeKind::Dos33);
  const Reading* best = nullptr;
  for (int i = 0; i < count; ++i) {
    const Reading& r = readings[i];
    if (r.kind != kind) continue;
    if (!best || r.score > best->score || (r.score == best->score && r.order == preferred))
      best = &r;
  }
  image.kind = best->kind;
  image.order = best->order;
  bool native = (image.kind == VolumeKind::Dos33) == (image.order == SectorOrder::Dos);
  image.volume = native ? std::move(asStored) : std::move(swapped);
  image.before.assign(bytes.begin(), bytes.begin() + static_cast<long>(from));
  image.after.assign(bytes.begin() + static_cast<long>(from + length), bytes.end());
  return result;
}

std::vector<uint8_t> imageFileBytes(const ImageFile& image) {
  bool native = (image.kind == VolumeKind::Dos33) == (image.order == SectorOrder::Dos);
  std::vector<uint8_t> out = image.before;
  if (native) {
    out.insert(out.end(), image.volume.begin(), image.volume.end());
  } else {
    std::vector<uint8_t> stored = swapSectorOrder(image.volume);
    out.insert(out.end(), stored.begin(), stored.end());
  }
  out.insert(out.end(), image.after.begin(), image.after.end());
  return out;
}

std::vector<uint8_t> twoMgHeader(size_t bytes, SectorOrder order) {
  std::vector<uint8_t> h(TWOMG_HEADER_SIZE, 0);
  std::memcpy(h.data(), TWOMG_MAGIC, 4);
  std::memcpy(h.data() + 4, TWOMG_CREATOR, 4);
  platform::writeWord(h.data() + 0x08, static_cast<uint16_t>(TWOMG_HEADER_SIZE));
  platform::writeWord(h.data() + 0x0A, 1);
  bool prodos = order == SectorOrder::Prodos;
  platform::writeDword(h.data() + 0x0C, prodos ? 1 : 0);
  platform::writeDword(h.data() + 0x14, static_cast<uint32_t>(prodos ? bytes / BLOCK_SIZE : 0));
  platform::writeDword(h.data() + 0x18, static_cast<uint32_t>(TWOMG_HEADER_SIZE));
  platform::writeDword(h.data() + 0x1C, static_cast<uint32_t>(bytes));
  return h;
}

}  // namespace sixdisk
