// sixdisk on ProDOS volumes. Every image the program writes is read here by a reader of the
// test's own, written from the published ProDOS 8 file system layout: the volume directory at
// block 2, directory blocks of thirteen 39-byte entries, seedling, sapling and tree files with
// their index blocks, and the volume bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cli.h"

namespace {

// ---- The independent reader -------------------------------------------------------------

unsigned u8(const std::string& v, size_t at) { return static_cast<uint8_t>(v.at(at)); }
// The low byte comes first: 14 08 reads as 0x0814. The bytes come through u8 and its at(), so a
// pointer outside the image throws instead of reading past the string.
unsigned u16(const std::string& v, size_t at) { return u8(v, at) | u8(v, at + 1) << 8; }
unsigned u24(const std::string& v, size_t at) { return u16(v, at) | u8(v, at + 2) << 16; }
// substr gives a short string for a block that the image cuts off, and throws for one that starts
// past its end.
std::string block(const std::string& v, size_t b) { return v.substr(b * 512, 512); }

// A 5.25" disk in DOS sector order as ProDOS blocks. The controller's physical sector of DOS's
// logical sector L, and of ProDOS's half H (0-15) of a track: both as published.
std::string fromDosOrder(const std::string& image) {
  // Both tables hold each of 0 to 15 once, so every half of a track finds exactly one DOS sector.
  // Example: half 1 is physical sector 2, which is DOS sector 14.
  const int dosPhysical[16] = {0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};
  const int prodosPhysical[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
  std::string out(image.size(), '\0');
  // A track is 16 sectors of 256 bytes, 4096 in all, or 8 blocks. Bytes after the last whole track
  // are not copied and stay zero in the result.
  for (size_t t = 0; t < image.size() / 4096; ++t)
    for (int h = 0; h < 16; ++h)
      for (int l = 0; l < 16; ++l)
        if (dosPhysical[l] == prodosPhysical[h])
          out.replace(t * 4096 + h * 256, 256, image.substr(t * 4096 + l * 256, 256));
  return out;
}

// What the directory entry claims (storage, eof, blocksUsed) is kept beside what the reader found
// by following the pointers (content, dirBlocks), so that the two can be compared.
struct PFile {
  std::string path;
  unsigned storage = 0, type = 0, aux = 0, eof = 0, blocksUsed = 0, access = 0;
  unsigned created[2] = {0, 0}, modified[2] = {0, 0};  // date word, time word
  std::string content;
  // Filled in by readDir once the chain has been walked; it stays 0 for ordinary files.
  unsigned dirBlocks = 0;  // a directory's own blocks
};

// The result of one readProdos. Its files are held by value, so a pointer from findP lasts no
// longer than the volume it came from.
struct PVolume {
  std::string name;
  unsigned total = 0, bitmap = 0, freeByBitmap = 0;
  std::vector<PFile> files;  // files and directories, depth first, in directory order
  std::set<unsigned> used;   // blocks owned by anything
};

// The highest bit of a byte stands for its lowest block, and 1 means free. Block 100 is in byte 12
// (100 / 8), shifted right by 3 (7 - 100 % 8).
bool bitFree(const std::string& v, unsigned bitmap, unsigned b) {
  return (u8(v, bitmap * 512 + b / 8) >> (7 - b % 8)) & 1;
}

// Reads the volume and checks it as ProDOS would need it; failures are test failures.
PVolume readProdos(const std::string& v) {
  PVolume vol;
  EXPECT_EQ(v.size() % 512, 0u);
  // Six blocks cover the two boot blocks and the four directory blocks. A shorter image returns an
  // empty volume here, because the header reads below would throw.
  if (v.size() < 6 * 512) return vol;
  // A directory block starts with two 2-byte links, so the header or first entry begins at byte 4.
  // The first header byte has the kind in its high half and the length of the name in its low
  // half.
  size_t h = 2 * 512 + 4;
  EXPECT_EQ(u8(v, h) >> 4, 0xFu);
  vol.name = v.substr(h + 1, u8(v, h) & 15);
  EXPECT_EQ(u8(v, h + 0x1F), 0x27u);
  EXPECT_EQ(u8(v, h + 0x20), 13u);
  vol.bitmap = u16(v, h + 0x23);
  vol.total = u16(v, h + 0x25);
  EXPECT_LE(vol.total * 512ull, v.size());
  // Each block in use must pass through here once. The set refuses a second insert, which shows
  // two owners of one block, and the finished set is what the bitmap is compared with at the end.
  auto own = [&](unsigned b, const std::string& who) {
    EXPECT_LT(b, vol.total) << who;
    EXPECT_TRUE(vol.used.insert(b).second) << "block " << b << " of " << who << " is claimed twice";
  };
  own(0, "boot");
  own(1, "boot");
  // One bitmap block covers 4096 blocks, rounded up: 280 blocks need 1 and 65535 need 16.
  for (unsigned b = 0; b < (vol.total + 4095) / 4096; ++b) own(vol.bitmap + b, "bitmap");
  // A directory from its key block: the chain, the header's count, the entries.
  std::function<void(unsigned, const std::string&, PFile*)> readDir = [&](unsigned key,
                                                                          const std::string& path,
                                                                          PFile* self) {
    // live counts the entries in use, to be held against the header's file count; previous is the
    // block just left, which the next one must point back at.
    unsigned b = key, previous = 0, live = 0, blocks = 0;
    // The limit of 1000 blocks ends the walk when a damaged chain loops back on itself.
    while (b != 0 && blocks < 1000) {
      own(b, path);
      ++blocks;
      EXPECT_EQ(u16(v, b * 512), previous) << path;
      // Slot 0 of the key block is the header, so that block has room for 12 entries and later
      // ones for 13. i still counts the header's slot, which the parent entry check below relies
      // on.
      for (int i = (b == key ? 1 : 0); i < 13; ++i) {
        size_t e = b * 512 + 4 + i * 39;
        unsigned storage = u8(v, e) >> 4;
        // A storage type of 0 marks an empty or deleted slot. Deleting leaves gaps, so the scan
        // goes on to the end of the block.
        if (storage == 0) continue;
        ++live;
        PFile f;
        f.path = (path.empty() ? "" : path + "/") + v.substr(e + 1, u8(v, e) & 15);
        f.storage = storage;
        f.type = u8(v, e + 0x10);
        unsigned k = u16(v, e + 0x11);
        f.blocksUsed = u16(v, e + 0x13);
        f.eof = u24(v, e + 0x15);
        f.created[0] = u16(v, e + 0x18);
        f.created[1] = u16(v, e + 0x1A);
        f.access = u8(v, e + 0x1E);
        f.aux = u16(v, e + 0x1F);
        f.modified[0] = u16(v, e + 0x21);
        f.modified[1] = u16(v, e + 0x23);
        // Entries in later blocks of a directory also point at its key block, not at the block
        // they are in.
        EXPECT_EQ(u16(v, e + 0x25), key) << f.path << ": header pointer";
        // A subdirectory's name is both in this entry and in its own header, and the two must
        // agree. A rename that changed one of them would fail here.
        if (storage == 0xD) {
          size_t sh = k * 512 + 4;
          EXPECT_EQ(u8(v, sh) >> 4, 0xEu) << f.path;
          EXPECT_EQ(v.substr(sh + 1, u8(v, sh) & 15), v.substr(e + 1, u8(v, e) & 15));
          EXPECT_EQ(u8(v, sh + 0x10), 0x75u);
          // The way back names the block that holds the entry, b, which need not be the parent's
          // key block. The slot is counted from 1 with the header included, so the first entry of
          // a key block (i = 1) is number 2.
          EXPECT_EQ(u16(v, sh + 0x23), b) << f.path << ": parent pointer";
          EXPECT_EQ(u8(v, sh + 0x25), static_cast<unsigned>(i + 1)) << f.path << ": parent entry";
          EXPECT_EQ(u8(v, sh + 0x26), 0x27u);
          // The directory goes into the list before its contents, which gives the depth-first
          // order. The recursive call adds to vol.files and may move its storage, so the count of
          // blocks is collected in a copy and stored back by index, not through a reference.
          vol.files.push_back(f);
          size_t at = vol.files.size() - 1;
          PFile copy = f;
          readDir(k, f.path, &copy);
          vol.files[at] = copy;
          // A directory is charged for all its blocks, and its length is whole blocks: two blocks
          // make 1024 bytes.
          EXPECT_EQ(copy.blocksUsed, copy.dirBlocks) << f.path;
          EXPECT_EQ(copy.eof, copy.dirBlocks * 512) << f.path;
          continue;
        }
        // Data blocks in file order; 0 is a hole.
        std::vector<unsigned> data;
        // Counts the blocks actually found for this file, index blocks included and holes left
        // out, to be compared with the entry's blocksUsed.
        unsigned counted = 0;
        // An index block keeps the low bytes of its pointers in its first half and the high bytes
        // in its second. Zero pointers are pushed too, so a block's place in data remains its
        // place in the file.
        auto index = [&](unsigned ib, size_t count) {
          own(ib, f.path);
          ++counted;
          for (size_t n = 0; n < count; ++n)
            data.push_back(u8(v, ib * 512 + n) | u8(v, ib * 512 + 256 + n) << 8);
        };
        // A fork's data blocks from its storage type and key block.
        auto fork = [&](unsigned st, unsigned key) {
          // A seedling's key block is its data block. It isn't claimed here, because the loops
          // further down claim and count the data blocks of every storage type; doing it twice
          // would report a double claim.
          if (st == 1) {
            data.push_back(key);
          } else if (st == 2) {
            index(key, 256);
          } else {
            EXPECT_EQ(st, 3u) << f.path;
            own(key, f.path);
            ++counted;
            // 128 index blocks of 256 pointers reach 32768 blocks, 16 MB. A missing index block
            // stands for 256 holes, which must be added so that the data after it keeps its
            // position.
            for (size_t n = 0; n < 128; ++n) {
              unsigned ib = u8(v, key * 512 + n) | u8(v, key * 512 + 256 + n) << 8;
              if (ib)
                index(ib, 256);
              else
                data.insert(data.end(), 256, 0);
            }
          }
        };
        unsigned eof = f.eof;
        std::vector<unsigned> resource;
        if (storage ==
            5) {  // an extended file: the data fork's entry at 0, the resource fork's at 256
          own(k, f.path);
          ++counted;
          // fork appends to data, so the resource fork is read first and swapped out, which leaves
          // data empty for the data fork. In both halves of the key block the storage type is at 0
          // and the key pointer at 1.
          fork(u8(v, k * 512 + 256), u16(v, k * 512 + 257));
          resource.swap(data);
          fork(u8(v, k * 512), u16(v, k * 512 + 1));
          // The length of the contents comes from the data fork's own three bytes at 5, while
          // f.eof keeps what the directory entry says.
          eof = u24(v, k * 512 + 5);
        } else {
          fork(storage, k);
        }
        // The resource fork's blocks are claimed and counted so that the bitmap and block count
        // agree, but its bytes don't go into content.
        for (unsigned r : resource)
          if (r) {
            own(r, f.path);
            ++counted;
          }
        for (size_t n = 0; n < data.size(); ++n) {
          // A hole reads as 512 zeros. A block that starts at or after the end of the file adds no
          // content, yet if it is allocated it is still claimed and counted below.
          if (n * 512 < eof) f.content += data[n] ? block(v, data[n]) : std::string(512, '\0');
          if (data[n]) {
            own(data[n], f.path);
            ++counted;
          }
        }
        // Trims the last block to the true length: a file of 700 bytes gathers 1024 and is cut
        // back to 700.
        f.content.resize(eof);
        EXPECT_EQ(counted, f.blocksUsed) << f.path;
        vol.files.push_back(f);
      }
      previous = b;
      b = u16(v, b * 512 + 2);
    }
    // Files and subdirectories directly in this directory count alike; what lies inside a
    // subdirectory is counted in its own header.
    EXPECT_EQ(u16(v, key * 512 + 4 + 0x21), live) << path << ": file count";
    if (self) self->dirBlocks = blocks;
  };
  readDir(2, "", nullptr);
  // The bitmap is checked both ways: a block marked used that nothing owns fails, and so does an
  // owned block marked free. This catches blocks lost by a delete or a replace.
  for (unsigned b = 0; b < vol.total; ++b) {
    bool isFree = bitFree(v, vol.bitmap, b);
    vol.freeByBitmap += isFree;
    EXPECT_EQ(isFree, !vol.used.count(b)) << "block " << b;
  }
  EXPECT_EQ(vol.freeByBitmap, vol.total - vol.used.size());
  return vol;
}

// Matches the full path exactly as stored, so callers pass capitals, and gives null when there is
// no such file. The pointer is into vol: a result used past the end of the statement needs a named
// PVolume, while findP(readProdos(...), ...)->access is fine within one expression.
const PFile* findP(const PVolume& vol, const std::string& path) {
  for (const PFile& f : vol.files)
    if (f.path == path) return &f;
  return nullptr;
}

// ---- Running the program ----------------------------------------------------------------

std::string word(unsigned v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
}
// Puts the 4-byte header of a DOS binary in front: address, then length, low bytes first. For 700
// bytes at $0800 that is 00 08 BC 02.
std::string linked(unsigned address, const std::string& image) {
  return word(address) + word(static_cast<unsigned>(image.size())) + image;
}
// The values run from 1 to 255 and never 0, so no block of a pattern is all zeros and could be
// stored as a hole. The block counts expected below depend on that.
std::string pattern(size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i)
    s[i] = static_cast<char>((i * 31 + i / 512 * 7 + seed) % 255 + 1);
  return s;
}

const char* const EPOCH = "1700000000";  // 2023-11-14 22:13:20 UTC
// The date word has the year from bit 9, the month from bit 5 and the day below, here 0x2F6E; the
// time word has the hour in its high byte and the minute in its low one, here 0x160D. There is no
// room for the 20 seconds.
constexpr unsigned EPOCH_DATE = 23 << 9 | 11 << 5 | 14, EPOCH_TIME = 22 << 8 | 13;

// Holds one disk image between runs of the program. Each run is given the image and the inputs,
// and the image it leaves replaces the one held here, so a test reads as a series of commands on
// one disk. Changing file presents the same bytes under another name.
struct Volume {
  std::string file = "D.po";
  std::string image;
  std::map<std::string, std::string> inputs;
  std::string epoch = EPOCH;

