// ProDOS volumes: blocks of 512 bytes, the boot blocks 0 and 1, the volume directory from block 2
// (a chain of blocks, 13 entries of 39 bytes each, the first of the key block the directory's
// header), the volume bitmap (one bit a block, set for free, bit 7 of the first byte block 0),
// and files kept as a seedling (one data block), a sapling (an index block of 256 block numbers,
// low bytes in its first half, high bytes in its second) or a tree (a master index block of 128
// index blocks); block number 0 in an index is a hole of zeros (a sparse file). Subdirectories
// are files of storage type 0xD whose blocks form a directory of their own.
//
// Nothing here prints: each operation returns a ProResult naming what was wrong.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sixdisk {

constexpr size_t PRODOS_NAME_LENGTH = 15;
constexpr uint32_t PRODOS_MAX_EOF = 0xFFFFFF;  // three bytes
constexpr int VOLUME_DIRECTORY_BLOCKS = 4;

// Storage types (the high nibble of an entry's first byte).
constexpr uint8_t STORAGE_SEEDLING = 1;
constexpr uint8_t STORAGE_SAPLING = 2;
constexpr uint8_t STORAGE_TREE = 3;
constexpr uint8_t STORAGE_EXTENDED = 5;  // a data fork and a resource fork
constexpr uint8_t STORAGE_DIRECTORY = 0xD;

// File types users meet most.
constexpr uint8_t PRODOS_TXT = 0x04;
constexpr uint8_t PRODOS_BIN = 0x06;
constexpr uint8_t PRODOS_DIR = 0x0F;
constexpr uint8_t PRODOS_BAS = 0xFC;
constexpr uint8_t PRODOS_SYS = 0xFF;

// Access bits: destroy, rename, backup needed, write, read. A locked file keeps read only.
constexpr uint8_t ACCESS_DESTROY = 0x80;
constexpr uint8_t ACCESS_RENAME = 0x40;
constexpr uint8_t ACCESS_BACKUP = 0x20;
constexpr uint8_t ACCESS_WRITE = 0x02;
constexpr uint8_t ACCESS_READ = 0x01;
constexpr uint8_t ACCESS_UNLOCKED = ACCESS_DESTROY | ACCESS_RENAME | ACCESS_WRITE | ACCESS_READ;

// A date and time as ProDOS keeps them: date = year % 100 << 9 | month << 5 | day, time = hour
// << 8 | minute; 0 and 0 for none.
struct ProdosDate {
  uint16_t date = 0, time = 0;
};

// The date for a moment given as broken-down parts (year 1940-2039, else none).
ProdosDate prodosDate(int year, int month, int day, int hour, int minute);

struct ProdosEntry {
  std::string name;
  uint8_t storage = 0, type = 0, access = 0;
  uint16_t key = 0, blocksUsed = 0, aux = 0, headerPointer = 0;
  uint32_t eof = 0;
  ProdosDate created, modified;
  size_t block = 0;  // the directory block that holds the entry
  int index = 0;     // its place in that block, 0-12 (0 is the key block's header)
};

struct ProdosDirectory {
  std::string name;                  // the volume's or the subdirectory's
  std::vector<size_t> blocks;        // the directory's chain, key block first
  std::vector<ProdosEntry> entries;  // the live entries in order
  unsigned fileCount = 0;            // as the header says
  // What ended the chain early (a link outside the volume, back into the chain or to a block
  // that does not point back), when it did: the entries before it are read all the same.
  std::string damage;
  long damageBlock = -1;
};

struct ProdosVolumeInfo {
  std::string name;
  size_t totalBlocks = 0, bitmapBlock = 0, freeBlocks = 0;
  ProdosDate created;
};

enum class ProdosStatus {
  Ok,
  BadHeader,         // what: the field at fault
  DirectoryDamaged,  // name: the directory; block; what
  FileDamaged,       // name; block; what
  BlockShared,       // name, other; block
  MarkedFree,        // name; block
  CountWrong,        // name; need: counted, have: recorded; what
  UnknownStorage,    // name; value: the storage type
  NotFound,          // name: the path
  NotDirectory,      // name: the path
  IsDirectory,       // name: the path
  Duplicate,         // name
  BadName,           // name; what: the fault
  VolumeFull,        // need, have: blocks
  DirectoryFull,     // name: the directory; need: the entries it holds
  TooLarge,          // need: the bytes
  Locked,            // name
  NotEmpty,          // name; need: its files
};

struct [[nodiscard]] ProdosResult {
  ProdosStatus status = ProdosStatus::Ok;
  std::string name, other, what;
  long block = -1, value = -1, need = -1, have = -1;
  bool ok() const { return status == ProdosStatus::Ok; }
};

// Why a name cannot be a ProDOS name ("" when it can): 1 to 15 characters, a letter first, then
// letters, digits and dots. Lower case counts as capitals (see prodosName).
std::string prodosNameFault(const std::string& name);
std::string prodosName(const std::string& name);  // in capitals

// An empty volume of `blocks` blocks (16 to 65535): boot blocks 0 and 1 zero (a data disk), the
// volume directory in blocks 2-5, the bitmap from block 6.
void newProdosVolume(std::vector<uint8_t>& volume, const std::string& name, size_t blocks,
                     ProdosDate now);

// The volume directory's header and the free blocks of the bitmap. Reading checks only what it
// needs, so that a volume with damage elsewhere still lists.
ProdosResult readProdosVolume(const std::vector<uint8_t>& volume, ProdosVolumeInfo& info);

// The directory at `path` ("" or "/" the volume directory; "A/B" names inside it, found ignoring
// case), with its live entries.
ProdosResult readProdosDirectory(const std::vector<uint8_t>& volume, const std::string& path,
                                 ProdosDirectory& directory);

// The entry at `path`.
ProdosResult findProdosEntry(const std::vector<uint8_t>& volume, const std::string& path,
                             ProdosEntry& entry);

// A file's bytes up to its end of file, holes as zeros (the data fork of an extended file).
ProdosResult readProdosFile(const std::vector<uint8_t>& volume, const ProdosEntry& entry,
                            std::vector<uint8_t>& data);

// Before anything is written: the header, every directory's chain and entries, every file's
// index and data blocks inside the volume, no block claimed twice, every block in use marked so
// in the bitmap, and the counts of files and blocks as the entries say.
ProdosResult checkProdosVolume(const std::vector<uint8_t>& volume);

// Changes. Each checks the volume first and leaves it as it was on any error.
struct ProdosFile {
  uint8_t type = PRODOS_BIN;
  uint16_t aux = 0;
  std::vector<uint8_t> data;
};
// Adds a file at `path`; with `replace`, an existing file of that name is replaced once the new
// one fits in what it and the free blocks leave.
ProdosResult putProdosFile(std::vector<uint8_t>& volume, const std::string& path,
                           const ProdosFile& file, bool replace, ProdosDate now);
ProdosResult makeProdosDirectory(std::vector<uint8_t>& volume, const std::string& path,
                                 ProdosDate now);
ProdosResult removeProdosEntry(std::vector<uint8_t>& volume, const std::string& path);
ProdosResult lockProdosEntry(std::vector<uint8_t>& volume, const std::string& path, bool locked);
ProdosResult renameProdosEntry(std::vector<uint8_t>& volume, const std::string& path,
                               const std::string& newName);

// Blocks a file of `size` bytes takes when none of its blocks is a hole.
size_t prodosBlocksForSize(size_t size);

}  // namespace sixdisk
