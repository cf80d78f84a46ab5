/*
 * Reads and changes a DOS 3.3 disk image held in memory as one run of bytes. Reading goes from the
 * VTOC along the catalog chain to the file entries, and from an entry along its track/sector lists
 * to the data sectors. Adding, deleting, locking and renaming first pass through checkForWrite,
 * which fills a fresh DiskCatalog and refuses a disk whose structures contradict each other. Those
 * operations finish their checks before they write the first byte, so a refused change leaves the
 * image as it was. Failures return -1 and leave the reason in the caller's DiskProblem.
 */
#include "sixdisk/disk.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"

namespace sixdisk {

namespace {

// Sectors are often passed around as one number, track * 16 + sector, and split again with / and
// %. Track 18 sector 15 is 303. Tables indexed by that number need this many elements.
constexpr int SECTOR_COUNT = DISK_TRACKS * DISK_SECTORS;
constexpr int ENTRY_SIZE = 35;
constexpr uint8_t ENTRY_DELETED = 0xFF;

// VTOC, track 17 sector 0:
//   0x00 0x04 (unused)        0x01 first catalog track   0x02 first catalog sector
//   0x03 DOS release (3)      0x06 volume number         0x27 pairs per list sector (122)
//   0x30 last track allocated 0x31 allocation direction (+1 or 0xFF)
//   0x34 tracks (35)          0x35 sectors per track (16) 0x36 bytes per sector (word, 256)
//   0x38 bitmap, 4 bytes per track from track 0: sectors 15..8 (bit 7 = 15), then 7..0
constexpr int VTOC_CATALOG_TRACK = 0x01;
constexpr int VTOC_CATALOG_SECTOR = 0x02;
constexpr int VTOC_RELEASE = 0x03;
constexpr int VTOC_VOLUME = 0x06;
constexpr int VTOC_PAIRS = 0x27;
constexpr int VTOC_LAST_TRACK = 0x30;
constexpr int VTOC_DIRECTION = 0x31;
constexpr int VTOC_TRACKS = 0x34;
constexpr int VTOC_SECTORS = 0x35;
constexpr int VTOC_SECTOR_SIZE = 0x36;
constexpr int VTOC_BITMAP = 0x38;

// Catalog sector: 0x01 next track (0: last), 0x02 next sector, 0x0B seven entries of 35 bytes.
// Entry: 0x00 list track (0: never used, 0xFF: deleted), 0x01 list sector, 0x02 type byte,
//        0x03 name (30 bytes, high bit set, padded with 0xA0), 0x21 sector count (word).
constexpr int CATALOG_ENTRIES = 0x0B;
constexpr int ENTRY_TYPE = 0x02;
constexpr int ENTRY_NAME = 0x03;
constexpr int ENTRY_COUNT = 0x21;

// Track/sector list: 0x01 next track (0: last), 0x02 next sector, 0x05 file sector offset of the
// first pair (word), 0x0C 122 pairs of track and sector (track 0: none).
constexpr int LIST_OFFSET = 0x05;
constexpr int LIST_FIRST_PAIR = 0x0C;

// Track and sector are not checked here: callers must have passed them through onDisk and the
// image through the size check. Track 17 sector 0 starts at byte (17 * 16 + 0) * 256 = 69632.
const uint8_t* sectorAt(const DiskImage& disk, int track, int sector) {
  return disk.bytes.data() + (static_cast<size_t>(track) * DISK_SECTORS + sector) * SECTOR_SIZE;
}
uint8_t* sectorAt(DiskImage& disk, int track, int sector) {
  return disk.bytes.data() + (static_cast<size_t>(track) * DISK_SECTORS + sector) * SECTOR_SIZE;
}
const uint8_t* vtoc(const DiskImage& disk) { return sectorAt(disk, VTOC_TRACK, 0); }
uint8_t* vtoc(DiskImage& disk) { return sectorAt(disk, VTOC_TRACK, 0); }

// Track and sector numbers read from the image are raw bytes of up to 255, so they need this test
// before they index the image or a table of sectors.
bool onDisk(int track, int sector) {
  return track >= 0 && track < DISK_TRACKS && sector >= 0 && sector < DISK_SECTORS;
}

// A set bit means free. Sector 10 is bit 2 of the track's first byte, sector 3 is bit 3 of its
// second; the last two of the four bytes are not used.
bool isFree(const DiskImage& disk, int track, int sector) {
  const uint8_t* map = vtoc(disk) + VTOC_BITMAP + 4 * track;
  return sector >= 8 ? (map[0] >> (sector - 8)) & 1 : (map[1] >> sector) & 1;
}

// The mask uses sector & 7 because both bytes count their bits from 0: sector 10 gives 0x04 in the
// first byte. Marking a sector twice the same way changes nothing.
void markFree(DiskImage& disk, int track, int sector, bool free) {
  uint8_t* map = vtoc(disk) + VTOC_BITMAP + 4 * track;
  uint8_t& byte = sector >= 8 ? map[0] : map[1];
  uint8_t bit = static_cast<uint8_t>(1 << (sector & 7));
  byte = free ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

// The order in which free sectors are handed out: tracks outward from the catalog, 18 up to 34
// and then 16 down to 1, each from sector 15 down. Track 0 never holds a file's sector, because
// a track of 0 in a list or a link means "none".
std::vector<int> allocationOrder() {
  std::vector<int> order;
  auto addTrack = [&](int track) {
    for (int s = DISK_SECTORS - 1; s >= 0; --s) order.push_back(track * DISK_SECTORS + s);
  };
  // With 35 tracks this gives 17 tracks outward and 16 inward, 528 sectors in all. The catalog
  // track is in neither loop, so a file never gets a sector there even if the bitmap shows one
  // free.
  for (int t = VTOC_TRACK + 1; t < DISK_TRACKS; ++t) addTrack(t);
  for (int t = VTOC_TRACK - 1; t >= 1; --t) addTrack(t);
  return order;
}

// Sets the status alone, so the caller can fill in other fields first, and returns -1 so that a
// check can fail in one return statement.
int fail(DiskProblem& problem, DiskStatus status) {
  problem.status = status;
  return -1;
}

int failAt(DiskProblem& problem, DiskStatus status, int track, int sector,
           const std::string& name = "") {
  problem.track = track;
  problem.sector = sector;
  problem.name = name;
  return fail(problem, status);
}

// Clearing the high bit turns the 0xA0 padding into plain spaces, which are then stripped from the
// end. Spaces inside a name stay, and a name of nothing but padding becomes empty.
std::string entryName(const uint8_t* entry) {
  std::string name;
  for (size_t i = 0; i < FILE_NAME_LENGTH; ++i)
    name += static_cast<char>(entry[ENTRY_NAME + i] & 0x7F);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// Folds only the letters a to z, by arithmetic, so the result does not depend on the locale.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// What reading needs: the size, and a first catalog link on the disk.
int checkCatalogStart(const DiskImage& disk, DiskProblem& problem) {
  // This test has to come first, because reading the VTOC from a shorter image would run past its
  // end.
  if (disk.bytes.size() != DISK_IMAGE_SIZE) {
    problem.value = static_cast<long>(disk.bytes.size());
    return fail(problem, DiskStatus::BadSize);
  }
  int track = vtoc(disk)[VTOC_CATALOG_TRACK], sector = vtoc(disk)[VTOC_CATALOG_SECTOR];
  // A first track of 0 would mean an empty chain, so it is refused here rather than read as a disk
  // without files.
  if (track == 0 || !onDisk(track, sector))
    return failAt(problem, DiskStatus::CatalogOutside, track, sector);
  return 0;
}

// What a change needs besides: the fields DOS's allocator works from. Disks from the wild often
// hold other values here, which DOS itself reads past.
int checkGeometry(const DiskImage& disk, DiskProblem& problem) {
  const uint8_t* v = vtoc(disk);
  struct Field {
    int offset;
    long expected;
    long actual;
  } fields[] = {
      {VTOC_TRACKS, DISK_TRACKS, v[VTOC_TRACKS]},
      {VTOC_SECTORS, DISK_SECTORS, v[VTOC_SECTORS]},
      {VTOC_SECTOR_SIZE, SECTOR_SIZE, platform::readWord(v + VTOC_SECTOR_SIZE)},
      {VTOC_PAIRS, LIST_PAIRS, v[VTOC_PAIRS]},
  };
  // The first field that differs is reported, with its VTOC offset, the value found and the value
  // expected.
  for (const Field& f : fields) {
    if (f.actual != f.expected) {
      problem.offset = f.offset;
      problem.value = f.actual;
      problem.need = f.expected;
      return fail(problem, DiskStatus::BadVtoc);
    }
  }
  return 0;
}

// The entry bytes of one slot of the catalog.
const uint8_t* entryAt(const DiskImage& disk, int track, int sector, int slot) {
  // The seventh slot starts at 11 + 6 * 35 = 221 and ends exactly at 256, so slots 0 to 6 fit the
  // sector.
  return sectorAt(disk, track, sector) + CATALOG_ENTRIES + slot * ENTRY_SIZE;
}
uint8_t* entryAt(DiskImage& disk, int track, int sector, int slot) {
  return sectorAt(disk, track, sector) + CATALOG_ENTRIES + slot * ENTRY_SIZE;
}

int findFileOrFail(const DiskCatalog& catalog, const std::string& name, DiskProblem& problem) {
  int index = findCatalogFile(catalog, name);
  if (index < 0) {
    problem.name = name;
    fail(problem, DiskStatus::NotFound);
  }
  return index;
}

// Which catalog file a change names: the disk checked for writing, the file found and, when the
// change may not touch a locked file, refused if it is locked. Its index, or -1 with the problem.
enum class Locked { Refused, Allowed };
// The index refers to the `catalog` filled here, so the two must be used together. A refusal for a
// lock reports the name as stored on the disk, which may differ in case from the one asked for.
int fileToChange(DiskImage& disk, DiskCatalog& catalog, const std::string& name, Locked locked,
                 DiskProblem& problem) {
  if (checkForWrite(disk, catalog, problem) != 0) return -1;
  int index = findFileOrFail(catalog, name, problem);
  if (index < 0) return -1;
  if (locked == Locked::Refused && (catalog.files[index].type & TYPE_LOCKED)) {
    problem.name = catalog.files[index].name;
    return fail(problem, DiskStatus::Locked);
  }
  return index;
}

}  // namespace

// Builds an empty disk from zeros: a VTOC, a linked catalog and a bitmap with the file tracks
// free. Any former contents are lost, and only the low 8 bits of the volume number are kept.
void newDisk(DiskImage& disk, int volume) {
  disk.bytes.assign(DISK_IMAGE_SIZE, 0);
  uint8_t* v = vtoc(disk);
  v[0x00] = 0x04;
  v[VTOC_CATALOG_TRACK] = VTOC_TRACK;
  v[VTOC_CATALOG_SECTOR] = DISK_SECTORS - 1;
  v[VTOC_RELEASE] = 3;
  v[VTOC_VOLUME] = static_cast<uint8_t>(volume);
  v[VTOC_PAIRS] = LIST_PAIRS;
  v[VTOC_LAST_TRACK] = VTOC_TRACK;
  v[VTOC_DIRECTION] = 1;
  v[VTOC_TRACKS] = DISK_TRACKS;
  v[VTOC_SECTORS] = DISK_SECTORS;
  platform::writeWord(v + VTOC_SECTOR_SIZE, SECTOR_SIZE);
  // The bitmap starts as zeros, meaning everything in use. Tracks 0 and 17 are left that way,
  // which keeps them out of allocation and agrees with checkForWrite, which refuses a catalog
  // sector marked free.
  for (int t = 1; t < DISK_TRACKS; ++t)
    if (t != VTOC_TRACK)
      for (int s = 0; s < DISK_SECTORS; ++s) markFree(disk, t, s, true);
  // Chains the catalog downward, sector 15 to 14 and so on to sector 1, whose link of 0, 0 ends
  // it. Sector 0 is the VTOC and stays outside the chain.
  for (int s = DISK_SECTORS - 1; s >= 1; --s) {
    uint8_t* c = sectorAt(disk, VTOC_TRACK, s);
    c[1] = s > 1 ? VTOC_TRACK : 0;
    c[2] = static_cast<uint8_t>(s > 1 ? s - 1 : 0);
  }
}

// A break in the chain is not a failure: the files found up to there are kept, the cause goes to
// catalog.damage and the result is still 0. A caller that needs the whole catalog must look at
// damage, as checkForWrite does.
int readCatalog(const DiskImage& disk, DiskCatalog& catalog, DiskProblem& problem) {
  catalog = DiskCatalog();
  if (checkCatalogStart(disk, problem) != 0) return -1;
  catalog.volume = vtoc(disk)[VTOC_VOLUME];
  std::vector<bool> seen(SECTOR_COUNT, false);
  int track = vtoc(disk)[VTOC_CATALOG_TRACK], sector = vtoc(disk)[VTOC_CATALOG_SECTOR];
  while (track != 0) {
    // The range test comes first because `seen` may be indexed only with a sector that is on the
    // disk. The `seen` test ends a chain that links back to itself, which would otherwise never
    // finish.
    DiskStatus damage = !onDisk(track, sector)                ? DiskStatus::CatalogOutside
                        : track == VTOC_TRACK && sector == 0  ? DiskStatus::CatalogIntoVtoc
                        : seen[track * DISK_SECTORS + sector] ? DiskStatus::CatalogLoop
                                                              : DiskStatus::Ok;
    if (damage != DiskStatus::Ok) {
      failAt(catalog.damage, damage, track, sector);
      break;
    }
    seen[track * DISK_SECTORS + sector] = true;
    catalog.sectors.push_back({track, sector});
    for (int slot = 0; slot < CATALOG_SLOTS; ++slot) {
      const uint8_t* e = entryAt(disk, track, sector, slot);
      // A slot never used is skipped, not taken as the end of the catalog, so entries behind it
      // are still found.
      if (e[0] == 0 || e[0] == ENTRY_DELETED) continue;
      CatalogEntry file;
      // The entry's place is kept so that a later change can write back to the same slot.
      file.entryTrack = track;
      file.entrySector = sector;
      file.slot = slot;
      file.listTrack = e[0];
      file.listSector = e[1];
      file.type = e[ENTRY_TYPE];
      file.name = entryName(e);
      file.sectorCount = platform::readWord(e + ENTRY_COUNT);
      catalog.files.push_back(file);
    }
    const uint8_t* c = sectorAt(disk, track, sector);
    track = c[1];
    sector = c[2];
  }
  return 0;
}

// An exact match anywhere in the catalog wins over one that differs in case. With HELLO stored
// before hello, asking for hello finds the second, while asking for Hello finds the first.
int findCatalogFile(const DiskCatalog& catalog, const std::string& name) {
  for (size_t i = 0; i < catalog.files.size(); ++i)
    if (catalog.files[i].name == name) return static_cast<int>(i);
  for (size_t i = 0; i < catalog.files.size(); ++i)
    if (sameIgnoringCase(catalog.files[i].name, name)) return static_cast<int>(i);
  return -1;
}

// Collects the list sectors in chain order and the data sectors in file order, with -1 for a hole.
// Position i in `data` is therefore file sector i, and readFileData relies on that. On failure
// `sectors` holds just the part walked so far.
int walkFile(const DiskImage& disk, const CatalogEntry& file, FileSectors& sectors,
             DiskProblem& problem) {
  sectors = FileSectors();
  std::vector<bool> seen(SECTOR_COUNT, false);
  int track = file.listTrack, sector = file.listSector;
  while (track != 0) {
    if (!onDisk(track, sector))
      return failAt(problem, DiskStatus::ListOutside, track, sector, file.name);
    // Guards against a list chain that runs in a circle. Data sectors are not tested for repeats
    // here; checkForWrite finds those through its owner table.
    if (seen[track * DISK_SECTORS + sector])
      return failAt(problem, DiskStatus::ListLoop, track, sector, file.name);
    seen[track * DISK_SECTORS + sector] = true;
    sectors.lists.push_back(track * DISK_SECTORS + sector);
    const uint8_t* list = sectorAt(disk, track, sector);
    for (int i = 0; i < LIST_PAIRS; ++i) {
      int t = list[LIST_FIRST_PAIR + 2 * i], s = list[LIST_FIRST_PAIR + 2 * i + 1];
      // An empty pair does not end the list, since a random access file may have data after a
      // hole. It keeps its place so that later sectors keep their offsets.
      if (t == 0) {
        sectors.data.push_back(-1);
        continue;
      }
      if (!onDisk(t, s)) return failAt(problem, DiskStatus::DataOutside, t, s, file.name);
      sectors.data.push_back(t * DISK_SECTORS + s);
    }
    track = list[1];
    sector = list[2];
  }
  while (!sectors.data.empty() && sectors.data.back() < 0) sectors.data.pop_back();
  // Trailing empty pairs are gone by now: a file of two data sectors gave 122 positions, of which
  // the last 120 were dropped.
  return 0;
}

// The result is always a multiple of 256 bytes, since a list counts sectors and not bytes. The
// true length has to come from the contents, such as a length word or a closing 0x00.
int readFileData(const DiskImage& disk, const CatalogEntry& file, std::vector<uint8_t>& data,
                 DiskProblem& problem) {
  FileSectors sectors;
  if (walkFile(disk, file, sectors, problem) != 0) return -1;
  // Filling with zeros first is what makes holes read as 0x00; the loop then copies only the
  // sectors that exist.
  data.assign(sectors.data.size() * SECTOR_SIZE, 0);
  for (size_t i = 0; i < sectors.data.size(); ++i) {
    int at = sectors.data[i];
    if (at >= 0)
      std::memcpy(data.data() + i * SECTOR_SIZE,
                  sectorAt(disk, at / DISK_SECTORS, at % DISK_SECTORS), SECTOR_SIZE);
  }
  return 0;
}

// Counts along allocationOrder, so sectors marked free on track 0 or 17, which addFile would not
// hand out, are left out.
int freeSectorCount(const DiskImage& disk) {
  int count = 0;
  for (int at : allocationOrder()) count += isFree(disk, at / DISK_SECTORS, at % DISK_SECTORS);
  return count;
}

// Counts data and list sectors together, both rounded up. An empty file still takes one list
// sector; 31232 bytes take 122 + 1 = 123, and one byte more takes 123 + 2 = 125.
int sectorsForSize(size_t size) {
  int data = static_cast<int>((size + SECTOR_SIZE - 1) / SECTOR_SIZE);
  int lists = std::max(1, (data + LIST_PAIRS - 1) / LIST_PAIRS);
  return data + lists;
}

// Proves that the bitmap can be relied on before a change: each sector in use has one holder and
// is marked used. Without this, a new file could be given a sector of another, or a delete could
// free a sector that two files share.
int checkForWrite(const DiskImage& disk, DiskCatalog& catalog, DiskProblem& problem) {
  if (readCatalog(disk, catalog, problem) != 0) return -1;
  if (catalog.damage.status != DiskStatus::Ok) {
    problem = catalog.damage;
    return -1;
  }
  if (checkGeometry(disk, problem) != 0) return -1;
  // Who holds each sector: -2 nobody, -1 the VTOC and the catalog, else a file's index.
  std::vector<int> owner(SECTOR_COUNT, -2);
  // Records one holder for a sector and fails if it already has one, even the same file, or if the
  // bitmap calls it free. For a shared sector, `name` is the later claimant and `other` the
  // earlier; an empty name stands for the VTOC or the catalog.
  auto claim = [&](int at, int who) {
    int track = at / DISK_SECTORS, sector = at % DISK_SECTORS;
    std::string name = who >= 0 ? catalog.files[who].name : "";
    if (owner[at] != -2) {
      problem.other = owner[at] >= 0 ? catalog.files[owner[at]].name : "";
      return failAt(problem, DiskStatus::Shared, track, sector, name);
    }
    owner[at] = who;
    if (isFree(disk, track, sector))
      return failAt(problem, DiskStatus::MarkedFree, track, sector, name);
    return 0;
  };
  // The VTOC and catalog are claimed before the files, so a file that points into them is reported
  // as the one at fault.
  if (claim(VTOC_TRACK * DISK_SECTORS, -1) != 0) return -1;
  for (const auto& [t, s] : catalog.sectors)
    if (claim(t * DISK_SECTORS + s, -1) != 0) return -1;
  for (size_t i = 0; i < catalog.files.size(); ++i) {
    FileSectors sectors;
    if (walkFile(disk, catalog.files[i], sectors, problem) != 0) return -1;
    for (int at : sectors.lists)
      if (claim(at, static_cast<int>(i)) != 0) return -1;
    for (int at : sectors.data)
      if (at >= 0 && claim(at, static_cast<int>(i)) != 0) return -1;
  }
  return 0;
}

// Works in two halves: checks, slot and sectors are settled first, then the sectors, bitmap and
// catalog entry are written. The type byte is stored as given, lock bit included.
int addFile(DiskImage& disk, const std::string& name, uint8_t type,
            const std::vector<uint8_t>& data, DiskProblem& problem) {
  DiskCatalog catalog;
  if (checkForWrite(disk, catalog, problem) != 0) return -1;
  for (const CatalogEntry& file : catalog.files) {
    // The comparison is exact, so names that differ only in case may stand side by side.
    if (file.name == name) {
      problem.name = name;
      return fail(problem, DiskStatus::Duplicate);
    }
  }
  // The first slot never used or freed by a delete takes the new entry.
  uint8_t* entry = nullptr;
  for (const auto& [t, s] : catalog.sectors) {
    for (int slot = 0; slot < CATALOG_SLOTS && !entry; ++slot) {
      uint8_t* e = entryAt(disk, t, s, slot);
      if (e[0] == 0 || e[0] == ENTRY_DELETED) entry = e;
    }
    if (entry) break;
  }
  if (!entry) {
    // Reports how many entries the catalog can hold: 15 catalog sectors of 7 slots give 105.
    problem.value = static_cast<long>(catalog.sectors.size()) * CATALOG_SLOTS;
    return fail(problem, DiskStatus::CatalogFull);
  }
  // This total must agree with the number of sectors the writing loop takes from `given`, one for
  // each list and one for each data sector, or that loop would run past its end.
  int total = sectorsForSize(data.size());
  std::vector<int> given;
  for (int at : allocationOrder()) {
    if (static_cast<int>(given.size()) == total) break;
    if (isFree(disk, at / DISK_SECTORS, at % DISK_SECTORS)) given.push_back(at);
  }
  if (static_cast<int>(given.size()) < total) {
    problem.need = total;
    problem.have = freeSectorCount(disk);
    return fail(problem, DiskStatus::Full);
  }
  // Nothing has been changed so far; from here on nothing can fail. Each list sector comes
  // before the data sectors it names.
  int dataSectors = static_cast<int>((data.size() + SECTOR_SIZE - 1) / SECTOR_SIZE);
  size_t next = 0;
  uint8_t* previousList = nullptr;
  int firstList = -1;
  // The `d == 0` test makes the loop run once for an empty file, which still needs a list. Each
  // round covers 122 data sectors, so the second list has file sector offset 122.
  for (int d = 0; d == 0 || d < dataSectors; d += LIST_PAIRS) {
    int listAt = given[next++];
    uint8_t* list = sectorAt(disk, listAt / DISK_SECTORS, listAt % DISK_SECTORS);
    std::memset(list, 0, SECTOR_SIZE);
    platform::writeWord(list + LIST_OFFSET, static_cast<uint16_t>(d));
    if (previousList) {
      previousList[1] = static_cast<uint8_t>(listAt / DISK_SECTORS);
      previousList[2] = static_cast<uint8_t>(listAt % DISK_SECTORS);
    } else {
      firstList = listAt;
    }
    for (int i = 0; i < LIST_PAIRS && d + i < dataSectors; ++i) {
      int at = given[next++];
      uint8_t* sector = sectorAt(disk, at / DISK_SECTORS, at % DISK_SECTORS);
      // Clearing first leaves zeros after the data in a partly filled last sector. For 300 bytes,
      // the second sector gets 300 - 256 = 44 bytes of data and 212 zeros.
      std::memset(sector, 0, SECTOR_SIZE);
      size_t from = static_cast<size_t>(d + i) * SECTOR_SIZE;
      std::memcpy(sector, data.data() + from, std::min<size_t>(SECTOR_SIZE, data.size() - from));
      list[LIST_FIRST_PAIR + 2 * i] = static_cast<uint8_t>(at / DISK_SECTORS);
      list[LIST_FIRST_PAIR + 2 * i + 1] = static_cast<uint8_t>(at % DISK_SECTORS);
    }
    previousList = list;
  }
  for (int at : given) markFree(disk, at / DISK_SECTORS, at % DISK_SECTORS, false);
  // The last sector handed out shows where allocation stopped: above track 17 it was moving
  // outward (1), below it inward (0xFF).
  int lastTrack = given.back() / DISK_SECTORS;
  vtoc(disk)[VTOC_LAST_TRACK] = static_cast<uint8_t>(lastTrack);
  vtoc(disk)[VTOC_DIRECTION] = lastTrack > VTOC_TRACK ? 1 : 0xFF;
  std::memset(entry, 0, ENTRY_SIZE);
  entry[0] = static_cast<uint8_t>(firstList / DISK_SECTORS);
  entry[1] = static_cast<uint8_t>(firstList % DISK_SECTORS);
  entry[ENTRY_TYPE] = type;
  // Names shorter than 30 characters are padded with spaces, and the high bit makes those 0xA0,
  // the form entryName undoes.
  for (size_t i = 0; i < FILE_NAME_LENGTH; ++i)
    entry[ENTRY_NAME + i] = static_cast<uint8_t>((i < name.size() ? name[i] : ' ') | 0x80);
  platform::writeWord(entry + ENTRY_COUNT, static_cast<uint16_t>(total));
  return 0;
}

// Frees the file's sectors in the bitmap and marks its entry deleted; the contents of the list and
// data sectors stay until they are reused. A locked file is refused.
int removeFile(DiskImage& disk, const std::string& name, DiskProblem& problem) {
  DiskCatalog catalog;
  int index = fileToChange(disk, catalog, name, Locked::Refused, problem);
  if (index < 0) return -1;
  const CatalogEntry& file = catalog.files[index];
  FileSectors sectors;
  // The walk is complete before the first sector is freed, so a failure cannot leave a file half
  // released.
  if (walkFile(disk, file, sectors, problem) != 0) return -1;
  for (int at : sectors.lists) markFree(disk, at / DISK_SECTORS, at % DISK_SECTORS, true);
  for (int at : sectors.data)
    if (at >= 0) markFree(disk, at / DISK_SECTORS, at % DISK_SECTORS, true);
  uint8_t* e = entryAt(disk, file.entryTrack, file.entrySector, file.slot);
  // The list track is saved over the last character of the name and must be copied before 0xFF
  // replaces it. The list sector in byte 1 stays, so the entry still tells where the list was.
  e[ENTRY_NAME + FILE_NAME_LENGTH - 1] = e[0];
  e[0] = ENTRY_DELETED;
  return 0;
}

// Locked files are allowed here, since unlocking has to reach them. Only the lock bit changes, and
// setting the state a file already has succeeds without effect.
int setFileLock(DiskImage& disk, const std::string& name, bool locked, DiskProblem& problem) {
  DiskCatalog catalog;
  int index = fileToChange(disk, catalog, name, Locked::Allowed, problem);
  if (index < 0) return -1;
  const CatalogEntry& file = catalog.files[index];
  uint8_t* e = entryAt(disk, file.entryTrack, file.entrySector, file.slot);
  e[ENTRY_TYPE] = locked ? static_cast<uint8_t>(e[ENTRY_TYPE] | TYPE_LOCKED)
                         : static_cast<uint8_t>(e[ENTRY_TYPE] & ~TYPE_LOCKED);
  return 0;
}

int renameCatalogFile(DiskImage& disk, const std::string& name, const std::string& newName,
                      DiskProblem& problem) {
  DiskCatalog catalog;
  int index = fileToChange(disk, catalog, name, Locked::Refused, problem);
  if (index < 0) return -1;
  const CatalogEntry& file = catalog.files[index];
  // The file itself is left out of the comparison, so giving it the name it already has is no
  // duplicate. Another file blocks the change only if its name matches exactly, case included.
  for (size_t i = 0; i < catalog.files.size(); ++i)
    if (static_cast<int>(i) != index && catalog.files[i].name == newName) {
      problem.name = newName;
      return fail(problem, DiskStatus::Duplicate);
    }
  uint8_t* e = entryAt(disk, file.entryTrack, file.entrySector, file.slot);
  // All 30 bytes are rewritten, so nothing of a longer old name remains behind a shorter new one.
  for (size_t i = 0; i < FILE_NAME_LENGTH; ++i)
    e[ENTRY_NAME + i] = static_cast<uint8_t>((i < newName.size() ? newName[i] : ' ') | 0x80);
  return 0;
}

}  // namespace sixdisk