  CliResult run(const std::vector<std::string>& args) {
    CliOptions options;
    options.files = inputs;
    // An empty image means that there is no disk file yet, which is how the command new starts.
    if (!image.empty()) options.files[file] = image;
    options.env = {{"SOURCE_DATE_EPOCH", epoch}};
    std::vector<std::string> full = args;
    // The disk's name goes in after the command: {"put", "HELLO"} runs as put D.po HELLO. args
    // must therefore hold at least the command.
    full.insert(full.begin() + 1, file);
    CliResult r = runProgram("sixdisk", full, options);
    // The image is taken over whatever the exit status, so refused can see a change made by a
    // command that failed.
    if (r.files.count(file)) image = r.files[file];
    return r;
  }
  // Also requires an empty error output, so a command that succeeds with a warning has to go
  // through run instead.
  CliResult ok(const std::vector<std::string>& args) {
    CliResult r = run(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
    return r;
  }
  // Checks the exact message and that the image is the same byte for byte. The comparison is
  // inside EXPECT_TRUE so that a failure doesn't print whole disk images. Status 1 is a refusal by
  // the disk or an input file; usage errors pass 2.
  void refused(const std::vector<std::string>& args, const std::string& err, int status = 1) {
    std::string before = image;
    CliResult r = run(args);
    EXPECT_EQ(r.status, status) << args[0];
    EXPECT_EQ(r.err, err) << args[0];
    EXPECT_TRUE(image == before) << args[0] << " changed the image";
  }
};

// The options follow the disk's name on the command line. The file name matters as well: its
// extension helps to choose size and format, and its stem gives the default volume name.
Volume newVolume(const std::vector<std::string>& options = {}, const std::string& file = "D.po") {
  Volume v;
  v.file = file;
  std::vector<std::string> args = {"new"};
  args.insert(args.end(), options.begin(), options.end());
  v.ok(args);
  return v;
}

const std::string HEADER =
    " NAME            TYPE  BLOCKS  MODIFIED         CREATED           ENDFILE  SUBTYPE\n\n";
// The used count is derived from the other two, so a catalog is checked for all three agreeing.
// The array is copied into the returned string.
std::string footer(unsigned free, unsigned total) {
  char line[100];
  std::snprintf(line, sizeof line, "\nBLOCKS FREE:%5u     BLOCKS USED:%5u     TOTAL BLOCKS:%5u\n",
                free, total - free, total);
  return line;
}

}  // namespace

TEST(SixdiskProdos, NewVolumesAtEachSize) {
  // The 32M size is 65535 blocks, one short of 32 MB, because the header keeps the total in two
  // bytes. A .2mg file is 64 bytes longer than its volume.
  struct Case {
    std::vector<std::string> options;
    std::string file;
    unsigned blocks;
    size_t fileSize;
  } cases[] = {
      {{}, "D.po", 280, 143360},
      {{"--size", "800K", "--name", "work"}, "D.po", 1600, 819200},
      {{"--size", "32M"}, "D.hdv", 65535, 65535 * 512},
      {{}, "D.hdv", 65535, 65535 * 512},
      {{"--size", "800K"}, "D.2mg", 1600, 819200 + 64},
  };
  for (const Case& c : cases) {
    Volume v = newVolume(c.options, c.file);
    ASSERT_EQ(v.image.size(), c.fileSize) << c.file;
    // Drops the 64-byte .2mg header so that the same block offsets serve all the cases.
    std::string vol = c.file == "D.2mg" ? v.image.substr(64) : v.image;
    EXPECT_EQ(block(vol, 0), std::string(512, '\0'));
    EXPECT_EQ(block(vol, 1), std::string(512, '\0'));
    // The volume directory's four blocks, linked both ways.
    for (unsigned b = 2; b <= 5; ++b) {
      EXPECT_EQ(u16(vol, b * 512), b == 2 ? 0 : b - 1);
      EXPECT_EQ(u16(vol, b * 512 + 2), b == 5 ? 0 : b + 1);
    }
    size_t h = 2 * 512 + 4;
    // The one case with four options is the one that passes --name, and its "work" must be stored
    // as WORK. The others take the stem of the file, D.
    std::string name = c.options.size() == 4 ? "WORK" : "D";
    EXPECT_EQ(u8(vol, h), 0xF0u | static_cast<unsigned>(name.size()));
    EXPECT_EQ(vol.substr(h + 1, name.size()), name);
    EXPECT_EQ(u16(vol, h + 0x18), EPOCH_DATE);
    EXPECT_EQ(u16(vol, h + 0x1A), EPOCH_TIME);
    EXPECT_EQ(u8(vol, h + 0x1E), 0xC3u);
    EXPECT_EQ(u16(vol, h + 0x21), 0u);
    EXPECT_EQ(u16(vol, h + 0x23), 6u);
    EXPECT_EQ(u16(vol, h + 0x25), c.blocks);
    unsigned bitmapBlocks = (c.blocks + 4095) / 4096;
    PVolume p = readProdos(vol);
    // The 6 are two boot blocks and four directory blocks. For 280 blocks this gives 280 - 6 - 1 =
    // 273 free, for 65535 it gives 65535 - 6 - 16 = 65513.
    EXPECT_EQ(p.freeByBitmap, c.blocks - 6 - bitmapBlocks) << c.file;
    EXPECT_TRUE(p.files.empty());
    EXPECT_EQ(v.ok({"catalog"}).out,
              "\n/" + name + "\n\n" + HEADER + footer(p.freeByBitmap, c.blocks));
  }
  // The bitmap of a 140K volume by hand: blocks 0-6 in use, 7-279 free, nothing past the end.
  Volume v = newVolume();
  // 280 bits fill 35 bytes. The first byte has just the bit of block 7 set, the 34 bytes of 0xFF
  // cover blocks 8 to 279, and 477 zeros fill up the 512.
  EXPECT_EQ(block(v.image, 6), "\x01" + std::string(34, '\xFF') + std::string(477, '\0'));
  // A .2mg header: magic, creator, 64, version 1, ProDOS order, blocks, offset, length.
  Volume t = newVolume({}, "D.2mg");
  EXPECT_EQ(t.image.substr(0, 4), "2IMG");
  EXPECT_EQ(u16(t.image, 8), 64u);
  EXPECT_EQ(u16(t.image, 10), 1u);
  EXPECT_EQ(u24(t.image, 12), 1u);
  EXPECT_EQ(u24(t.image, 20), 280u);
  EXPECT_EQ(u24(t.image, 24), 64u);
  EXPECT_EQ(u24(t.image, 28), 143360u);
  // A ProDOS volume in DOS order: block 2 lies in DOS sectors 11 and 10 of track 0.
  Volume d = newVolume({"--prodos"}, "D.dsk");
  EXPECT_EQ(d.image.substr(11 * 256, 256), v.image.substr(1024, 256));
  EXPECT_EQ(d.image.substr(10 * 256, 256), v.image.substr(1280, 256));
  // The two images can be equal because both were made with the same size, the default name D and
  // the same epoch.
  EXPECT_EQ(fromDosOrder(d.image), v.image);

  struct Bad {
    std::vector<std::string> args;
    std::string err;
  } bad[] = {
      {{"new", "D.po", "--size", "64M"},
       "sixdisk: --size takes 140K, 800K, 32M or another size from 8K to 32M: 64M\n"},
      {{"new", "D.po", "--name", "9LIVES"},
       "sixdisk: the volume name \"9LIVES\" does not start with a letter (ProDOS names: a letter, "
       "then letters, digits "
       "and dots, at most 15)\n"},
      {{"new", "D.po", "7"}, "sixdisk: a ProDOS volume takes --name, not a VOLUME number: 7\n"},
      {{"new", "D.dsk", "--size", "800K"}, "sixdisk: a DOS 3.3 disk is 140K: 800K\n"},
      {{"new", "D.po", "--prodos", "--dos33"},
       "sixdisk: --prodos and --dos33 exclude each other\n"},
  };
  const std::string usage =
      "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
      "--help)\n";
  // These run without a Volume since no disk exists yet. The empty r.files shows that a refused
  // new leaves no file behind.
  for (const Bad& b : bad) {
    CliResult r = runProgram("sixdisk", b.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, b.err + usage);
    EXPECT_TRUE(r.files.empty());
  }
}

TEST(SixdiskProdos, EveryTypeReadsBackWithItsTypeAuxAndDates) {
  Volume v = newVolume();
  std::string program = pattern(700, 1), sys = pattern(3000, 2), prg = pattern(0x123, 3);
  std::string listing = "10 HOME\n20 PRINT \"HI\"\n";
  // 10 HOME / 20 PRINT "HI" tokenised by hand, at $0801.
  std::string tokens("\x07\x08\x0A\x00\x97\x00\x11\x08\x14\x00\xBA\x22\x48\x49\x22\x00\x00\x00",
                     18);
  // HELLO and START.SYSTEM carry their address in a DOS header, which must become the aux value
  // and not part of the contents. GAME.PRG has no header and gets its address from -a.
  v.inputs = {{"HELLO", linked(0x0800, program)},
              {"START.SYSTEM", linked(0x2000, sys)},
              {"GAME.PRG", prg},
              {"notes.txt", "ONE\nTWO\r\nTHREE"},
              {"HELLO.BAS", listing},
              {"TOK.BAS", tokens},
              {"PIC", pattern(100, 4)}};
  v.ok({"put", "HELLO"});
  v.ok({"put", "START.SYSTEM"});  // SYS for its name
  v.ok({"put", "GAME.PRG", "-a", "$4000"});
  v.ok({"put", "notes.txt", "-t", "TXT"});
  v.ok({"put", "HELLO.BAS", "-t", "BAS"});
  v.ok({"put", "TOK.BAS", "PROG", "-t", "A"});
  v.ok({"put", "PIC", "-t", "$08", "-x", "0x4000"});
  PVolume p = readProdos(v.image);
  // The order is that of the puts, as new entries fill the directory from the front. Storage is 1
  // up to 512 bytes and 2 above: 700 bytes take two data blocks and an index block, the 3 in the
  // catalog below.
  struct Expected {
    const char* path;
    unsigned type, aux, storage;
    std::string content;
  } expected[] = {
      {"HELLO", 0x06, 0x0800, 2, program},       {"START.SYSTEM", 0xFF, 0x2000, 2, sys},
      {"GAME.PRG", 0x06, 0x4000, 1, prg},        {"NOTES.TXT", 0x04, 0, 1, "ONE\rTWO\rTHREE"},
      {"HELLO.BAS", 0xFC, 0x0801, 1, tokens},    {"PROG", 0xFC, 0x0801, 1, tokens},
      {"PIC", 0x08, 0x4000, 1, pattern(100, 4)},
  };
  // Stops here if the count is wrong, because the loop indexes p.files by position.
  ASSERT_EQ(p.files.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const PFile& f = p.files[i];
    EXPECT_EQ(f.path, e.path);
    EXPECT_EQ(f.type, e.type) << e.path;
    EXPECT_EQ(f.aux, e.aux) << e.path;
    EXPECT_EQ(f.storage, e.storage) << e.path;
    EXPECT_TRUE(f.content == e.content) << e.path;
    EXPECT_EQ(f.access, 0xC3u) << e.path;
    EXPECT_EQ(f.created[0], EPOCH_DATE);
    EXPECT_EQ(f.created[1], EPOCH_TIME);
    EXPECT_EQ(f.modified[0], EPOCH_DATE);
    EXPECT_EQ(f.modified[1], EPOCH_TIME);
  }
  EXPECT_EQ(
      v.ok({"catalog"}).out,
      "\n/D\n\n" + HEADER +
          " HELLO           BIN        3  14-NOV-23 22:13  14-NOV-23 22:13       700  A=$0800\n"
          " START.SYSTEM    SYS        7  14-NOV-23 22:13  14-NOV-23 22:13      3000  A=$2000\n"
          " GAME.PRG        BIN        1  14-NOV-23 22:13  14-NOV-23 22:13       291  A=$4000\n"
          " NOTES.TXT       TXT        1  14-NOV-23 22:13  14-NOV-23 22:13        13  R=    0\n"
          " HELLO.BAS       BAS        1  14-NOV-23 22:13  14-NOV-23 22:13        18  A=$0801\n"
          " PROG            BAS        1  14-NOV-23 22:13  14-NOV-23 22:13        18  A=$0801\n"
          " PIC             $08        1  14-NOV-23 22:13  14-NOV-23 22:13       100  $4000\n" +
          footer(280 - 7 - 15, 280));
  // A plain get puts the 4-byte header back on BIN and SYS files and --raw leaves it off. Text
  // comes back with LF for each stored CR, so the CRLF put in returns as a single LF.
  struct Back {
    std::vector<std::string> args;
    std::string bytes;
  } back[] = {
      {{"get", "hello", "OUT"}, linked(0x0800, program)},
      {{"get", "START.SYSTEM", "OUT"}, linked(0x2000, sys)},
      {{"get", "GAME.PRG", "OUT"}, linked(0x4000, prg)},
      {{"get", "GAME.PRG", "OUT", "--raw"}, prg},
      {{"get", "NOTES.TXT", "OUT"}, "ONE\nTWO\nTHREE"},
      {{"get", "PROG", "OUT"}, tokens},
      {{"get", "PROG", "OUT", "--list"}, listing},
      {{"get", "PIC", "OUT"}, pattern(100, 4)},
  };
  for (const Back& b : back) EXPECT_TRUE(v.ok(b.args).files["OUT"] == b.bytes) << b.args[1];
  // Without an output name, get writes to a file with the name it has on the disk.
  EXPECT_TRUE(v.ok({"get", "PIC"}).files["PIC"] == pattern(100, 4));
  // The time of the run when SOURCE_DATE_EPOCH is not set: a date of this century.
  v.epoch = "";
  CliOptions options;
  options.files = {{"D.po", v.image}, {"F", "x"}};
  CliResult r = runProgram("sixdisk", {"put", "D.po", "F", "-t", "TXT"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  PVolume after = readProdos(r.files["D.po"]);
  const PFile* f = findP(after, "F");
  ASSERT_NE(f, nullptr);
  // The year is in the top seven bits as two digits, so 24 to 39 stands for 2024 to 2039.
  EXPECT_GE(f->created[0] >> 9, 24u);
  EXPECT_LT(f->created[0] >> 9, 40u);
}

// Each size lies on one side of a change of structure. 513 bytes need two data blocks and an index
// block, 3 in all; 131072 fill the 256 pointers of one index block, 257; one byte more takes 257
// data blocks, two index blocks and a master, 260. An empty file still takes one block.
TEST(SixdiskProdos, SeedlingSaplingAndTreeAtTheirBoundaries) {
  Volume v = newVolume({"--size", "800K"});
  struct Case {
    size_t size;
    unsigned storage, blocks;
  } cases[] = {
      {0, 1, 1}, {1, 1, 1}, {512, 1, 1}, {513, 2, 3}, {131072, 2, 257}, {131073, 3, 260},
  };
  for (const Case& c : cases) {
    std::string name = "F" + std::to_string(c.size);
    v.inputs = {{name, pattern(c.size, static_cast<unsigned>(c.size))}};
    v.ok({"put", name, "-t", "$F1"});
    PVolume p = readProdos(v.image);
    const PFile* f = findP(p, name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->storage, c.storage) << c.size;
    EXPECT_EQ(f->blocksUsed, c.blocks) << c.size;
    EXPECT_EQ(f->eof, c.size);
    EXPECT_TRUE(f->content == v.inputs[name]) << c.size;
    EXPECT_TRUE(v.ok({"get", name, "OUT"}).files["OUT"] == v.inputs[name]) << c.size;
  }
  // A sparse file: blocks of zeros past the first are holes, read back as zeros.
  std::string sparse = pattern(512, 5) + std::string(512 * 300, '\0') + pattern(10, 6);
  v.inputs = {{"SPARSE", sparse}, {"ZEROS", std::string(2000, '\0')}};
  v.ok({"put", "SPARSE", "-t", "$F2"});
  v.ok({"put", "ZEROS", "-t", "$F2"});
  PVolume p = readProdos(v.image);
  EXPECT_EQ(findP(p, "SPARSE")->storage, 3u);
  EXPECT_EQ(findP(p, "SPARSE")->blocksUsed,
            1u + 2 + 2);  // master, two index blocks, two data blocks
  EXPECT_TRUE(findP(p, "SPARSE")->content == sparse);
  // 2000 zeros span four blocks. The first is stored although it is all zeros, and the other three
  // are holes.
  EXPECT_EQ(findP(p, "ZEROS")->blocksUsed, 2u);  // the index and the first block
  EXPECT_TRUE(v.ok({"get", "SPARSE", "OUT"}).files["OUT"] == sparse);
}

// 16777215 is the largest value of the three-byte length, one byte short of the 32768 blocks that
// a tree can address.
TEST(SixdiskProdos, LargestFileOnA32MegabyteVolume) {
  Volume v = newVolume({"--size", "32M"}, "D.hdv");
  std::string big = pattern(16777215, 7);
  v.inputs = {{"BIG", big}, {"TOOBIG", big + "x"}};
  v.refused({"put", "TOOBIG", "-t", "$F1"},
            "D.hdv: TOOBIG is 16777216 bytes, more than a ProDOS file holds (16777215)\n");
  v.ok({"put", "BIG", "-t", "$F1"});
  PVolume p = readProdos(v.image);
  const PFile* f = findP(p, "BIG");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->storage, 3u);
  // 32768 data blocks, 128 index blocks and the master make the 32897 blocks taken from the free
  // count below.
  EXPECT_EQ(f->blocksUsed, 32768u + 128 + 1);
  EXPECT_TRUE(f->content == big);
  EXPECT_EQ(p.freeByBitmap, 65535u - 6 - 16 - 32897);
}

// Checks how a subdirectory grows by a block while the volume directory does not, and that paths
// are taken in lower case, relative, or with the volume's name in front.
TEST(SixdiskProdos, DirectoriesGrowAndNest) {
  Volume v = newVolume();
  v.inputs = {{"F", "data"}};
  v.ok({"mkdir", "GAMES"});
  v.ok({"mkdir", "games/arcade"});
  // The key block holds the header and 12 entries: the 13th needs a second block.
  for (int i = 1; i <= 13; ++i) v.ok({"put", "F", "GAMES/F" + std::to_string(i), "-t", "TXT"});
  v.ok({"put", "F", "/D/GAMES/ARCADE/DEEP", "-t", "TXT"});
  PVolume p = readProdos(v.image);
  const PFile* games = findP(p, "GAMES");
  ASSERT_NE(games, nullptr);
  EXPECT_EQ(games->dirBlocks, 2u);
  EXPECT_EQ(games->blocksUsed, 2u);
  EXPECT_EQ(games->eof, 1024u);
  EXPECT_EQ(games->type, 0x0Fu);
  for (int i = 1; i <= 13; ++i) EXPECT_NE(findP(p, "GAMES/F" + std::to_string(i)), nullptr) << i;
  ASSERT_NE(findP(p, "GAMES/ARCADE/DEEP"), nullptr);
  EXPECT_EQ(findP(p, "GAMES/ARCADE/DEEP")->content, "data");
  std::string out = v.ok({"catalog", "games/arcade"}).out;
  EXPECT_EQ(out.substr(0, 20), "\n/D/GAMES/ARCADE\n\n N");
  EXPECT_NE(out.find(" DEEP            TXT        1"), std::string::npos);
  EXPECT_EQ(v.ok({"get", "GAMES/ARCADE/DEEP", "OUT"}).files["OUT"], "data");

  // The 14 are F1 to F13 and the subdirectory ARCADE, which counts as a file. For the same reason
  // DEEP has to go before ARCADE can be deleted below.
  v.refused({"delete", "GAMES"}, "D.po: GAMES holds 14 files; delete them first\n");
  v.refused({"put", "F", "GAMES/F1/X", "-t", "TXT"}, "D.po: GAMES/F1 is not a directory\n");
  v.refused({"put", "F", "NONE/X", "-t", "TXT"}, "D.po: no file NONE on the disk\n");
  v.refused({"mkdir", "GAMES"}, "D.po: GAMES is already on the disk\n");
  v.refused({"get", "GAMES", "OUT"}, "D.po: GAMES is a directory\n");
  v.ok({"delete", "GAMES/ARCADE/DEEP"});
  v.ok({"delete", "GAMES/ARCADE"});
  EXPECT_EQ(findP(readProdos(v.image), "GAMES/ARCADE"), nullptr);

  // The volume directory keeps its four blocks: 51 entries.
  Volume w = newVolume();
  w.inputs = {{"F", "x"}};
  // The first block has room for 12 entries and the other three for 13 each: 12 + 39 = 51. The
  // disk still has free blocks, so the refusal that follows comes from the directory and not from
  // the space.
  for (int i = 1; i <= 51; ++i) w.ok({"put", "F", "F" + std::to_string(i), "-t", "TXT"});
  w.refused({"put", "F", "MORE", "-t", "TXT"}, "D.po: directory full: / holds 51 files\n");
  w.refused({"mkdir", "MORE"}, "D.po: directory full: / holds 51 files\n");
  EXPECT_EQ(readProdos(w.image).files.size(), 51u);
}

TEST(SixdiskProdos, FullVolumeRefusesOneMoreFileUnchanged) {
  Volume v = newVolume();
  // 273 free blocks: a sapling of 272 blocks of data... too many for a sapling's 256; a tree of
  // 270 data blocks takes 270 + 2 index blocks + the master.
  std::string fill = pattern(270 * 512, 8);
  // FILL takes exactly the 273 free blocks. MORE is one byte longer, which costs a 271st data
  // block and makes 274.
  v.inputs = {{"FILL", fill}, {"ONE", "x"}, {"MORE", fill + "y"}};
  v.refused({"put", "MORE", "-t", "$F1"}, "D.po: disk full: MORE needs 274 blocks, 273 are free\n");
  v.ok({"put", "FILL", "-t", "$F1"});
  EXPECT_EQ(readProdos(v.image).freeByBitmap, 0u);
  v.refused({"put", "ONE", "-t", "TXT"}, "D.po: disk full: ONE needs 1 blocks, 0 are free\n");
  v.refused({"mkdir", "DIR"}, "D.po: disk full: DIR needs 1 blocks, 0 are free\n");
  // Replacing: the old file goes only when the new one fits in what it leaves.
  v.refused({"put", "MORE", "FILL", "-t", "$F1", "--replace"},
            "D.po: disk full: FILL needs 274 blocks, 273 are free\n");
  // 100 bytes fit in one block, so of the 273 blocks given back by the old FILL, 272 stay free.
  v.inputs["FILL"] = pattern(100, 9);
  v.ok({"put", "FILL", "-t", "$F1", "--replace"});
  PVolume p = readProdos(v.image);
  EXPECT_EQ(p.files.size(), 1u);
  EXPECT_TRUE(findP(p, "FILL")->content == pattern(100, 9));
  EXPECT_EQ(p.freeByBitmap, 272u);
}

// Follows one file through the commands that change its entry; the directory beside it shows that
// the entry keeps its slot and that directories can be renamed too.
TEST(SixdiskProdos, DeleteLockRenameAndReplace) {
  Volume v = newVolume();
  v.inputs = {{"A", linked(0x800, pattern(1500, 10))}, {"B", linked(0x900, pattern(10, 11))}};
  v.ok({"put", "A"});
  v.ok({"mkdir", "DIR"});
  v.refused({"put", "B", "A"}, "D.po: A is already on the disk\n");
  v.ok({"lock", "a"});
  PVolume p = readProdos(v.image);
  // Locking turns the access byte 0xC3 into 0x01, which leaves the read bit alone; unlocking
  // restores 0xC3.
  EXPECT_EQ(findP(p, "A")->access, 0x01u);
  // The star takes the place of the blank before the name, so the listing keeps its columns.
  EXPECT_EQ(v.ok({"catalog"}).out.substr(v.ok({"catalog"}).out.find("*A"), 5), "*A   ");
  v.refused({"delete", "A"}, "D.po: A is locked; unlock it first\n");
  v.refused({"rename", "A", "C"}, "D.po: A is locked; unlock it first\n");
  // --replace allows an existing file to be overwritten, but it does not override a lock.
  v.refused({"put", "B", "A", "--replace"}, "D.po: A is locked; unlock it first\n");
  v.ok({"unlock", "A"});
  EXPECT_EQ(findP(readProdos(v.image), "A")->access, 0xC3u);
  v.ok({"put", "B", "A", "--replace"});
  p = readProdos(v.image);
  EXPECT_EQ(p.files[0].path, "A");  // in the old file's place
  EXPECT_EQ(findP(p, "A")->aux, 0x900u);
  EXPECT_TRUE(findP(p, "A")->content == pattern(10, 11));
  v.ok({"rename", "A", "new.name"});
  v.ok({"rename", "DIR", "FOLDER"});
  p = readProdos(v.image);
  EXPECT_NE(findP(p, "NEW.NAME"), nullptr);
  EXPECT_NE(findP(p, "FOLDER"), nullptr);  // the reader checks the header's name too
  v.refused({"rename", "NEW.NAME", "FOLDER"}, "D.po: FOLDER is already on the disk\n");
  v.refused({"rename", "NEW.NAME", "FOLDER/X"},
            "D.po: the name \"FOLDER/X\" is in another directory\n");
  v.ok({"delete", "NEW.NAME"});
  v.ok({"delete", "FOLDER"});
  p = readProdos(v.image);
  EXPECT_TRUE(p.files.empty());
  // All 273 blocks are free again, so replace, rename and delete have lost none on the way.
  EXPECT_EQ(p.freeByBitmap, 273u);
  for (const char* command : {"delete", "lock", "unlock", "get"})
    v.refused({command, "A"}, "D.po: no file A on the disk\n");
}

// Each case must leave the empty volume as it was, so the get of F at the end of the table still
// finds nothing, although the cases before it tried to put F.
TEST(SixdiskProdos, NamesAndTypesThatCannotBeStored) {
  Volume v = newVolume();
  v.inputs = {{"F", linked(0x800, "\x60")},
              {"my-game", "x"},
              {"BIN.SYS", linked(0x800, "\x60")},
              {"NOTBASIC", std::string("\x01\x02\x03", 3)},
              {"BADLIST", "10 PRINT\nHELLO\n"}};
  const std::string rules =
      " (ProDOS names: a letter, then letters, digits and dots, at most 15)\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {{"put", "F", "A234567890123456"},
       "D.po: the name \"A234567890123456\" is longer than 15 characters" + rules,
       1},
      {{"put", "F", "1ST"}, "D.po: the name \"1ST\" does not start with a letter" + rules, 1},
      {{"put", "my-game"},
       "D.po: the name \"MY-GAME\" holds a character other than letters, digits and dots" + rules,
       1},
      {{"put", "BIN.SYS", "-t", "SYS"},
       "BIN.SYS: a SYS file is loaded at $2000, but its header says $0800\n",
       1},
      {{"put", "NOTBASIC", "-t", "BAS"},
       "NOTBASIC: neither a tokenised Applesoft program nor a listing (lines of text, each "
       "starting with its number)\n",
       1},
      {{"put", "BADLIST", "-t", "BAS"},
       "BADLIST: neither a tokenised Applesoft program nor a listing (lines of text, each starting "
       "with its number)\n",
       1},
      {{"put", "F", "-t", "XYZ"},
       "sixdisk: -t takes BIN, SYS, TXT, BAS, INT or a type $00-$FF: XYZ\n"
       "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
       "--help)\n",
       2},
      {{"get", "F"}, "D.po: no file F on the disk\n", 1},
  };
  for (const Case& c : cases) v.refused(c.args, c.err, c.status);
  // One character fewer than the 16 refused in the first case, so this marks the limit from the
  // other side.
  v.ok({"put", "F", "a23456789012345"});  // 15 characters, lower case taken as capitals
  EXPECT_NE(findP(readProdos(v.image), "A23456789012345"), nullptr);
}

