/*
 * Reads, checks and changes ProDOS volumes held whole in memory as a byte vector in block order. A
 * path goes through locate, which walks the directories from block 2 and hands back the last
 * directory and the entry in it; fileBlocks then turns an entry into block numbers. Operations
 * that change an existing volume run checkProdosVolume first, since the allocator relies on the
 * bitmap to tell which blocks hold nothing. Adding and removing work on a copy and swap it in at
 * the end, so an error leaves the volume as it was, while lock and rename edit their few bytes in
 * place after the last test.
 */
#include "sixdisk/prodos.h"

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "sixdisk/image.h"

namespace sixdisk {

namespace {

// 13 entries of 39 bytes after the 4 link bytes fill 511 of a block's 512 bytes, so an entry does
// not cross a block boundary.
constexpr size_t ENTRY_LENGTH = 0x27;
constexpr int ENTRIES_PER_BLOCK = 13;
constexpr size_t VOLUME_KEY = 2;
constexpr size_t BITMAP_START = 6;  // after the volume directory's four blocks
// One bit a block: 4096 blocks to a bitmap block, so a 280-block floppy needs one and a volume of
// 65535 blocks needs 16.
constexpr size_t BITS_PER_BITMAP_BLOCK = BLOCK_SIZE * 8;
constexpr size_t TREE_INDEXES = 128;  // a master index names at most 128 index blocks

// A directory block: 0x00 previous block, 0x02 next block (0: none), 0x04 13 entries of 39 bytes.
// File entry: 0x00 storage type << 4 | name length, 0x01 name (15), 0x10 file type, 0x11 key
// block, 0x13 blocks used, 0x15 end of file (3 bytes), 0x18 created (date, time), 0x1C version,
// 0x1D minimum version, 0x1E access, 0x1F auxiliary type, 0x21 modified, 0x25 the key block of
// the directory that holds it.
constexpr size_t E_NAME = 0x01, E_TYPE = 0x10, E_KEY = 0x11, E_USED = 0x13, E_EOF = 0x15,
                 E_CREATED = 0x18, E_ACCESS = 0x1E, E_AUX = 0x1F, E_MODIFIED = 0x21,
                 E_HEADER = 0x25;
// Header (entry 0 of a directory's key block): 0x00 0xF (volume) or 0xE (subdirectory) << 4 |
// name length, 0x01 name, 0x10 (subdirectory: 0x75), 0x18 created, 0x1E access, 0x1F entry
// length (0x27), 0x20 entries per block (13), 0x21 file count (word); volume: 0x23 bitmap block,
// 0x25 total blocks; subdirectory: 0x23 the block of its entry in the parent, 0x25 that entry's
// number there (from 1), 0x26 entry length.
constexpr size_t H_RESERVED = 0x10, H_ENTRY_LENGTH = 0x1F, H_PER_BLOCK = 0x20, H_FILE_COUNT = 0x21,
                 H_BITMAP = 0x23, H_TOTAL = 0x25, H_PARENT = 0x23, H_PARENT_ENTRY = 0x25,
                 H_PARENT_LENGTH = 0x26;
constexpr uint8_t SUBDIRECTORY_MARK = 0x75;
constexpr uint8_t STORAGE_VOLUME_HEADER = 0xF, STORAGE_SUBDIRECTORY_HEADER = 0xE;

// Plain arithmetic without a bounds test: a block number read from the volume must be compared
// with totalBlocks before it comes here. The pointer is good until the vector is resized or
// swapped.
const uint8_t* blockAt(const std::vector<uint8_t>& v, size_t block) {
  return v.data() + block * BLOCK_SIZE;
}
uint8_t* blockAt(std::vector<uint8_t>& v, size_t block) { return v.data() + block * BLOCK_SIZE; }
// Index 0 to 12 within the block; the 4 skipped bytes are the previous and next links. Index 12
// starts at 4 + 12 * 39 = 472.
const uint8_t* entryAt(const std::vector<uint8_t>& v, size_t block, int index) {
  return blockAt(v, block) + 4 + static_cast<size_t>(index) * ENTRY_LENGTH;
}
uint8_t* entryAt(std::vector<uint8_t>& v, size_t block, int index) {
  return blockAt(v, block) + 4 + static_cast<size_t>(index) * ENTRY_LENGTH;
}
const uint8_t* volumeHeader(const std::vector<uint8_t>& v) { return entryAt(v, VOLUME_KEY, 0); }

// The size the header claims, which may be less than the vector holds; block checks go by this
// figure. prodosScore has to accept the volume first, because that is what proves the claim fits
// the bytes.
size_t totalBlocks(const std::vector<uint8_t>& v) {
  return platform::readWord(volumeHeader(v) + H_TOTAL);
}
size_t bitmapBlock(const std::vector<uint8_t>& v) {
  return platform::readWord(volumeHeader(v) + H_BITMAP);
}
// Rounds up, since a partly used bitmap block still takes a whole one: 4096 blocks give 1, 4097
// give 2.
size_t bitmapBlocks(size_t total) {
  return (total + BITS_PER_BITMAP_BLOCK - 1) / BITS_PER_BITMAP_BLOCK;
}

// A set bit means free, and the high bit of a byte stands for the lowest block: block 10 is in
// byte 1, shifted down by 7 - 2 = 5, which is mask 0x20. The bitmap's blocks are consecutive, so
// the byte index may run past the first of them.
bool blockFree(const std::vector<uint8_t>& v, size_t block) {
  const uint8_t* map = blockAt(v, bitmapBlock(v));
  return (map[block / 8] >> (7 - block % 8)) & 1;
}
// Must pick the same bit as blockFree: for block 10, 0x80 >> 2 is 0x20 again. It changes the
// bitmap alone; the block's own bytes stay until allocate clears them for a new owner.
void markBlock(std::vector<uint8_t>& v, size_t block, bool free) {
  uint8_t* map = blockAt(v, bitmapBlock(v));
  uint8_t bit = static_cast<uint8_t>(0x80 >> (block % 8));
  map[block / 8] = free ? static_cast<uint8_t>(map[block / 8] | bit)
                        : static_cast<uint8_t>(map[block / 8] & ~bit);
}

// The end of file is a 24-bit little-endian number, so the largest that fits is 16777215.
uint32_t read3(const uint8_t* p) { return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16; }
void write3(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
ProdosDate readDate(const uint8_t* p) { return {platform::readWord(p), platform::readWord(p + 2)}; }
void writeDate(uint8_t* p, ProdosDate d) {
  platform::writeWord(p, d.date);
  platform::writeWord(p + 2, d.time);
}

// An index block's n-th block number: low byte in the first half, high byte in the second.
size_t indexPointer(const uint8_t* index, size_t n) { return index[n] | index[256 + n] << 8; }
// The two halves of a block number lie 256 bytes apart: block 0x0123 for n = 5 puts 0x23 at byte 5
// and 0x01 at byte 261. n must be below 256.
void setIndexPointer(uint8_t* index, size_t n, size_t block) {
  index[n] = static_cast<uint8_t>(block);
  index[256 + n] = static_cast<uint8_t>(block >> 8);
}

// Works for entries and directory headers alike, since both keep the length in the low four bits
// of byte 0 and the name right after. The high bit of each character is dropped.
std::string nameOf(const uint8_t* e) {
  std::string name;
  for (int i = 0; i < (e[0] & 0x0F); ++i) name += static_cast<char>(e[E_NAME + i] & 0x7F);
  return name;
}
// Storage type and length share byte 0: a type of 2 with the name "A.B" gives 0x23. The name must
// have passed prodosNameFault, because a longer one would spill into the length's upper bits and
// the fields behind the name. Clearing all 15 bytes first keeps the tail of a longer old name from
// staying behind.
void writeName(uint8_t* e, uint8_t storage, const std::string& name) {
  e[0] = static_cast<uint8_t>(storage << 4 | name.size());
  std::memset(e + E_NAME, 0, PRODOS_NAME_LENGTH);
  std::memcpy(e + E_NAME, name.data(), name.size());
}

// Copies the fields out and records where the entry lies, so that a change can find it again with
// entryAt(block, index) even in a copy of the volume.
ProdosEntry entryFrom(const uint8_t* e, size_t block, int index) {
  ProdosEntry entry;
  entry.name = nameOf(e);
  entry.storage = e[0] >> 4;
  entry.type = e[E_TYPE];
  entry.key = platform::readWord(e + E_KEY);
  entry.blocksUsed = platform::readWord(e + E_USED);
  entry.eof = read3(e + E_EOF);
  entry.created = readDate(e + E_CREATED);
  entry.access = e[E_ACCESS];
  entry.aux = platform::readWord(e + E_AUX);
  entry.modified = readDate(e + E_MODIFIED);
  entry.headerPointer = platform::readWord(e + E_HEADER);
  entry.block = block;
  entry.index = index;
  return entry;
}

ProdosResult failure(ProdosStatus status, const std::string& name = "",
                     const std::string& what = "") {
  ProdosResult r;
  r.status = status;
  r.name = name;
  r.what = what;
  return r;
}
ProdosResult failureAt(ProdosStatus status, const std::string& name, long block,
                       const std::string& what) {
  ProdosResult r = failure(status, name, what);
  r.block = block;
  return r;
}

// Compares without regard to case by raising both sides, so a path typed in lower case finds its
// entry.
bool sameName(const std::string& a, const std::string& b) { return prodosName(a) == prodosName(b); }

// The parts of a path: "/VOLUME/A/B", "A/B" and "A/B/" alike give A and B (the volume's own name
// may lead a path that starts with "/").
std::vector<std::string> splitPath(const std::vector<uint8_t>& v, const std::string& path) {
  // The added slash closes the last part, and empty parts are dropped, so doubled and trailing
  // slashes do no harm. An empty path or "/" gives no parts.
  std::vector<std::string> parts;
  std::string part;
  for (char c : path + "/") {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  // Compared with the volume's name just for a path that starts with a slash; "/A/B" on a volume
  // of another name keeps A as a directory.
  if (!path.empty() && path[0] == '/' && !parts.empty() &&
      sameName(parts[0], nameOf(volumeHeader(v))))
    parts.erase(parts.begin());
  return parts;
}

// The first `count` parts in capitals, which locate uses to name the directory at which a search
// stopped.
std::string joinPath(const std::vector<std::string>& parts, size_t count) {
  std::string path;
  for (size_t i = 0; i < count; ++i) path += (i ? "/" : "") + prodosName(parts[i]);
  return path;
}

// A directory's chain of blocks from its key block: each in the volume, each pointing back at the
// one before, none met twice.
ProdosResult directoryChain(const std::vector<uint8_t>& v, size_t key, const std::string& name,
                            std::vector<size_t>& blocks) {
  // On an error the blocks gathered so far stay in `blocks`; readDirectoryAt depends on that to
  // list the entries before the damage. `previous` starts at 0 because a key block must point back
  // at nothing.
  blocks.clear();
  size_t total = totalBlocks(v), previous = 0, block = key;
  std::vector<bool> seen(total, false);
  while (block != 0) {
    // The range test has to come first, as both `seen` and blockAt are indexed with this number.
    // Blocks 0 and 1 hold the boot code and cannot be part of a directory.
    if (block >= total || block < VOLUME_KEY)
      return failureAt(ProdosStatus::DirectoryDamaged, name, static_cast<long>(block),
                       "a link outside the volume");
    // Without this test a chain that closes on itself could be followed for ever.
    if (seen[block])
      return failureAt(ProdosStatus::DirectoryDamaged, name, static_cast<long>(block),
                       "a chain that comes back");
    if (platform::readWord(blockAt(v, block)) != previous)
      return failureAt(ProdosStatus::DirectoryDamaged, name, static_cast<long>(block),
                       "a block that does not point back");
    seen[block] = true;
    blocks.push_back(block);
    previous = block;
    block = platform::readWord(blockAt(v, block) + 2);
  }
  return {};
}

ProdosResult readDirectoryAt(const std::vector<uint8_t>& v, size_t key, const std::string& name,
                             ProdosDirectory& dir) {
  dir = ProdosDirectory();
  // A chain that breaks after its first block still counts as readable: the sound part is listed
  // and the break goes into dir.damage. Callers that mean to write must look at that field, as
  // checkProdosVolume does. With not even the key block sound there is nothing to list.
  if (ProdosResult r = directoryChain(v, key, name, dir.blocks); !r.ok()) {
    if (dir.blocks.empty()) return r;
    dir.damage = r.what;
    dir.damageBlock = r.block;
  }
  const uint8_t* h = entryAt(v, key, 0);
  uint8_t kind = h[0] >> 4;
  // The second half asks for a volume header exactly when the key is block 2, so neither a
  // subdirectory entry leading to a stray volume header nor a subdirectory header at block 2 is
  // accepted.
  if ((kind != STORAGE_VOLUME_HEADER && kind != STORAGE_SUBDIRECTORY_HEADER) ||
      (kind == STORAGE_VOLUME_HEADER) != (key == VOLUME_KEY))
    return failureAt(ProdosStatus::DirectoryDamaged, name, static_cast<long>(key),
                     "no directory header");
  // Every entry address in this code is computed from the fixed 39 and 13, so a directory with
  // another layout would be read at the wrong places.
  if (h[H_ENTRY_LENGTH] != ENTRY_LENGTH || h[H_PER_BLOCK] != ENTRIES_PER_BLOCK)
    return failureAt(ProdosStatus::DirectoryDamaged, name, static_cast<long>(key),
                     "entries not of 39 bytes, 13 a block");
  dir.name = nameOf(h);
  dir.fileCount = platform::readWord(h + H_FILE_COUNT);
  // Entry 0 is skipped in the key block alone, where it is the header; later blocks use all 13. A
  // storage type of 0 marks an unused or deleted slot.
  for (size_t block : dir.blocks)
    for (int i = block == key ? 1 : 0; i < ENTRIES_PER_BLOCK; ++i) {
      const uint8_t* e = entryAt(v, block, i);
      if (e[0] >> 4) dir.entries.push_back(entryFrom(e, block, i));
    }
  return {};
}

// Where a path leads: the directory that holds its last part (its key block, and the entry of that
// directory in its own parent, for growing it), and the entry itself when it exists.
struct Located {
  size_t directoryKey = VOLUME_KEY;
  bool directoryHasEntry = false;  // false for the volume directory
  // Holds a meaningful value when directoryHasEntry is set; addDirectoryBlock needs it to raise
  // the directory's recorded size.
  ProdosEntry directoryEntry;
  ProdosDirectory directory;
  std::string leaf, directoryPath;
  bool found = false;
  // Holds a meaningful value when `found` is set.
  ProdosEntry entry;
};

// The path of what locate looked for, as messages name it ("DIR/NAME", or "NAME" at the top).
std::string locatedPath(const Located& at) {
  return at.directoryPath.empty() ? prodosName(at.leaf)
                                  : at.directoryPath + "/" + prodosName(at.leaf);
}

// A missing last part is no error here: `found` stays false and the caller decides, because adding
// wants a free name and reading wants a taken one. A missing or non-directory part on the way does
// fail. The directory returned may carry damage.
ProdosResult locate(const std::vector<uint8_t>& v, const std::string& path, Located& at) {
  std::vector<std::string> parts = splitPath(v, path);
  at = Located();
  if (parts.empty()) return failure(ProdosStatus::BadName, path, "names no file");
  at.leaf = parts.back();
  if (ProdosResult r = readDirectoryAt(v, VOLUME_KEY, "/", at.directory); !r.ok()) return r;
  // Descends through all parts but the last. For "A/B/C" it runs for A and B, leaving `at`
  // describing B as the directory and C as the leaf.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const ProdosEntry* next = nullptr;
    for (const ProdosEntry& e : at.directory.entries)
      if (sameName(e.name, parts[i])) next = &e;
    if (!next) return failure(ProdosStatus::NotFound, joinPath(parts, i + 1));
    if (next->storage != STORAGE_DIRECTORY)
      return failure(ProdosStatus::NotDirectory, joinPath(parts, i + 1));
    // Copied before the next readDirectoryAt, which replaces the entry list that `next` points
    // into.
    at.directoryEntry = *next;
    at.directoryHasEntry = true;
    at.directoryKey = next->key;
    at.directoryPath = joinPath(parts, i + 1);
    if (ProdosResult r = readDirectoryAt(v, at.directoryKey, at.directoryPath, at.directory);
        !r.ok())
      return r;
  }
  for (const ProdosEntry& e : at.directory.entries)
    if (sameName(e.name, at.leaf)) {
      at.found = true;
      at.entry = e;
    }
  return {};
}

// The blocks of a file: its index blocks (master first) and, for each block of the file that is
// no hole, its number in the file and on the volume.
struct FileBlocks {
  std::vector<size_t> index;
  std::vector<std::pair<size_t, size_t>> data;
};

// Resolves one fork to its blocks, appending to `blocks`. The three layouts differ in depth: a
// seedling's key is its data block, a sapling's key is an index block, a tree's key is a master
// index of index blocks. The storage type must already be one of these three.
ProdosResult forkBlocks(const std::vector<uint8_t>& v, uint8_t storage, size_t key,
                        const std::string& name, FileBlocks& blocks) {
  size_t total = totalBlocks(v);
  // Applied to each number taken from the volume before it is used as an address; blocks 0 and 1
  // belong to the boot code.
  auto outside = [&](size_t b) { return b >= total || b < VOLUME_KEY; };
  auto bad = [&](size_t b) {
    return failureAt(ProdosStatus::FileDamaged, name, static_cast<long>(b),
                     "a block outside the volume");
  };
  if (outside(key)) return bad(key);
  if (storage == STORAGE_SEEDLING) {
    blocks.data.push_back({0, key});
    return {};
  }
  std::vector<std::pair<size_t, size_t>> indexes;  // (first file block, index block)
  if (storage == STORAGE_SAPLING) {
    indexes.push_back({0, key});
  } else {
    blocks.index.push_back(key);
    const uint8_t* master = blockAt(v, key);
    // A zero in the master leaves out 256 file blocks at once. Index block j covers file blocks
    // from j * 256, so the one at j = 2 starts at block 512.
    for (size_t j = 0; j < TREE_INDEXES; ++j) {
      size_t b = indexPointer(master, j);
      if (b == 0) continue;
      if (outside(b)) return bad(b);
      indexes.push_back({j * 256, b});
    }
  }
  for (auto [first, b] : indexes) {
    blocks.index.push_back(b);
    const uint8_t* index = blockAt(v, b);
    // Zero means a hole: it is passed over, and the reader's zero-filled buffer supplies its
    // bytes. With first = 512 and i = 3 the pair records file block 515.
    for (size_t i = 0; i < 256; ++i) {
      size_t d = indexPointer(index, i);
      if (d == 0) continue;
      if (outside(d)) return bad(d);
      blocks.data.push_back({first + i, d});
    }
  }
  return {};
}

// An extended file's key block holds two small entries, the data fork's at 0x000 and the
// resource fork's at 0x100: storage type, key block (word), blocks used (word), end of file (3).
ProdosResult fileBlocks(const std::vector<uint8_t>& v, const ProdosEntry& e,
                        const std::string& name, FileBlocks& blocks, bool dataForkOnly = false) {
  // Gives the blocks of any file that is not a directory. The three plain types are consecutive,
  // so a range test covers them; anything else but an extended file is refused with its type in
  // `value`.
  blocks = FileBlocks();
  if (e.storage >= STORAGE_SEEDLING && e.storage <= STORAGE_TREE)
    return forkBlocks(v, e.storage, e.key, name, blocks);
  if (e.storage != STORAGE_EXTENDED) {
    ProdosResult r = failure(ProdosStatus::UnknownStorage, name);
    r.value = e.storage;
    return r;
  }
  if (e.key >= totalBlocks(v) || e.key < VOLUME_KEY)
    return failureAt(ProdosStatus::FileDamaged, name, e.key, "a block outside the volume");
  // The extended key block is itself part of the file's block count and must be freed with it.
  blocks.index.push_back(e.key);
  // Reading needs the data fork alone, while checking and freeing need both, or the resource
  // fork's blocks would go unclaimed and stay marked used.
  for (size_t fork = 0; fork < (dataForkOnly ? 1u : 2u); ++fork) {
    const uint8_t* f = blockAt(v, e.key) + fork * 256;
    if (f[0] < STORAGE_SEEDLING || f[0] > STORAGE_TREE)
      return failureAt(ProdosStatus::FileDamaged, name, e.key, "a fork of no known storage type");
    FileBlocks forkPart;
    if (ProdosResult r = forkBlocks(v, f[0], platform::readWord(f + 1), name, forkPart); !r.ok())
      return r;
    blocks.index.insert(blocks.index.end(), forkPart.index.begin(), forkPart.index.end());
    // Both forks number their blocks from 0, so the resource fork's data must stay out of `data`,
    // or a reader would write it over the data fork's bytes.
    if (fork == 0)
      blocks.data = forkPart.data;
    else
      for (auto d : forkPart.data) blocks.index.push_back(d.second);  // counted, not read
  }
  return {};
}

// Goes through the volume's blocks up to the header's total, so spare bits at the end of the
// bitmap are not counted.
size_t countFree(const std::vector<uint8_t>& v) {
  size_t n = 0, total = totalBlocks(v);
  for (size_t b = 0; b < total; ++b) n += blockFree(v, b);
  return n;
}

// Takes `count` free blocks, lowest first, and marks them used; false when there are not so many.
bool allocate(std::vector<uint8_t>& v, size_t count, std::vector<size_t>& given) {
  // Nothing is marked until enough blocks are found, so a refusal leaves the bitmap untouched.
  given.clear();
  size_t total = totalBlocks(v);
  for (size_t b = 0; b < total && given.size() < count; ++b)
    if (blockFree(v, b)) given.push_back(b);
  if (given.size() < count) return false;
  for (size_t b : given) {
    markBlock(v, b, false);
    // Later steps count on zeroed blocks: unset index pointers read as holes, a new directory
    // block has no next link and no entries, and the end of a last data block is clean.
    std::memset(blockAt(v, b), 0, BLOCK_SIZE);
  }
  return true;
}

// Only bitmap bits change. `blocks` must come from fileBlocks with both forks, whose index list
// also carries the resource fork's data.
void freeFile(std::vector<uint8_t>& v, const FileBlocks& blocks) {
  for (size_t b : blocks.index) markBlock(v, b, true);
  for (auto [n, b] : blocks.data) markBlock(v, b, true);
}

// `key` is the directory's key block, where the header lies, whichever block holds the entry. The
// count must match the live entries or the next checkProdosVolume refuses the volume.
void addToFileCount(std::vector<uint8_t>& v, size_t key, int delta) {
  uint8_t* h = entryAt(v, key, 0);
  platform::writeWord(h + H_FILE_COUNT,
                      static_cast<uint16_t>(platform::readWord(h + H_FILE_COUNT) + delta));
}

// A free entry of the directory for a new name: the first unused slot, else (a subdirectory only;
// the volume directory keeps its four blocks) a block added to the chain. `extra` says whether a
// block must be found for it; the slot's block is then 0 until addDirectoryBlock.
struct Slot {
  size_t block = 0;
  int index = 0;
  bool needsBlock = false;
};

ProdosResult findSlot(const Located& at, Slot& slot) {
  // A slot is free when no listed entry has its block and index, which makes deleted slots
  // available again. The header's place in the key block is left out.
  for (size_t block : at.directory.blocks)
    for (int i = block == at.directoryKey ? 1 : 0; i < ENTRIES_PER_BLOCK; ++i) {
      bool used = false;
      for (const ProdosEntry& e : at.directory.entries)
        if (e.block == block && e.index == i) used = true;
      if (!used) {
        slot = {block, i, false};
        return {};
      }
    }
  // A directory entry's block count would allow more, but growth stops at 65535 / 512 = 127
  // blocks. `need` carries the number of entries already there.
  if (!at.directoryHasEntry || at.directory.blocks.size() >= 0xFFFF / BLOCK_SIZE) {
    ProdosResult r =
        failure(ProdosStatus::DirectoryFull, at.directoryHasEntry ? at.directoryPath : "/");
    r.need = static_cast<long>(at.directory.entries.size());
    return r;
  }
  slot = {0, 0, true};
  return {};
}

// Links the block behind the last one in both directions, as directoryChain demands. The block
// must come from allocate, whose zeros end the chain and leave all its slots unused; the new name
// takes slot 0, for there is no header here.
void addDirectoryBlock(std::vector<uint8_t>& v, Located& at, Slot& slot, size_t block) {
  size_t last = at.directory.blocks.back();
  platform::writeWord(blockAt(v, last) + 2, static_cast<uint16_t>(block));
  platform::writeWord(blockAt(v, block), static_cast<uint16_t>(last));
  // The directory's size is kept in its parent's entry, not in its own header. A directory of 1
  // block and 512 bytes becomes 2 blocks and 1024; without this checkProdosVolume would report a
  // wrong block count.
  uint8_t* e = entryAt(v, at.directoryEntry.block, at.directoryEntry.index);
  platform::writeWord(e + E_USED, static_cast<uint16_t>(platform::readWord(e + E_USED) + 1));
  write3(e + E_EOF, read3(e + E_EOF) + static_cast<uint32_t>(BLOCK_SIZE));
  slot = {block, 0, false};
}

bool allZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// A file's layout for its bytes: storage type, which of its blocks hold data (block 0 always, so
// that its key leads somewhere; a block of zeros elsewhere is a hole) and which index blocks of a
// tree are needed.
struct Layout {
  uint8_t storage = STORAGE_SEEDLING;
  size_t dataBlocks = 1;
  // One flag a data block, and one an index block for a tree; indexKept stays empty for the other
  // types.
  std::vector<bool> dataKept, indexKept;
  // Data and index blocks together, as the entry's block count records them. A block for a growing
  // directory is not included.
  size_t blocksNeeded = 0;
};

Layout layoutFor(const std::vector<uint8_t>& data, bool sparse) {
  Layout l;
  // An empty file still gets one block: 0 and 512 bytes give 1, 513 give 2.
  l.dataBlocks = std::max<size_t>(1, (data.size() + BLOCK_SIZE - 1) / BLOCK_SIZE);
  // The type follows the length, holes included: up to 256 blocks (131072 bytes) one index block
  // is enough, beyond that a master index is needed even if most blocks are zeros.
  l.storage = l.dataBlocks == 1     ? STORAGE_SEEDLING
              : l.dataBlocks <= 256 ? STORAGE_SAPLING
                                    : STORAGE_TREE;
  l.dataKept.assign(l.dataBlocks, true);
  if (sparse)
    for (size_t i = 1; i < l.dataBlocks; ++i) {
      size_t from = i * BLOCK_SIZE;
      // The last block may be short, so only the bytes present are tested.
      l.dataKept[i] = !allZero(data.data() + from, std::min(BLOCK_SIZE, data.size() - from));
    }
  l.blocksNeeded = static_cast<size_t>(std::count(l.dataKept.begin(), l.dataKept.end(), true));
  if (l.storage == STORAGE_SAPLING) l.blocksNeeded += 1;
  if (l.storage == STORAGE_TREE) {
    // An index block is needed when at least one of its 256 data blocks is kept. For 300 blocks
    // whose last 44 are zeros, indexes is 2 but only the first is kept: 256 data blocks, 1 index
    // and the master make 258.
    size_t indexes = (l.dataBlocks + 255) / 256;
    l.indexKept.assign(indexes, false);
    for (size_t i = 0; i < l.dataBlocks; ++i)
      if (l.dataKept[i]) l.indexKept[i / 256] = true;
    l.blocksNeeded +=
        1 + static_cast<size_t>(std::count(l.indexKept.begin(), l.indexKept.end(), true));
  }
  return l;
}

// Writes the file's blocks from `given` (index blocks first) and returns its key block.
size_t writeFileBlocks(std::vector<uint8_t>& v, const Layout& l, const std::vector<uint8_t>& data,
                       const std::vector<size_t>& given, size_t& next) {
  // Takes the next block for file block i and copies its bytes, which may be fewer than 512 at the
  // end or none for an empty file. The vector keeps its size throughout, so pointers from blockAt
  // remain good while blocks are filled.
  auto takeData = [&](size_t i) {
    size_t b = given[next++];
    size_t from = i * BLOCK_SIZE;
    if (from < data.size())
      std::memcpy(blockAt(v, b), data.data() + from, std::min(BLOCK_SIZE, data.size() - from));
    return b;
  };
  // `next` continues where the caller left it, as the first block may have gone to the directory.
  // The blocks taken from here on must add up to blocksNeeded, so a change to this order of work
  // has to agree with layoutFor.
  if (l.storage == STORAGE_SEEDLING) return takeData(0);
  size_t key = given[next++];
  if (l.storage == STORAGE_SAPLING) {
    for (size_t i = 0; i < l.dataBlocks; ++i)
      if (l.dataKept[i]) setIndexPointer(blockAt(v, key), i, takeData(i));
    return key;
  }
  // An index that is not kept leaves 0 in the master, which forkBlocks reads as a hole of 256
  // blocks.
  for (size_t j = 0; j < l.indexKept.size(); ++j) {
    if (!l.indexKept[j]) continue;
    size_t index = given[next++];
    setIndexPointer(blockAt(v, key), j, index);
    // i counts through the file, while the pointer's place counts within its index block: file
    // block 300 is entry 44 of index 1.
    for (size_t i = j * 256; i < std::min(l.dataBlocks, (j + 1) * 256); ++i)
      if (l.dataKept[i]) setIndexPointer(blockAt(v, index), i - j * 256, takeData(i));
  }
  return key;
}

// Replacing a file both destroys and writes it, so the lack of either permission is enough to
// refuse.
bool locked(const ProdosEntry& e) {
  return !(e.access & ACCESS_DESTROY) || !(e.access & ACCESS_WRITE);
}

ProdosResult nameCheck(const std::string& name) {
  std::string fault = prodosNameFault(name);
  if (!fault.empty()) return failure(ProdosStatus::BadName, name, fault);
  return {};
}

}  // namespace

// Packs the year into 7 bits, the month into 4 and the day into 5. Two year digits span 1940 to
// 2039: 40 to 99 belong to the 1900s, 0 to 39 to the 2000s. 15 March 2024, 14:30 becomes 0x306F
// and 0x0E1E. A date out of range gives a default ProdosDate.
ProdosDate prodosDate(int year, int month, int day, int hour, int minute) {
  if (year < 1940 || year > 2039 || month < 1 || month > 12 || day < 1 || day > 31) return {};
  return {static_cast<uint16_t>((year % 100) << 9 | month << 5 | day),
          static_cast<uint16_t>(hour << 8 | minute)};
}

// Raises ASCII letters and leaves other characters alone; it does not check the name.
std::string prodosName(const std::string& name) {
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper;
}

// Gives the fault as words to follow the name in a message, or an empty string for a good name.
// Lower case passes, because names are raised before they are written.
std::string prodosNameFault(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name.size() > PRODOS_NAME_LENGTH) return "is longer than 15 characters";
  std::string upper = prodosName(name);
  if (upper[0] < 'A' || upper[0] > 'Z') return "does not start with a letter";
  for (char c : upper)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'))
      return "holds a character other than letters, digits and dots";
  return "";
}

size_t prodosBlocksForSize(size_t size) {
  // Counts without holes, so a file with blocks of zeros may take less when written. 513 bytes
  // give 3 (two data, one index); 131073 give 260 (257 data, two indexes, the master).
  return layoutFor(std::vector<uint8_t>(size), false).blocksNeeded;
}

void newProdosVolume(std::vector<uint8_t>& v, const std::string& name, size_t blocks,
                     ProdosDate now) {
  // The name must have passed prodosNameFault and `blocks` must fit a word. All bytes start at
  // zero, which in the bitmap means used, so blocks are in use until freed below.
  v.assign(blocks * BLOCK_SIZE, 0);
  // Chains blocks 2 to 5: the first points back at 0, the last onward to 0.
  for (size_t b = VOLUME_KEY; b < VOLUME_KEY + VOLUME_DIRECTORY_BLOCKS; ++b) {
    platform::writeWord(blockAt(v, b), static_cast<uint16_t>(b == VOLUME_KEY ? 0 : b - 1));
    platform::writeWord(
        blockAt(v, b) + 2,
        static_cast<uint16_t>(b + 1 < VOLUME_KEY + VOLUME_DIRECTORY_BLOCKS ? b + 1 : 0));
  }
  uint8_t* h = entryAt(v, VOLUME_KEY, 0);
  writeName(h, STORAGE_VOLUME_HEADER, prodosName(name));
  writeDate(h + E_CREATED, now);
  h[E_ACCESS] = ACCESS_UNLOCKED;
  h[H_ENTRY_LENGTH] = ENTRY_LENGTH;
  h[H_PER_BLOCK] = ENTRIES_PER_BLOCK;
  platform::writeWord(h + H_BITMAP, static_cast<uint16_t>(BITMAP_START));
  platform::writeWord(h + H_TOTAL, static_cast<uint16_t>(blocks));
  // The boot blocks, the directory and the bitmap stay marked used. With 280 blocks the bitmap
  // takes block 6, so blocks 7 to 279 are freed, 273 in all. markBlock finds the bitmap through
  // the header, which therefore has to be written first.
  size_t used = BITMAP_START + bitmapBlocks(blocks);
  for (size_t b = used; b < blocks; ++b) markBlock(v, b, true);
}

ProdosResult readProdosVolume(const std::vector<uint8_t>& v, ProdosVolumeInfo& info) {
  info = ProdosVolumeInfo();
  // A score above 0 proves that the header is there and that its total fits the bytes, which the
  // reads below rely on.
  if (prodosScore(v) == 0)
    return failure(ProdosStatus::BadHeader, "", "no volume directory at block 2");
  const uint8_t* h = volumeHeader(v);
  info.name = nameOf(h);
  info.totalBlocks = totalBlocks(v);
  info.bitmapBlock = bitmapBlock(v);
  info.created = readDate(h + E_CREATED);
  // Must come before countFree, which would otherwise read bitmap bytes beyond the volume's end.
  if (info.bitmapBlock + bitmapBlocks(info.totalBlocks) > info.totalBlocks)
    return failure(ProdosStatus::BadHeader, "", "a bitmap past the end of the volume");
  info.freeBlocks = countFree(v);
  return {};
}

ProdosResult readProdosDirectory(const std::vector<uint8_t>& v, const std::string& path,
                                 ProdosDirectory& dir) {
  ProdosVolumeInfo info;
  if (ProdosResult r = readProdosVolume(v, info); !r.ok()) return r;
  // locate refuses a path without parts, so the volume directory, asked for by "" or "/" or the
  // volume's name, is handled before it.
  if (splitPath(v, path).empty()) return readDirectoryAt(v, VOLUME_KEY, "/", dir);
  Located at;
  if (ProdosResult r = locate(v, path, at); !r.ok()) return r;
  const std::string full = locatedPath(at);
  if (!at.found) return failure(ProdosStatus::NotFound, full);
  if (at.entry.storage != STORAGE_DIRECTORY) return failure(ProdosStatus::NotDirectory, full);
  return readDirectoryAt(v, at.entry.key, full, dir);
}

ProdosResult findProdosEntry(const std::vector<uint8_t>& v, const std::string& path,
                             ProdosEntry& entry) {
  ProdosVolumeInfo info;
  if (ProdosResult r = readProdosVolume(v, info); !r.ok()) return r;
  Located at;
  if (ProdosResult r = locate(v, path, at); !r.ok()) return r;
  if (!at.found) return failure(ProdosStatus::NotFound, locatedPath(at));
  entry = at.entry;
  return {};
}

ProdosResult readProdosFile(const std::vector<uint8_t>& v, const ProdosEntry& e,
                            std::vector<uint8_t>& data) {
  // Takes an entry from findProdosEntry or a directory listing of this same volume. For an
  // extended file the data fork alone is returned.
  if (e.storage == STORAGE_DIRECTORY) return failure(ProdosStatus::IsDirectory, e.name);
  FileBlocks blocks;
  if (ProdosResult r = fileBlocks(v, e, e.name, blocks, true); !r.ok()) return r;
  uint32_t eof = e.eof;
  // An extended file's lengths are kept with each fork: in the small entry, storage is byte 0, the
  // key 1 and 2, the blocks 3 and 4, so the end of file starts at 5.
  if (e.storage == STORAGE_EXTENDED) eof = read3(blockAt(v, e.key) + 5);
  // Filling with zeros first is what gives holes their contents, since they are missing from
  // blocks.data.
  data.assign(eof, 0);
  for (auto [n, b] : blocks.data) {
    size_t from = n * BLOCK_SIZE;
    // Blocks past the end of file are ignored and the last is cut to it: with 700 bytes, block 1
    // gives 188.
    if (from < data.size())
      std::memcpy(data.data() + from, blockAt(v, b), std::min(BLOCK_SIZE, data.size() - from));
  }
  return {};
}

// Gives each block in use one owner and fails at the first fault. What passes has its counts
// right, no block with two owners and none in use marked free. A block marked used that nobody
// claims is not reported.
ProdosResult checkProdosVolume(const std::vector<uint8_t>& v) {
  ProdosVolumeInfo info;
  if (ProdosResult r = readProdosVolume(v, info); !r.ok()) return r;
  size_t total = info.totalBlocks;
  std::vector<std::string> owners;  // owner names; index into it per block, -1 none
  std::vector<int> owner(total, -1);
  // Expects a block number already tested against the total. The error names the later claimant in
  // `name` and the earlier one in `other`.
  auto claim = [&](size_t block, int who) -> ProdosResult {
    if (owner[block] >= 0) {
      ProdosResult r = failureAt(ProdosStatus::BlockShared, owners[static_cast<size_t>(who)],
                                 static_cast<long>(block), "");
      r.other = owners[static_cast<size_t>(owner[block])];
      return r;
    }
    owner[block] = who;
    if (blockFree(v, block))
      return failureAt(ProdosStatus::MarkedFree, owners[static_cast<size_t>(who)],
                       static_cast<long>(block), "");
    return {};
  };
  auto newOwner = [&](const std::string& name) {
    owners.push_back(name);
    return static_cast<int>(owners.size() - 1);
  };
  int boot = newOwner("the boot blocks"), bitmap = newOwner("the volume bitmap");
  // Fixed areas are claimed before the walk, so a file or directory that runs into them is the one
  // reported as the second claimant.
  for (size_t b = 0; b < 2; ++b)
    if (ProdosResult r = claim(b, boot); !r.ok()) return r;
  for (size_t b = 0; b < bitmapBlocks(total); ++b)
    if (ProdosResult r = claim(info.bitmapBlock + b, bitmap); !r.ok()) return r;
  // Directories to walk: key block, path, and the entry that names it (its blocks counted there).
  struct Pending {
    size_t key;
    std::string path;
    bool hasEntry;
    ProdosEntry entry;
  };
  // A stack rather than recursion, so nesting on the disk does not use up the call stack.
  std::vector<Pending> pending = {{VOLUME_KEY, "/", false, {}}};
  while (!pending.empty()) {
    // Copied before pop_back, which destroys the element.
    Pending p = pending.back();
    pending.pop_back();
    ProdosDirectory dir;
    if (ProdosResult r = readDirectoryAt(v, p.key, p.path, dir); !r.ok()) return r;
    // readDirectoryAt lets a broken chain pass as readable; before a write it has to be an error,
    // since the entries behind the break would be lost sight of.
    if (!dir.damage.empty())
      return failureAt(ProdosStatus::DirectoryDamaged, p.path, dir.damageBlock, dir.damage);
    int me = newOwner(p.path == "/" ? "the volume directory" : p.path);
    // This also ends a walk around a directory loop: an entry leading back to a directory already
    // visited claims its blocks a second time and fails.
    for (size_t b : dir.blocks)
      if (ProdosResult r = claim(b, me); !r.ok()) return r;
    // The volume directory has no entry of its own, so there is no recorded size to compare.
    if (p.hasEntry && (p.entry.blocksUsed != dir.blocks.size())) {
      ProdosResult r = failure(ProdosStatus::CountWrong, p.path, "blocks");
      r.need = static_cast<long>(dir.blocks.size());
      r.have = p.entry.blocksUsed;
      return r;
    }
    if (dir.fileCount != dir.entries.size()) {
      ProdosResult r = failure(ProdosStatus::CountWrong,
                               p.path == "/" ? "the volume directory" : p.path, "files");
      r.need = static_cast<long>(dir.entries.size());
      r.have = dir.fileCount;
      return r;
    }
    for (const ProdosEntry& e : dir.entries) {
      std::string path = (p.path == "/" ? "" : p.path + "/") + e.name;
      if (e.name.empty() || !prodosNameFault(e.name).empty())
        return failureAt(ProdosStatus::DirectoryDamaged, p.path, static_cast<long>(e.block),
                         "an entry with a name ProDOS cannot hold");
      if (e.storage == STORAGE_DIRECTORY) {
        if (e.key >= total || e.key < VOLUME_KEY)
          return failureAt(ProdosStatus::DirectoryDamaged, path, e.key,
                           "a link outside the volume");
        // Its blocks are claimed when it is taken off the stack, under its own path.
        pending.push_back({e.key, path, true, e});
        continue;
      }
      FileBlocks blocks;
      if (ProdosResult r = fileBlocks(v, e, path, blocks); !r.ok()) return r;
      int who = newOwner(path);
      for (size_t b : blocks.index)
        if (ProdosResult r = claim(b, who); !r.ok()) return r;
      for (auto [n, b] : blocks.data)
        if (ProdosResult r = claim(b, who); !r.ok()) return r;
      // Holes take no block and are not in the lists; the key block of an extended file and its
      // resource fork's data are in `index`, so the sum is what the entry should record.
      size_t count = blocks.index.size() + blocks.data.size();
      if (count != e.blocksUsed) {
        ProdosResult r = failure(ProdosStatus::CountWrong, path, "blocks");
        r.need = static_cast<long>(count);
        r.have = e.blocksUsed;
        return r;
      }
    }
  }
  return {};
}

ProdosResult putProdosFile(std::vector<uint8_t>& volume, const std::string& path,
                           const ProdosFile& file, bool replace, ProdosDate now) {
  if (ProdosResult r = checkProdosVolume(volume); !r.ok()) return r;
  Located at;
  if (ProdosResult r = locate(volume, path, at); !r.ok()) return r;
  if (ProdosResult r = nameCheck(at.leaf); !r.ok()) return r;
  std::string name = prodosName(at.leaf);
  if (file.data.size() > PRODOS_MAX_EOF) {
    ProdosResult r = failure(ProdosStatus::TooLarge, name);
    r.need = static_cast<long>(file.data.size());
    return r;
  }
  // From here on changes go to the copy; positions found by locate hold for it too, since they are
  // block numbers and indexes.
  std::vector<uint8_t> v = volume;
  Slot slot;
  if (at.found) {
    if (!replace) return failure(ProdosStatus::Duplicate, at.entry.name);
    if (at.entry.storage == STORAGE_DIRECTORY)
      return failure(ProdosStatus::IsDirectory, at.entry.name);
    if (locked(at.entry)) return failure(ProdosStatus::Locked, at.entry.name);
    FileBlocks old;
    if (ProdosResult r = fileBlocks(v, at.entry, at.entry.name, old); !r.ok()) return r;
    // The old blocks are freed before the new ones are sought, so a file can be replaced on a full
    // volume when the new one fits in their place. If it does not fit, the copy is dropped and the
    // old file is still whole.
    freeFile(v, old);
    // The replaced file's slot is used again, so the directory does not grow and its file count
    // stays.
    slot = {at.entry.block, at.entry.index, false};
  } else if (ProdosResult r = findSlot(at, slot); !r.ok()) {
    return r;
  }
  Layout layout = layoutFor(file.data, true);
  size_t need = layout.blocksNeeded + (slot.needsBlock ? 1 : 0);
  std::vector<size_t> given;
  // Counted after an old file's blocks were freed, so the message shows what the new file could
  // have had.
  size_t have = countFree(v);
  if (!allocate(v, need, given)) {
    ProdosResult r = failure(ProdosStatus::VolumeFull, name);
    r.need = static_cast<long>(need);
    r.have = static_cast<long>(have);
    return r;
  }
  size_t next = 0;
  // Has to come before the entry is written, because slot.block is 0 until the new directory block
  // is linked in.
  if (slot.needsBlock) addDirectoryBlock(v, at, slot, given[next++]);
  size_t key = writeFileBlocks(v, layout, file.data, given, next);
  uint8_t* e = entryAt(v, slot.block, slot.index);
  // Wipes what a deleted or replaced entry left, so fields not set below are 0. A replaced file
  // gets a new creation date and is unlocked.
  std::memset(e, 0, ENTRY_LENGTH);
  writeName(e, layout.storage, name);
  e[E_TYPE] = file.type;
  platform::writeWord(e + E_KEY, static_cast<uint16_t>(key));
  platform::writeWord(e + E_USED, static_cast<uint16_t>(layout.blocksNeeded));
  write3(e + E_EOF, static_cast<uint32_t>(file.data.size()));
  writeDate(e + E_CREATED, now);
  e[E_ACCESS] = ACCESS_UNLOCKED;
  platform::writeWord(e + E_AUX, file.aux);
  writeDate(e + E_MODIFIED, now);
  // Points at the directory's key block, even when the entry lies in a later block of the chain.
  platform::writeWord(e + E_HEADER, static_cast<uint16_t>(at.directoryKey));
  if (!at.found) addToFileCount(v, at.directoryKey, 1);
  // The one step that changes the caller's volume, taken after the last thing that can fail.
  volume.swap(v);
  return {};
}

ProdosResult makeProdosDirectory(std::vector<uint8_t>& volume, const std::string& path,
                                 ProdosDate now) {
  if (ProdosResult r = checkProdosVolume(volume); !r.ok()) return r;
  Located at;
  if (ProdosResult r = locate(volume, path, at); !r.ok()) return r;
  if (ProdosResult r = nameCheck(at.leaf); !r.ok()) return r;
  std::string name = prodosName(at.leaf);
  if (at.found) return failure(ProdosStatus::Duplicate, at.entry.name);
  Slot slot;
  if (ProdosResult r = findSlot(at, slot); !r.ok()) return r;
  std::vector<uint8_t> v = volume;
  // One block for the new directory, and one more when its parent has no slot left.
  size_t need = slot.needsBlock ? 2 : 1, have = countFree(v);
  std::vector<size_t> given;
  if (!allocate(v, need, given)) {
    ProdosResult r = failure(ProdosStatus::VolumeFull, name);
    r.need = static_cast<long>(need);
    r.have = static_cast<long>(have);
    return r;
  }
  if (slot.needsBlock) addDirectoryBlock(v, at, slot, given[0]);
  // With two blocks given the first extends the parent and the last is the new directory's; with
  // one, it is the same block and belongs to the new directory.
  size_t key = given.back();
  uint8_t* h = entryAt(v, key, 0);
  writeName(h, STORAGE_SUBDIRECTORY_HEADER, name);
  h[H_RESERVED] = SUBDIRECTORY_MARK;
  writeDate(h + E_CREATED, now);
  h[E_ACCESS] = ACCESS_UNLOCKED;
  h[H_ENTRY_LENGTH] = ENTRY_LENGTH;
  h[H_PER_BLOCK] = ENTRIES_PER_BLOCK;
  // Names the block that holds the entry, not the parent's key block, so it needs the slot as
  // addDirectoryBlock left it.
  platform::writeWord(h + H_PARENT, static_cast<uint16_t>(slot.block));
  // Counted from 1 within that block: slot index 0 is stored as 1.
  h[H_PARENT_ENTRY] = static_cast<uint8_t>(slot.index + 1);
  h[H_PARENT_LENGTH] = ENTRY_LENGTH;
  uint8_t* e = entryAt(v, slot.block, slot.index);
  std::memset(e, 0, ENTRY_LENGTH);
  writeName(e, STORAGE_DIRECTORY, name);
  e[E_TYPE] = PRODOS_DIR;
  platform::writeWord(e + E_KEY, static_cast<uint16_t>(key));
  // A new directory is its key block alone, so it starts at 1 block and 512 bytes, which
  // addDirectoryBlock raises as it grows.
  platform::writeWord(e + E_USED, 1);
  write3(e + E_EOF, static_cast<uint32_t>(BLOCK_SIZE));
  writeDate(e + E_CREATED, now);
  e[E_ACCESS] = ACCESS_UNLOCKED;
  writeDate(e + E_MODIFIED, now);
  platform::writeWord(e + E_HEADER, static_cast<uint16_t>(at.directoryKey));
  addToFileCount(v, at.directoryKey, 1);
  volume.swap(v);
  return {};
}

ProdosResult removeProdosEntry(std::vector<uint8_t>& volume, const std::string& path) {
  if (ProdosResult r = checkProdosVolume(volume); !r.ok()) return r;
  Located at;
  if (ProdosResult r = locate(volume, path, at); !r.ok()) return r;
  if (!at.found) return failure(ProdosStatus::NotFound, locatedPath(at));
  const ProdosEntry& entry = at.entry;
  // Tests the destroy permission alone, unlike a replacement, which also needs the write
  // permission.
  if (!(entry.access & ACCESS_DESTROY)) return failure(ProdosStatus::Locked, entry.name);
  std::vector<uint8_t> v = volume;
  if (entry.storage == STORAGE_DIRECTORY) {
    ProdosDirectory dir;
    if (ProdosResult r = readDirectoryAt(v, entry.key, entry.name, dir); !r.ok()) return r;
    // Removing a directory with entries would leave their blocks marked used with nothing leading
    // to them.
    if (!dir.entries.empty()) {
      ProdosResult r = failure(ProdosStatus::NotEmpty, entry.name);
      r.need = static_cast<long>(dir.entries.size());
      return r;
    }
    for (size_t b : dir.blocks) markBlock(v, b, true);
  } else {
    FileBlocks blocks;
    if (ProdosResult r = fileBlocks(v, entry, entry.name, blocks); !r.ok()) return r;
    freeFile(v, blocks);
  }
  // A zero storage type and length marks the slot unused for readDirectoryAt and findSlot; the
  // other bytes stay until a new entry wipes them.
  entryAt(v, entry.block, entry.index)[0] = 0;
  addToFileCount(v, at.directoryKey, -1);
  volume.swap(v);
  return {};
}

ProdosResult lockProdosEntry(std::vector<uint8_t>& volume, const std::string& path, bool lock) {
  if (ProdosResult r = checkProdosVolume(volume); !r.ok()) return r;
  ProdosEntry entry;
  if (ProdosResult r = findProdosEntry(volume, path, entry); !r.ok()) return r;
  // A reference into the volume itself: a change of one byte after all tests needs no copy.
  uint8_t& access = entryAt(volume, entry.block, entry.index)[E_ACCESS];
  // Locking clears the three permissions and keeps the other bits, such as read; unlocking adds
  // the bits of ACCESS_UNLOCKED and removes none.
  access = lock ? static_cast<uint8_t>(access & ~(ACCESS_DESTROY | ACCESS_RENAME | ACCESS_WRITE))
                : static_cast<uint8_t>(access | ACCESS_UNLOCKED);
  return {};
}

ProdosResult renameProdosEntry(std::vector<uint8_t>& volume, const std::string& path,
                               const std::string& newName) {
  if (ProdosResult r = checkProdosVolume(volume); !r.ok()) return r;
  Located at;
  if (ProdosResult r = locate(volume, path, at); !r.ok()) return r;
  if (!at.found) return failure(ProdosStatus::NotFound, locatedPath(at));
  // The new name is a name in the same directory; a path to it is taken when it leads there.
  std::string leaf = newName;
  size_t slash = newName.find_last_of('/');
  if (slash != std::string::npos) {
    Located there;
    if (ProdosResult r = locate(volume, newName, there); !r.ok()) return r;
    // Compared by key block, so different spellings of the same directory are accepted. A rename
    // does not move an entry.
    if (there.directoryKey != at.directoryKey)
      return failure(ProdosStatus::BadName, newName, "is in another directory");
    leaf = there.leaf;
  }
  if (ProdosResult r = nameCheck(leaf); !r.ok()) return r;
  std::string name = prodosName(leaf);
  if (!(at.entry.access & ACCESS_RENAME)) return failure(ProdosStatus::Locked, at.entry.name);
  // The entry itself is left out, so giving a file the name it already has is not a duplicate.
  for (const ProdosEntry& e : at.directory.entries)
    if (e.name == name && !(e.block == at.entry.block && e.index == at.entry.index))
      return failure(ProdosStatus::Duplicate, name);
  uint8_t* e = entryAt(volume, at.entry.block, at.entry.index);
  // The storage type is handed back in because it shares byte 0 with the name's length.
  writeName(e, at.entry.storage, name);
  // A subdirectory carries its name twice, in the parent's entry and in its own header, and both
  // have to change together.
  if (at.entry.storage == STORAGE_DIRECTORY)
    writeName(entryAt(volume, at.entry.key, 0), STORAGE_SUBDIRECTORY_HEADER, name);
  return {};
}

}  // namespace sixdisk
