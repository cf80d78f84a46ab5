// DOS 3.3 disk images: 35 tracks of 16 sectors of 256 bytes in DOS sector order, with the VTOC
// and its free-sector bitmap at track 17 sector 0, the catalog chain on track 17, and each file
// a chain of track/sector lists naming its data sectors. Nothing here prints: every operation
// returns 0 or -1 and says in a DiskProblem what was wrong, so the program chooses the words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sixdisk {

constexpr int DISK_TRACKS = 35;
constexpr int DISK_SECTORS = 16;
constexpr int SECTOR_SIZE = 256;
constexpr size_t DISK_IMAGE_SIZE = static_cast<size_t>(DISK_TRACKS) * DISK_SECTORS * SECTOR_SIZE;
constexpr int VTOC_TRACK = 17;
constexpr int LIST_PAIRS = 122;   // track/sector pairs in one list sector
constexpr int CATALOG_SLOTS = 7;  // file entries in one catalog sector
constexpr size_t FILE_NAME_LENGTH = 30;
constexpr int DEFAULT_VOLUME = 254;

// The type byte of a catalog entry: the type bits, and 0x80 for a locked file.
constexpr uint8_t TYPE_TEXT = 0x00;
constexpr uint8_t TYPE_INTEGER = 0x01;
constexpr uint8_t TYPE_APPLESOFT = 0x02;
constexpr uint8_t TYPE_BINARY = 0x04;
constexpr uint8_t TYPE_LOCKED = 0x80;

struct DiskImage {
  std::vector<uint8_t> bytes;  // DISK_IMAGE_SIZE bytes
};

// What went wrong, for the program's message. Fields that do not apply stay -1 or empty.
enum class DiskStatus {
  Ok = 0,
  BadSize,          // value: the image's size
  BadVtoc,          // offset: the VTOC field; value: what it holds; need: what it must
  CatalogOutside,   // track, sector: a catalog link outside the disk
  CatalogLoop,      // track, sector: a catalog sector met twice
  ListOutside,      // name; track, sector: a track/sector list link outside the disk
  ListLoop,         // name; track, sector: a list sector met twice
  DataOutside,      // name; track, sector: a data sector outside the disk
  MarkedFree,       // name ("" for the catalog); track, sector: in use, marked free
  Shared,           // name, other; track, sector: a sector two owners claim
  Full,             // need, have: sectors
  CatalogFull,      // value: the entries the catalog holds
  Duplicate,        // name
  NotFound,         // name
  Locked,           // name
  CatalogIntoVtoc,  // track, sector: a catalog link to the VTOC, which is no catalog sector
};

struct DiskProblem {
  DiskStatus status = DiskStatus::Ok;
  std::string name, other;
  int track = -1, sector = -1;
  int offset = -1;
  long value = -1;
  long need = -1, have = -1;
};

// One live file of the catalog, and where its entry lives.
struct CatalogEntry {
  int entryTrack, entrySector, slot;
  int listTrack, listSector;
  uint8_t type;      // the type byte, lock flag included
  std::string name;  // the 30 name bytes without their high bits and trailing blanks
  int sectorCount;   // as the entry records it
};

struct DiskCatalog {
  int volume = 0;
  std::vector<CatalogEntry> files;
  std::vector<std::pair<int, int>> sectors;  // the catalog chain, in order
  // What ended the chain early (a link off the disk, back into the chain or to the VTOC), or
  // DiskStatus::Ok when it ended with a track of 0. The entries before the damage are in `files`.
  DiskProblem damage;
};

// The sectors a file occupies: its list sectors in chain order, and its data sectors in file
// order (track * 16 + sector, or -1 for a hole: a pair whose track is 0).
struct FileSectors {
  std::vector<int> lists;
  std::vector<int> data;
};

// An empty data disk: the VTOC with every sector free except track 17 (VTOC and catalog) and
// track 0, whose number means "none" in the lists and links; the catalog chain from sector 15
// down to sector 1.
void newDisk(DiskImage& disk, int volume);

// Checks the image's size and the VTOC's link to the catalog, and gathers the live files (entries
// neither unused nor deleted) along the chain, as far as it can be followed: a chain that ends in a
// bad link is kept up to it and the damage noted in catalog.damage, since DOS too lists the files
// before it. The VTOC's geometry fields matter only to a change (see checkForWrite).
[[nodiscard]] int readCatalog(const DiskImage& disk, DiskCatalog& catalog, DiskProblem& problem);

// The index in catalog.files of the file named `name`: an exact match first, else the first
// match ignoring case; -1 when there is none.
int findCatalogFile(const DiskCatalog& catalog, const std::string& name);

// Follows a file's track/sector lists, checking every link and pair against the disk.
[[nodiscard]] int walkFile(const DiskImage& disk, const CatalogEntry& file, FileSectors& sectors,
                           DiskProblem& problem);

// The file's data sectors end to end, holes as zeros.
[[nodiscard]] int readFileData(const DiskImage& disk, const CatalogEntry& file,
                               std::vector<uint8_t>& data, DiskProblem& problem);

// Sectors a file may be given that the bitmap marks free.
int freeSectorCount(const DiskImage& disk);

// Sectors a file of `size` data bytes takes: its data sectors and its list sectors.
int sectorsForSize(size_t size);

// Adds a file of the given type byte and data bytes. The image is left as it was on any error:
// a damaged image (see checkForWrite), a duplicate name, a full catalog or a full disk.
[[nodiscard]] int addFile(DiskImage& disk, const std::string& name, uint8_t type,
                          const std::vector<uint8_t>& data, DiskProblem& problem);

// Deletes a file as DOS does (its sectors freed, its entry's first byte 0xFF with the list track
// kept in the entry's last name byte); a locked file is refused.
[[nodiscard]] int removeFile(DiskImage& disk, const std::string& name, DiskProblem& problem);

// Gives a file another name; a locked file is refused, as is a name already on the disk.
[[nodiscard]] int renameCatalogFile(DiskImage& disk, const std::string& name,
                                    const std::string& newName, DiskProblem& problem);

// Sets or clears a file's lock flag.
[[nodiscard]] int setFileLock(DiskImage& disk, const std::string& name, bool locked,
                              DiskProblem& problem);

// Before anything is written: the VTOC's geometry fields hold what DOS's allocator expects (35
// tracks, 16 sectors of 256 bytes, 122 pairs a list), the catalog chain is whole, every live
// file's sectors are sound, no sector
// belongs to two owners, and none in use is marked free, so that a change cannot hand out a
// sector that holds data.
[[nodiscard]] int checkForWrite(const DiskImage& disk, DiskCatalog& catalog, DiskProblem& problem);

}  // namespace sixdisk