// The extension of the file is deliberately at odds with the contents in these cases; what the
// program finds inside must decide the file system and the sector order, and a change must keep
// that order.
TEST(SixdiskProdos, TheKindIsFoundFromTheContents) {
  Volume po = newVolume();
  po.inputs = {{"F", linked(0x800, pattern(2000, 12))}};
  po.ok({"put", "F"});
  const std::string listed = po.ok({"catalog"}).out;
  // A ProDOS volume in ProDOS order named .dsk: read, changed and kept in its own order.
  Volume dsk = po;
  dsk.file = "D.dsk";
  EXPECT_EQ(dsk.ok({"catalog"}).out, listed);
  dsk.ok({"put", "F", "G"});
  EXPECT_NE(findP(readProdos(dsk.image), "G"), nullptr);
  // The same volume in DOS order, named .po.
  Volume dos = newVolume({"--prodos"}, "D.dsk");
  dos.inputs = po.inputs;
  dos.ok({"put", "F"});
  // Changes the name that the program is given, not the bytes, which stay in DOS order. That is
  // why the result below goes through fromDosOrder before it is read.
  dos.file = "D.po";
  EXPECT_EQ(dos.ok({"catalog"}).out, listed);
  dos.ok({"put", "F", "G"});
  EXPECT_TRUE(findP(readProdos(fromDosOrder(dos.image)), "G")->content == pattern(2000, 12));
  // A DOS 3.3 disk named .po, and one made in ProDOS order.
  for (const char* option : {"--dos33", ""}) {
    Volume d = std::string(option).empty() ? newVolume({}, "D.dsk") : newVolume({option}, "D.po");
    d.inputs = po.inputs;
    d.ok({"put", "F"});
    d.file = "D.po";
    EXPECT_EQ(d.ok({"catalog"}).out, "\nDISK VOLUME 254\n\n B 009 F\n") << option;
    EXPECT_TRUE(d.ok({"get", "F", "OUT"}).files["OUT"] == po.inputs["F"]) << option;
  }
  // A .2mg whose header length is not 64, of nibbles, or whose data runs past its end.
  Volume t = newVolume({}, "D.2mg");
  std::string good = t.image;
  // Offset 8 is the low byte of the header length and offset 12 that of the format. The good
  // header is put back between the cases, so each message comes from one fault.
  t.image[8] = 80;
  t.refused({"catalog"}, "D.2mg: damaged 2MG header: its header length is 80, not 64\n");
  t.image = good;
  t.image[12] = 2;
  t.refused({"catalog"},
            "D.2mg: a 2MG image of format 2 (nibbles), which sixdisk does not read (0 DOS order, 1 "
            "ProDOS order)\n");
  // The header still promises 143360 bytes while two blocks of data are left.
  t.image = good.substr(0, 64 + 1024);
  t.refused({"catalog"},
            "D.2mg: damaged 2MG header: 143360 bytes of data at offset 64 are not whole blocks "
            "inside the file\n");
  // Comments after a .2mg's data stay where they were.
  t.image = good + "A COMMENT";
  t.inputs = {{"F", "x"}};
  t.ok({"put", "F", "-t", "TXT"});
  EXPECT_EQ(t.image.substr(t.image.size() - 9), "A COMMENT");
  EXPECT_NE(findP(readProdos(t.image.substr(64, 143360)), "F"), nullptr);
  // A volume directory whose third block does not point back: the files of the first two list,
  // and only a change is refused.
  Volume chain = newVolume();
  chain.inputs = {{"F", "x"}};
  for (int i = 1; i <= 26; ++i) chain.ok({"put", "F", "F" + std::to_string(i), "-t", "TXT"});
  // The first two bytes of block 4 should be 3, the block before it. The first two directory
  // blocks hold 12 + 13 = 25 entries, so F25 is the last file still reached and F26 is the first
  // in the damaged block.
  chain.image[4 * 512] = 9;
  // Uses run and not ok, as the catalog succeeds but writes a warning.
  CliResult broken = chain.run({"catalog"});
  EXPECT_EQ(broken.status, 0);
  EXPECT_NE(broken.out.find(" F25 "), std::string::npos);
  EXPECT_EQ(broken.out.find(" F26 "), std::string::npos);
  EXPECT_EQ(broken.err,
            "D.po: damaged volume directory: a block that does not point back at block 4; the "
            "files before it are listed\n");
  EXPECT_EQ(chain.ok({"get", "F25", "OUT"}).files["OUT"], "x");
  chain.refused({"put", "F", "G", "-t", "TXT"},
                "D.po: damaged volume directory: a block that does not point back at block 4\n");
  // A volume cut short, by whole blocks or not.
  Volume big = newVolume({"--size", "800K"});
  big.image.resize(300 * 512);
  big.refused(
      {"catalog"},
      "D.po: a ProDOS volume cut short: its directory says 1600 blocks, the file holds 300\n");
  big.image.resize(300 * 512 + 100);
  big.refused({"put", "F"},
              "D.po: a ProDOS volume cut short: its directory says 1600 blocks, the file holds 300 "
              "and 100 bytes\n");
  // Nothing of either kind.
  Volume z;
  z.image = std::string(143360, '\0');
  z.refused({"catalog"},
            "D.po: not a disk image: no DOS 3.3 VTOC and no ProDOS volume directory in its 143360 "
            "bytes\n");
}

// Builds the same disk from nothing each time, so a byte that depended on the clock or on leftover
// memory would make the first two images differ.
TEST(SixdiskProdos, SourceDateEpochMakesTheSameImageTwice) {
  auto build = [](const std::string& epoch) {
    // newVolume would run new with the default epoch before it could be changed, so the volume is
    // made by hand after epoch is set.
    Volume v;
    v.epoch = epoch;
    v.ok({"new"});
    v.inputs = {{"F", "text"}};
    v.ok({"mkdir", "DIR"});
    v.ok({"put", "F", "DIR/F", "-t", "TXT"});
    return v.image;
  };
  std::string a = build(EPOCH);
  EXPECT_EQ(a, build(EPOCH));
  std::string later = build("1700000060");  // a minute later: only the times differ
  EXPECT_NE(a, later);
  PVolume p = readProdos(later);
  const PFile* f = findP(p, "DIR/F");
  ASSERT_NE(f, nullptr);
  // The minute is in the low byte of the time word, so 60 seconds more, 22:13 to 22:14, adds 1.
  EXPECT_EQ(f->created[1], EPOCH_TIME + 1);
  // Before 1940 or after 2039 ProDOS has no date for it.
  EXPECT_EQ(findP(readProdos(build("2500000000")), "DIR/F")->created[0], 0u);  // 2049
  Volume bad;
  bad.epoch = "soon";
  bad.refused({"new"},
              "sixdisk: SOURCE_DATE_EPOCH is not a number of seconds: soon\n"
              "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... "
              "(sixdisk --help)\n",
              2);
}

// Runs random commands on a disk while a map records what should be on it. After each step the
// reader checks the volume's structure, then its files are compared with the map, so a fault shows
// at the step that caused it.
TEST(SixdiskProdos, RandomSequencesKeepTheVolumeSound) {
  for (unsigned seed : {1u, 2u}) {
    std::mt19937 random(seed);
    Volume v = newVolume({"--size", "800K"});
    std::map<std::string, std::string> model;  // path -> content ("/" for a directory)
    // The empty string is the volume directory. It stays at index 0, and the delete below picks
    // from index 1 up.
    std::vector<std::string> dirs = {""};
    // A plain remainder of the generator's output gives the same steps with every standard
    // library, which the standard distributions do not promise; a reported seed and step can
    // therefore be repeated.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int step = 0; step < 150; ++step) {
      int op = static_cast<int>(pick(10));
      std::string dir = dirs[pick(dirs.size())];
      // With just 20 names, puts and mkdirs often hit a name in use, which exercises the refusals
      // and --replace.
      std::string name = (dir.empty() ? "" : dir + "/") + "N" + std::to_string(pick(20));
      std::vector<std::string> files;
      for (const auto& [path, content] : model)
        if (content != "/") files.push_back(path);
      if (op < 4) {  // put, sometimes over an existing name with --replace
        size_t sizes[] = {0, 1, 300, 512, 513, 5000, 40000, 140000};
        std::string content = pattern(sizes[pick(8)], static_cast<unsigned>(step));
        // Clears bytes 600 to 1699. The block from 1024 to 1535 lies wholly inside and becomes a
        // hole, while its neighbours are zero in part and must be stored.
        if (pick(4) == 0 && content.size() > 2000)
          content.replace(600, 1100, std::string(1100, '\0'));
        v.inputs = {{"IN", content}};
        bool replace = model.count(name) && model[name] != "/" && pick(2);
        std::vector<std::string> args = {"put", "IN", name, "-t", "$F3"};
        if (replace) args.push_back("--replace");
        CliResult r = v.run(args);
        // The map changes only when the program reports success, so a refused put must have left
        // the old file whole. The reasons allowed for a refusal are listed, and any other message
        // fails.
        if (r.status == 0)
          model[name] = content;
        else
          EXPECT_TRUE(r.err.find("already on the disk") != std::string::npos ||
                      r.err.find("disk full") != std::string::npos ||
                      r.err.find("is a directory") != std::string::npos)
              << r.err;
      } else if (op < 5) {
        CliResult r = v.run({"mkdir", name});
        if (r.status == 0) {
          model[name] = "/";
          dirs.push_back(name);
        } else {
          EXPECT_NE(r.err.find("already on the disk"), std::string::npos) << r.err;
        }
      } else if (op < 7 && !files.empty()) {
        std::string f = files[pick(files.size())];
        v.ok({"delete", f});
        model.erase(f);
      } else if (op < 9 && !files.empty()) {
        std::string f = files[pick(files.size())];
        // The step number makes the new name unique, so the rename can't meet an existing file.
        // For a file in the volume directory find_last_of gives npos, and adding 1 wraps it to 0,
        // which leaves an empty prefix.
        std::string to = f.substr(0, f.find_last_of('/') + 1) + "R" + std::to_string(step);
        // rename takes a bare name in the same directory, so the path is cut off again here; the
        // map needs the full path.
        v.ok({"rename", f, to.substr(to.find_last_of('/') + 1)});
        model[to] = model[f];
        model.erase(f);
      } else if (dirs.size() > 1) {  // an empty directory goes, a full one stays
        std::string d = dirs[1 + pick(dirs.size() - 1)];
        bool empty = true;
        // rfind with position 0 tests for a prefix. The slash is part of it so that N1 does not
        // count the contents of N10 as its own.
        for (const auto& [path, content] : model) empty = empty && path.rfind(d + "/", 0) != 0;
        CliResult r = v.run({"delete", d});
        EXPECT_EQ(r.status, empty ? 0 : 1) << r.err;
        if (empty) {
          model.erase(d);
          dirs.erase(std::find(dirs.begin(), dirs.end(), d));
        }
      }
      PVolume p = readProdos(v.image);
      ASSERT_EQ(p.files.size(), model.size()) << "seed " << seed << " step " << step;
      for (const PFile& f : p.files) {
        ASSERT_TRUE(model.count(f.path)) << f.path;
        if (model[f.path] == "/")
          EXPECT_EQ(f.storage, 0xDu);
        else
          EXPECT_TRUE(f.content == model[f.path]) << f.path << " at step " << step;
      }
      // Ends the test at the first failed step, as later ones would mostly report the same damage
      // again.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(SixdiskProdos, ExtendedFilesAreReadAndDeletedWhole) {
  // A file with a resource fork, as GS/OS writes them, made by hand: F's data block becomes the
  // data fork of an extended key block (block 100), with a resource fork in block 101.
  Volume v = newVolume();
  v.inputs = {{"F", "DATA FORK"}, {"G", "x"}};
  v.ok({"put", "F", "-t", "$F1"});
  PVolume before = readProdos(v.image);
  size_t e = 2 * 512 + 4 + 39;  // F's entry, the first after the header
  unsigned dataBlock = u16(v.image, e + 0x11);
  // The high half of the byte is storage type 5, an extended file, and the low half is the length
  // of the name F, 1.
  v.image[e] = static_cast<char>(0x50 | 1);
  v.image[e + 0x11] = 100;
  v.image[e + 0x12] = 0;
  // The three blocks are the extended key block, the data block and the resource block.
  v.image[e + 0x13] = 3;
  // Each half of the key block is a small entry for one fork: storage type at 0, key pointer at 1,
  // blocks used at 3 and length at 5. The resource fork's fields are the same ones plus 256.
  std::string key(512, '\0');
  key[0] = 1;  // data fork: a seedling of 9 bytes
  key[1] = static_cast<char>(dataBlock);
  key[3] = 1;
  key[5] = 9;
  key[256] = 1;  // resource fork: a seedling of 4 bytes
  key[257] = 101;
  key[259] = 1;
  key[261] = 4;
  v.image.replace(100 * 512, 512, key);
  v.image.replace(101 * 512, 4, "RSRC");
  // Byte 12 of the bitmap covers blocks 96 to 103, highest bit first, so blocks 100 and 101 are
  // the bits 0x08 and 0x04. Without this the reader would find owned blocks marked free.
  v.image[6 * 512 + 12] =
      static_cast<char>(static_cast<uint8_t>(v.image[6 * 512 + 12]) & ~0x0C);  // 100, 101 in use
  PVolume p = readProdos(v.image);
  ASSERT_EQ(p.files.size(), 1u);
  EXPECT_EQ(p.files[0].storage, 5u);
  EXPECT_EQ(p.files[0].content, "DATA FORK");
  EXPECT_EQ(v.ok({"get", "F", "OUT"}).files["OUT"], "DATA FORK");
  v.ok({"put", "G", "-t", "TXT"});  // the volume with it passes the checks
  v.ok({"delete", "F"});
  p = readProdos(v.image);
  EXPECT_EQ(p.files.size(), 1u);
  // before was read when F had its single data block, so the two added by hand must be freed along
  // with it for the counts to match.
  EXPECT_EQ(p.freeByBitmap, before.freeByBitmap);  // three blocks freed, one taken by G
}
