// sixdisk: DOS 3.3 disk images. Every image the program writes is read back here by a reader of
// its own, written from the published DOS 3.3 layout: the VTOC at track 17 sector 0, the
// catalog chain, the track/sector lists and the free-sector bitmap.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/full_disk.h"
#include "tests/support/cli.h"

namespace {

// 35 tracks of 16 sectors of 256 bytes make 143360 bytes, the only size readDos accepts.
constexpr size_t IMAGE_SIZE = 35 * 16 * 256;

// ---- The independent reader -------------------------------------------------------------

unsigned byteAt(const std::string& image, int track, int sector, int offset) {
  // Sectors lie in the image track by track, so track 17 sector 0 starts at 272 * 256 = 69632. The
  // at() call throws on an offset past the image instead of reading stray memory, and the cast
  // keeps bytes from 0x80 up from turning negative.
  return static_cast<uint8_t>(image.at(static_cast<size_t>(track * 16 + sector) * 256 + offset));
}

// Low byte first, as the 6502 stores words. The two bytes must lie in the same sector for the sum
// to make sense, which holds for the fields read here.
unsigned wordAt(const std::string& image, int track, int sector, int offset) {
  return byteAt(image, track, sector, offset) | byteAt(image, track, sector, offset + 1) << 8;
}

// The bitmap bit of a sector in the VTOC: set means free.
bool sectorFree(const std::string& image, int track, int sector) {
  // Each track has four bytes from 0x38 on. The first holds sectors 8 to 15 and the second sectors
  // 0 to 7, so track 17 sector 3 is bit 3 of byte 0x38 + 68 + 1 = 0x7D.
  int offset = 0x38 + 4 * track + (sector < 8 ? 1 : 0);
  return (byteAt(image, 17, 0, offset) >> (sector % 8)) & 1;
}

struct DosFile {
  std::string name;
  unsigned typeByte = 0;
  unsigned sectorCount = 0;  // as the catalog entry says
  // Where the entry sits in the catalog, which lets a test prove that a deleted file's slot was
  // taken again.
  int entryTrack = 0, entrySector = 0, entrySlot = 0;
  std::vector<std::pair<int, int>> lists;  // track/sector list sectors in chain order
  std::vector<unsigned> listOffsets;       // each list's "first file sector" field
  std::vector<std::pair<int, int>> data;   // data sectors in order, up to the last pair used
  // Whole sectors, so the length is a multiple of 256 and includes the padding after the content.
  // Tests cut it to the content's length or add the zeros to what they expect.
  std::string bytes;                       // the data sectors end to end
};

// What readDos found, as plain values; findDos hands out pointers into files, so the disk has to
// outlive them.
struct DosDisk {
  unsigned volume = 0;
  std::vector<std::pair<int, int>> catalogChain;
  std::vector<DosFile> files;  // live entries in catalog order
  // For each deleted entry, the byte at 0x20 within it, where DOS keeps the track that the 0xFF
  // mark displaced.
  std::vector<unsigned> deletedFirstBytes;
};

// Reads every live file of the image; fails the test on a link outside the disk.
DosDisk readDos(const std::string& image) {
  DosDisk disk;
  EXPECT_EQ(image.size(), IMAGE_SIZE);
  if (image.size() != IMAGE_SIZE) return disk;
  disk.volume = byteAt(image, 17, 0, 0x06);
  int ct = byteAt(image, 17, 0, 0x01), cs = byteAt(image, 17, 0, 0x02);
  while (ct != 0 && disk.catalogChain.size() < 40) {
    disk.catalogChain.push_back({ct, cs});
    for (int slot = 0; slot < 7; ++slot) {
      int e = 0x0B + slot * 35;
      unsigned first = byteAt(image, ct, cs, e);
      if (first == 0) continue;
      if (first == 0xFF) {
        disk.deletedFirstBytes.push_back(byteAt(image, ct, cs, e + 0x20));
        continue;
      }
      DosFile f;
      f.entryTrack = ct;
      f.entrySector = cs;
      f.entrySlot = slot;
      f.typeByte = byteAt(image, ct, cs, e + 2);
      for (int i = 0; i < 30; ++i)
        f.name += static_cast<char>(byteAt(image, ct, cs, e + 3 + i) & 0x7F);
      f.name.erase(f.name.find_last_not_of(' ') + 1);
      f.sectorCount = wordAt(image, ct, cs, e + 0x21);
      int lt = static_cast<int>(first), ls = byteAt(image, ct, cs, e + 1);
      std::vector<std::pair<int, int>> pairs;
      while (lt != 0 && f.lists.size() < 600) {
        EXPECT_LT(lt, 35);
        EXPECT_LT(ls, 16);
        if (lt >= 35 || ls >= 16) break;
        f.lists.push_back({lt, ls});
        f.listOffsets.push_back(wordAt(image, lt, ls, 0x05));
        for (int p = 0; p < 122; ++p)
          pairs.push_back({static_cast<int>(byteAt(image, lt, ls, 0x0C + 2 * p)),
                           static_cast<int>(byteAt(image, lt, ls, 0x0D + 2 * p))});
        int nt = byteAt(image, lt, ls, 0x01), ns = byteAt(image, lt, ls, 0x02);
        lt = nt;
        ls = ns;
      }
      while (!pairs.empty() && pairs.back().first == 0) pairs.pop_back();
      for (auto [t, s] : pairs) {
        f.data.push_back({t, s});
        f.bytes += image.substr(static_cast<size_t>(t * 16 + s) * 256, 256);
      }
      disk.files.push_back(f);
    }
    int nt = byteAt(image, ct, cs, 0x01), ns = byteAt(image, ct, cs, 0x02);
    ct = nt;
    cs = ns;
  }
  return disk;
}

// Matches the exact case, unlike the program's own lookup. The pointer refers into the disk passed
// in, and is null when no live entry has the name.
const DosFile* findDos(const DosDisk& disk, const std::string& name) {
  for (const DosFile& f : disk.files)
    if (f.name == name) return &f;
  return nullptr;
}

// Every sector is marked in use exactly when it is track 0, track 17 or a sector of a file.
void expectBitmapMatchesFiles(const std::string& image) {
  // This catches both kinds of error: a sector a file uses but the bitmap offers as free, and a
  // sector still marked in use after its file has gone. Lists count as well as data, since both
  // occupy sectors.
  DosDisk disk = readDos(image);
  std::set<std::pair<int, int>> used;
  for (const DosFile& f : disk.files) {
    used.insert(f.lists.begin(), f.lists.end());
    used.insert(f.data.begin(), f.data.end());
  }
  for (int t = 0; t < 35; ++t)
    for (int s = 0; s < 16; ++s) {
      bool inUse = t == 0 || t == 17 || used.count({t, s});
      EXPECT_EQ(sectorFree(image, t, s), !inUse) << "track " << t << " sector " << s;
    }
}

// A new disk gives 33 * 16 = 528, as tracks 0 and 17 are never free.
int freeCount(const std::string& image) {
  int n = 0;
  for (int t = 0; t < 35; ++t)
    for (int s = 0; s < 16; ++s) n += sectorFree(image, t, s);
  return n;
}

// ---- Running the program ----------------------------------------------------------------

std::string word(unsigned v) {
  // Low byte first, so 0x4000 becomes 00 40. Higher bits are dropped, which is why the images
  // passed to linked() stay at 0xFFFF bytes or fewer.
  std::string w(2, '\0');
  w[0] = static_cast<char>(v & 0xFF);
  w[1] = static_cast<char>((v >> 8) & 0xFF);
  return w;
}

// sixlink's default output: load address and length, then the image.
std::string linked(unsigned address, const std::string& image) {
  return word(address) + word(static_cast<unsigned>(image.size())) + image;
}

// The step of 31 alone would repeat every 256 bytes and make all sectors alike. The extra 7 per
// 256 bytes sets them apart: byte 0 is the seed and byte 256 the seed plus 7, so swapped or
// repeated sectors show up in a comparison.
std::string pattern(size_t size, unsigned seed) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 31 + i / 256 * 7 + seed) & 0xFF);
  return s;
}

// A small Applesoft program tokenised by hand: 10 HOME / 20 PRINT "HI", loaded at $0801.
std::string applesoftHello() {
  return std::string(
      "\x07\x08\x0A\x00\x97\x00"                  // $0801: line 10, HOME
      "\x11\x08\x14\x00\xBA\x22\x48\x49\x22\x00"  // $0807: line 20, PRINT "HI"
      "\x00\x00",                                 // $0811: the end
      18);
}

// A disk image carried from run to run; each run happens in a fresh directory.
struct Session {
  // Empty means that no D.dsk exists yet, which is the state "new" needs.
  std::string image;
  // Laid out afresh for every run, so a test can add files between runs. Output of an earlier run
  // is not carried over.
  std::map<std::string, std::string> inputs;

  CliResult run(const std::vector<std::string>& args) {
    CliOptions options;
    options.files = inputs;
    if (!image.empty()) options.files["D.dsk"] = image;
    std::vector<std::string> full = args;
    // Callers leave the disk out of their arguments; it goes in right after the command, so
    // {"put", "A"} runs as put D.dsk A. The list must therefore hold at least the command.
    full.insert(full.begin() + 1, "D.dsk");
    CliResult r = runProgram("sixdisk", full, options);
    // The image is taken back even after a failed run, so refused() can see whether a failing
    // command touched it. If no D.dsk was left behind, the previous image stays.
    if (r.files.count("D.dsk")) image = r.files["D.dsk"];
    return r;
  }
  // A run that must succeed silently.
  CliResult ok(const std::vector<std::string>& args) {
    // A failure is recorded without ending the test, and the result is returned so that callers
    // can look at its output files.
    CliResult r = run(args);
    EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
    EXPECT_EQ(r.err, "") << args[0];
    return r;
  }
  // A run that must fail with this message and leave the image as it was.
  void refused(const std::vector<std::string>& args, const std::string& err, int status = 1) {
    // Copied before the run, because run() replaces the image with whatever the program left.
    std::string before = image;
    CliResult r = run(args);
    EXPECT_EQ(r.status, status) << args[0];
    EXPECT_EQ(r.err, err) << args[0];
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole 143360-byte image.
    EXPECT_TRUE(image == before) << args[0] << " changed the image";
    // Only the disk and the inputs may remain, so a temporary or half-written output file fails
    // the test.
    for (const auto& [name, bytes] : r.files)
      EXPECT_TRUE(name == "D.dsk" || inputs.count(name)) << args[0] << " left " << name;
  }
};

// Starts from the program's own "new", so every test that uses it depends on that command working.
Session newSession() {
  Session s;
  s.ok({"new"});
  return s;
}

}  // namespace

TEST(Sixdisk, NewDiskHoldsAnEmptyCatalog) {
  Session s = newSession();
  const std::string& d = s.image;
  ASSERT_EQ(d.size(), IMAGE_SIZE);
  // The VTOC, field by field.
  EXPECT_EQ(byteAt(d, 17, 0, 0x01), 17u);
  EXPECT_EQ(byteAt(d, 17, 0, 0x02), 15u);
  EXPECT_EQ(byteAt(d, 17, 0, 0x03), 3u);
  EXPECT_EQ(byteAt(d, 17, 0, 0x06), 254u);
  EXPECT_EQ(byteAt(d, 17, 0, 0x27), 122u);
  EXPECT_EQ(byteAt(d, 17, 0, 0x34), 35u);
  EXPECT_EQ(byteAt(d, 17, 0, 0x35), 16u);
  EXPECT_EQ(wordAt(d, 17, 0, 0x36), 256u);
  EXPECT_EQ(byteAt(d, 17, 0, 0x30), 17u);  // last track allocated: none yet, the catalog's
  EXPECT_EQ(byteAt(d, 17, 0, 0x31), 1u);   // and DOS goes on outwards, towards track 34
  // Track 0 and track 17 in use, every other sector free: the bytes 00 00 or FF FF, then 00 00.
  for (int t = 0; t < 35; ++t) {
    unsigned expected = (t == 0 || t == 17) ? 0x00 : 0xFF;
    EXPECT_EQ(byteAt(d, 17, 0, 0x38 + 4 * t), expected) << t;
    EXPECT_EQ(byteAt(d, 17, 0, 0x39 + 4 * t), expected) << t;
    EXPECT_EQ(wordAt(d, 17, 0, 0x3A + 4 * t), 0u) << t;
  }
  EXPECT_EQ(freeCount(d), 33 * 16);
  // The catalog: sectors 15 down to 1 of track 17, all entries unused.
  DosDisk disk = readDos(d);
  ASSERT_EQ(disk.catalogChain.size(), 15u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(disk.catalogChain[i], std::make_pair(17, 15 - i));
  EXPECT_TRUE(disk.files.empty());
  EXPECT_EQ(s.run({"catalog"}).out, "\nDISK VOLUME 254\n\n");

  Session v;
  v.ok({"new", "7"});
  EXPECT_EQ(byteAt(v.image, 17, 0, 0x06), 7u);
  EXPECT_EQ(v.run({"catalog"}).out, "\nDISK VOLUME 7\n\n");
}

TEST(Sixdisk, TheVtocRemembersTheLastTrackAndTheDirection) {
  // Sectors go from track 18 out to 34, then from 16 in to 1. A file that fits above the
  // catalog leaves DOS going outwards (+1); one that spills below it, inwards (0xFF, -1).
  Session s = newSession();
  s.inputs["SMALL"] = pattern(100, 1);
  s.ok({"put", "SMALL", "-t", "B", "-a", "0x800"});
  EXPECT_EQ(byteAt(s.image, 17, 0, 0x30), 18u);
  EXPECT_EQ(byteAt(s.image, 17, 0, 0x31), 1u);
  // Each of these is 150 data sectors (with its 4-byte header) and 2 list sectors: the first
  // ends on track 27 (sectors 2 to 153 from track 18 on), the second spills 34 sectors below
  // the catalog, over tracks 16 and 15 to track 14.
  s.inputs["LARGE"] = pattern(150 * 256 - 4, 2);
  s.ok({"put", "LARGE", "ONE", "-t", "B", "-a", "0x800"});
  EXPECT_EQ(byteAt(s.image, 17, 0, 0x30), 27u);
  EXPECT_EQ(byteAt(s.image, 17, 0, 0x31), 1u);
  s.ok({"put", "LARGE", "TWO", "-t", "B", "-a", "0x800"});
  EXPECT_EQ(byteAt(s.image, 17, 0, 0x30), 14u);
  EXPECT_EQ(byteAt(s.image, 17, 0, 0x31), 0xFFu);
}

TEST(Sixdisk, NewRefusesBadVolumesAndExistingFiles) {
  const std::string usage =
      "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
      "--help)\n";
  for (const char* volume : {"0", "255", "x", "-1"}) {
    CliResult r = runProgram("sixdisk", {"new", "D.dsk", volume});
    EXPECT_EQ(r.status, 2) << volume;
    EXPECT_EQ(r.err,
              std::string("sixdisk: the volume number must be 1 to 254: ") + volume + "\n" + usage);
    EXPECT_TRUE(r.files.empty());
  }
  Session s;
  s.image = "precious";
  s.refused({"new"}, "D.dsk: already exists; delete it first to make a new disk there\n");
}

TEST(Sixdisk, EveryTypeReadsBackByteForByte) {
  Session s = newSession();
  std::string program = pattern(700, 1);  // 704 bytes with its header: 3 sectors
  std::string prg = pattern(0x1234, 2);
  std::string text = "10 PRINT \"HI\"\nSECOND LINE\r\nLAST";  // LF and CR LF line ends
  std::string basic = pattern(300, 3);
  std::string applesoft = applesoftHello();
  s.inputs = {{"HELLO", linked(0x0800, program)},
              {"GAME.PRG", prg},
              {"sub/notes.txt", text},
              {"PROG.BAS", applesoft},
              {"INT.BAS", basic}};
  s.ok({"put", "HELLO"});
  s.ok({"put", "GAME.PRG", "-a", "0x4000"});
  s.ok({"put", "GAME.PRG", "GAME2", "-a", "$2000"});
  s.ok({"put", "-a", "2048", "GAME.PRG", "GAME3"});
  s.ok({"put", "sub/notes.txt", "-t", "T"});  // named without its directory
  s.ok({"put", "PROG.BAS", "-tA"});
  s.ok({"put", "INT.BAS", "-t", "i"});

  DosDisk disk = readDos(s.image);
  struct Expected {
    const char* name;
    unsigned type;
    std::string content;  // the file's bytes as DOS keeps them
  } expected[] = {
      {"HELLO", 0x04, linked(0x0800, program)},
      {"GAME.PRG", 0x04, word(0x4000) + word(0x1234) + prg},
      {"GAME2", 0x04, word(0x2000) + word(0x1234) + prg},
      {"GAME3", 0x04, word(0x0800) + word(0x1234) + prg},
      {"NOTES.TXT", 0x00,
       "\xB1\xB0\xA0\xD0\xD2\xC9\xCE\xD4\xA0\xA2\xC8\xC9\xA2\x8D"
       "\xD3\xC5\xC3\xCF\xCE\xC4\xA0\xCC\xC9\xCE\xC5\x8D\xCC\xC1\xD3\xD4"},
      {"PROG.BAS", 0x02, word(18) + applesoft},
      {"INT.BAS", 0x01, word(300) + basic},
  };
  ASSERT_EQ(disk.files.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const DosFile& f = disk.files[i];
    EXPECT_EQ(f.name, e.name);
    EXPECT_EQ(f.typeByte, e.type) << e.name;
    size_t dataSectors = (e.content.size() + 255) / 256;
    EXPECT_EQ(f.data.size(), dataSectors) << e.name;
    EXPECT_EQ(f.lists.size(), 1u) << e.name;
    EXPECT_EQ(f.sectorCount, dataSectors + 1) << e.name;
    // The data, then zeros to the end of the last sector.
    EXPECT_TRUE(f.bytes == e.content + std::string(dataSectors * 256 - e.content.size(), '\0'))
        << e.name;
  }
  expectBitmapMatchesFiles(s.image);
  EXPECT_EQ(freeCount(s.image), 33 * 16 - 4 - 3 * 20 - 2 - 2 - 3);

  // Back out: B files in sixlink's format, text with line feeds, BASIC without its length.
  struct Back {
    const char* name;
    std::string bytes;
  } back[] = {
      {"HELLO", linked(0x0800, program)},
      {"GAME2", linked(0x2000, prg)},
      {"NOTES.TXT", "10 PRINT \"HI\"\nSECOND LINE\nLAST"},
      {"PROG.BAS", applesoft},
      {"INT.BAS", basic},
  };
  for (const Back& b : back) {
    CliResult r = s.ok({"get", b.name, "OUT"});
    EXPECT_TRUE(r.files["OUT"] == b.bytes) << b.name;
  }
  // Without OUTFILE the file is named as on the disk; names are found ignoring case.
  EXPECT_TRUE(s.ok({"get", "game3"}).files["GAME3"] == linked(0x0800, prg));

  EXPECT_EQ(s.run({"catalog"}).out,
            "\nDISK VOLUME 254\n\n"
            " B 004 HELLO\n"
            " B 020 GAME.PRG\n"
            " B 020 GAME2\n"
            " B 020 GAME3\n"
            " T 002 NOTES.TXT\n"
            " A 002 PROG.BAS\n"
            " I 003 INT.BAS\n");
}

TEST(Sixdisk, DeleteFreesSectorsThatTheNextPutReuses) {
  Session s = newSession();
  s.inputs = {{"A", linked(0x800, pattern(1200, 4))},
              {"B", linked(0x800, pattern(300, 5))},
              {"C", linked(0x900, pattern(1200, 6))}};
  s.ok({"put", "A"});
  s.ok({"put", "B"});
  DosDisk before = readDos(s.image);
  const DosFile a = *findDos(before, "A");
  ASSERT_EQ(a.data.size(), 5u);
  s.ok({"delete", "A"});
  DosDisk afterDelete = readDos(s.image);
  EXPECT_EQ(findDos(afterDelete, "A"), nullptr);
  // DOS's mark of a deleted entry: 0xFF first, the list's track kept in the last name byte.
  ASSERT_EQ(afterDelete.deletedFirstBytes.size(), 1u);
  EXPECT_EQ(afterDelete.deletedFirstBytes[0], static_cast<unsigned>(a.lists[0].first));
  for (auto [t, sec] : a.data) EXPECT_TRUE(sectorFree(s.image, t, sec));
  EXPECT_TRUE(sectorFree(s.image, a.lists[0].first, a.lists[0].second));
  expectBitmapMatchesFiles(s.image);
  EXPECT_EQ(s.run({"catalog"}).out, "\nDISK VOLUME 254\n\n B 003 B\n");

  // C needs as many sectors as A had: it gets exactly those, and A's catalog entry.
  s.ok({"put", "C"});
  DosDisk after = readDos(s.image);
  const DosFile* c = findDos(after, "C");
  ASSERT_NE(c, nullptr);
  std::set<std::pair<int, int>> aSectors(a.data.begin(), a.data.end()),
      cSectors(c->data.begin(), c->data.end());
  aSectors.insert(a.lists[0]);
  cSectors.insert(c->lists[0]);
  EXPECT_EQ(cSectors, aSectors);
  EXPECT_EQ(std::make_tuple(c->entryTrack, c->entrySector, c->entrySlot),
            std::make_tuple(a.entryTrack, a.entrySector, a.entrySlot));
  EXPECT_TRUE(c->bytes.substr(0, 1204) == linked(0x900, pattern(1200, 6)));
  EXPECT_TRUE(findDos(after, "B")->bytes.substr(0, 304) == linked(0x800, pattern(300, 5)));
  expectBitmapMatchesFiles(s.image);
}

TEST(Sixdisk, LargeFileTakesASecondTrackSectorList) {
  Session s = newSession();
  // 123 data sectors: one more than a list holds. As text, so no 64 KiB limit gets in the way;
  // then the largest B file, 257 data sectors and three lists.
  std::string text(123 * 256 - 10, 'x');
  for (size_t i = 0; i < text.size(); i += 77) text[i] = '\n';
  // 65535 bytes plus the 4-byte header are 65539, three bytes beyond 256 sectors. That takes a
  // 257th data sector, and 257 pairs need three lists of up to 122, for 260 sectors in all.
  std::string big = pattern(0xFFFF, 7);
  s.inputs = {{"BIG.TXT", text}, {"BIG.PRG", big}};
  s.ok({"put", "BIG.TXT", "-t", "T"});
  s.ok({"put", "BIG.PRG", "-a", "0"});
  DosDisk disk = readDos(s.image);
  const DosFile* t = findDos(disk, "BIG.TXT");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->lists.size(), 2u);
  // Each list records how many data sectors come before it, so the second one starts at 122.
  EXPECT_EQ(t->listOffsets, (std::vector<unsigned>{0, 122}));
  EXPECT_EQ(t->data.size(), 123u);
  EXPECT_EQ(t->sectorCount, 125u);
  std::string dosText;
  // The host's LF turns into DOS's carriage return with the high bit set; every other character
  // only gains the high bit.
  for (char c : text) dosText += static_cast<char>(c == '\n' ? 0x8D : (c | 0x80));
  EXPECT_TRUE(t->bytes.substr(0, dosText.size()) == dosText);
  // The text stops 10 bytes short of its last sector, and those bytes must be zero, since a zero
  // is what ends a DOS text file.
  EXPECT_EQ(t->bytes.substr(dosText.size()), std::string(10, '\0'));
  const DosFile* b = findDos(disk, "BIG.PRG");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->lists.size(), 3u);
  EXPECT_EQ(b->listOffsets, (std::vector<unsigned>{0, 122, 244}));
  EXPECT_EQ(b->sectorCount, 260u);
  EXPECT_TRUE(b->bytes.substr(0, 0x10003) == word(0) + word(0xFFFF) + big);
  expectBitmapMatchesFiles(s.image);
  EXPECT_TRUE(s.ok({"get", "BIG.TXT", "OUT"}).files["OUT"] == text);
  EXPECT_TRUE(s.ok({"get", "BIG.PRG", "OUT"}).files["OUT"] == linked(0, big));
}

TEST(Sixdisk, CatalogHoldsSevenEntriesPerSectorAlongItsChain) {
  Session s = newSession();
  // One byte of content makes a file of two sectors. 105 of them take 210 of the 528, so the
  // catalog runs out long before the disk does.
  s.inputs = {{"F", linked(0x800, "\x60")}};
  for (int i = 0; i < 105; ++i) s.ok({"put", "F", "F" + std::to_string(i)});
  DosDisk disk = readDos(s.image);
  ASSERT_EQ(disk.files.size(), 105u);
  for (int i = 0; i < 105; ++i) {
    EXPECT_EQ(disk.files[i].name, "F" + std::to_string(i));
    EXPECT_EQ(disk.files[i].entryTrack, 17);
    // The catalog fills from sector 15 down, seven to a sector: F50 is in sector 15 - 7 = 8, slot
    // 1.
    EXPECT_EQ(disk.files[i].entrySector, 15 - i / 7) << i;
    EXPECT_EQ(disk.files[i].entrySlot, i % 7) << i;
  }
  expectBitmapMatchesFiles(s.image);
  s.refused({"put", "F", "MORE"}, "D.dsk: catalog full: it holds 105 files\n");
  // A deleted entry is free again.
  s.ok({"delete", "F50"});
  s.ok({"put", "F", "MORE"});
  disk = readDos(s.image);
  // readDos lists entries by position and not by age, so the new file appears at index 50, in the
  // slot F50 left.
  EXPECT_EQ(disk.files[50].name, "MORE");
  EXPECT_EQ(disk.files[50].entrySector, 15 - 50 / 7);
}

TEST(Sixdisk, LockedFilesCannotBeDeleted) {
  Session s = newSession();
  s.inputs = {{"HELLO", linked(0x800, "\x60")}};
  s.ok({"put", "HELLO"});
  s.ok({"lock", "HELLO"});
  // Locking sets bit 7 of the type byte, 0x04 | 0x80 = 0x84, and keeps the type itself; the
  // catalog shows it as an asterisk.
  EXPECT_EQ(readDos(s.image).files[0].typeByte, 0x84u);
  EXPECT_EQ(s.run({"catalog"}).out, "\nDISK VOLUME 254\n\n*B 002 HELLO\n");
  s.refused({"delete", "HELLO"}, "D.dsk: HELLO is locked; unlock it first\n");
  s.ok({"lock", "HELLO"});  // already locked: nothing changes
  EXPECT_EQ(readDos(s.image).files[0].typeByte, 0x84u);
  s.ok({"unlock", "hello"});
  EXPECT_EQ(readDos(s.image).files[0].typeByte, 0x04u);
  s.ok({"delete", "HELLO"});
  EXPECT_TRUE(readDos(s.image).files.empty());
  // The earlier refusal and the repeated lock must not have cost any sectors.
  EXPECT_EQ(freeCount(s.image), 33 * 16);
  for (const char* command : {"delete", "lock", "unlock", "get"})
    s.refused({command, "HELLO"}, "D.dsk: no file HELLO on the disk\n");
}

TEST(Sixdisk, FullDiskRefusesOneMoreFileAndStaysUnchanged) {
  Session s = newSession();
  // 528 free sectors: a text of 523 data sectors takes them all with its 5 lists.
  std::string text = pattern(523 * 256, 8);
  for (char& c : text) c = static_cast<char>('A' + static_cast<uint8_t>(c) % 26);
  s.inputs = {{"ALL.TXT", text}, {"ONE", linked(0x800, "\x60")}, {"SMALL.TXT", "A\n"}};
  // One sector too many first: refused, nothing changed.
  s.inputs["TOOBIG.TXT"] = text + "Z";
  s.refused({"put", "TOOBIG.TXT", "-t", "T"},
            "D.dsk: disk full: TOOBIG.TXT needs 529 sectors, 528 are free\n");
  s.ok({"put", "ALL.TXT", "-t", "T"});
  EXPECT_EQ(freeCount(s.image), 0);
  DosDisk disk = readDos(s.image);
  ASSERT_EQ(disk.files.size(), 1u);
  EXPECT_EQ(disk.files[0].sectorCount, 528u);
  EXPECT_EQ(disk.files[0].lists.size(), 5u);
  std::string dosText;
  for (char c : text) dosText += static_cast<char>(c | 0x80);
  EXPECT_TRUE(disk.files[0].bytes == dosText);
  expectBitmapMatchesFiles(s.image);
  s.refused({"put", "ONE"}, "D.dsk: disk full: ONE needs 2 sectors, 0 are free\n");
  s.refused({"put", "SMALL.TXT", "-t", "T"},
            "D.dsk: disk full: SMALL.TXT needs 2 sectors, 0 are free\n");
  EXPECT_TRUE(s.ok({"get", "ALL.TXT", "OUT"}).files["OUT"] == text);
}

TEST(Sixdisk, PutRefusesWhatItCannotStore) {
  Session s = newSession();
  s.inputs = {{"HELLO", linked(0x800, "\x4C\x00\x08")},
              {"SHORT", word(0x800) + word(10) + "abc"},
              {"TINY", "ab"},
              {"HIGH.PRG", std::string(0x200, '\x60')},
              {"NUL.TXT", std::string("ab\0c", 4)},
              {"UTF.TXT", "caf\xC3\xA9"},
              {std::string(31, 'N'), linked(0x800, "\x60")}};
  s.ok({"put", "HELLO"});
  struct Case {
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {{"put", "HELLO"}, "D.dsk: HELLO is already on the disk\n", 1},
      {{"put", "SHORT"},
       "SHORT: its header says 10 bytes but 3 follow it; to put a bare image, give its load "
       "address with -a\n",
       1},
      {{"put", "TINY"},
       "TINY: 2 bytes, too short for the 4-byte header of load address and length; to put a "
       "bare image, give its load address with -a\n",
       1},
      {{"put", "HIGH.PRG", "-a", "0xFF00"},
       "HIGH.PRG: 512 bytes at 0xFF00 do not fit below 0x10000\n",
       1},
      {{"put", "NUL.TXT", "-t", "T"},
       "NUL.TXT: byte 2 is NUL, which ends a DOS text file; put it as type B\n",
       1},
      {{"put", "UTF.TXT", "-t", "T"},
       "UTF.TXT: byte 3 (0xC3) is not 7-bit ASCII, which a DOS text file cannot hold; put it as "
       "type B\n",
       1},
      {{"put", std::string(31, 'N')},
       std::string(31, 'N') + ": the name \"" + std::string(31, 'N') +
           "\" is longer than 30 characters; give a NAME for the disk\n",
       1},
      {{"put", "HELLO", "A,B"},
       "HELLO: the name \"A,B\" holds a character DOS names cannot hold; give a NAME for the "
       "disk\n",
       1},
      {{"put", "MISSING"}, std::string("MISSING: ") + std::strerror(ENOENT) + "\n", 1},
      {{"put", "HELLO", "-t", "X"},
       "sixdisk: -t takes B, T, A or I: X\n"
       "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
       "--help)\n",
       2},
      {{"put", "HELLO", "H2", "-t", "T", "-a", "0x800"},
       "sixdisk: -a is for B files only\n"
       "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
       "--help)\n",
       2},
      {{"put", "HELLO", "-a", "0x10000"},
       "sixdisk: -a takes an address from 0 to 0xFFFF: 0x10000\n"
       "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
       "--help)\n",
       2},
  };
  for (const Case& c : cases) s.refused(c.args, c.err, c.status);
  // A name of exactly 30 characters fits.
  s.ok({"put", std::string(31, 'N'), std::string(30, 'M')});
  EXPECT_NE(findDos(readDos(s.image), std::string(30, 'M')), nullptr);
}

TEST(Sixdisk, DamagedImagesAreReportedAndNeverChanged) {
  Session base = newSession();
  base.inputs = {{"A", linked(0x800, pattern(600, 9))}};
  base.ok({"put", "A"});
  base.ok({"put", "A", "B"});
  DosDisk disk = readDos(base.image);
  const DosFile a = disk.files[0];
  const DosFile b = disk.files[1];
  auto at = [](int track, int sector, int offset) {
    return static_cast<size_t>(track * 16 + sector) * 256 + offset;
  };
  auto listAt = [&](const DosFile& f, int offset) {
    return at(f.lists[0].first, f.lists[0].second, offset);
  };
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, uint8_t>> patch;
    std::string err;
    bool catalogLists;  // catalog still works: the damage is inside a file
  } cases[] = {
      {"tracks",
       {{at(17, 0, 0x34), 40}},
       "D.dsk: damaged VTOC: byte 0x34 holds 40, not 35\n",
       true},
      {"sector size",
       {{at(17, 0, 0x37), 2}},
       "D.dsk: damaged VTOC: byte 0x36 holds 512, not 256\n",
       true},
      {"catalog start",
       {{at(17, 0, 0x01), 35}},
       "D.dsk: damaged catalog: a link to track 35 sector 15, outside the disk\n",
       false},
      {"catalog link",
       {{at(17, 14, 0x02), 16}},
       "D.dsk: damaged catalog: a link to track 17 sector 16, outside the disk\n",
       true},
      {"catalog loop",
       {{at(17, 13, 0x02), 15}},
       "D.dsk: damaged catalog: its chain comes back to track 17 sector 15\n",
       true},
      {"list outside",
       {{at(17, 15, 0x0B), 99}},
       "D.dsk: damaged file A: a track/sector list link to track 99 sector " +
           std::to_string(a.lists[0].second) + ", outside the disk\n",
       true},
      {"list loop",
       {{listAt(a, 1), static_cast<uint8_t>(a.lists[0].first)},
        {listAt(a, 2), static_cast<uint8_t>(a.lists[0].second)}},
       "D.dsk: damaged file A: its track/sector list chain comes back to track " +
           std::to_string(a.lists[0].first) + " sector " + std::to_string(a.lists[0].second) + "\n",
       true},
      {"data outside",
       {{listAt(b, 0x0D), 200}},
       "D.dsk: damaged file B: a data sector at track " + std::to_string(b.data[0].first) +
           " sector 200, outside the disk\n",
       true},
  };
  for (const Case& c : cases) {
    Session s = base;
    for (auto [offset, value] : c.patch) s.image[offset] = static_cast<char>(value);
    s.refused({"put", "A", "C"}, c.err);
    s.refused({"delete", "B"}, c.err);
    s.refused({"lock", "B"}, c.err);
    if (!c.catalogLists) s.refused({"catalog"}, c.err);
    if (!c.catalogLists) s.refused({"get", "A", "OUT"}, c.err);
  }
  // A file's sector marked free would be handed to the next file; a sector claimed by two files
  // would be freed under the other. Both stop every change.
  Session s = base;
  auto [t0, s0] = a.data[1];
  s.image[at(17, 0, 0x38 + 4 * t0 + (s0 < 8 ? 1 : 0))] |= static_cast<char>(1 << (s0 % 8));
  std::string freeErr = "D.dsk: damaged free-sector bitmap: track " + std::to_string(t0) +
                        " sector " + std::to_string(s0) + " of A is marked free\n";
  s.refused({"put", "A", "C"}, freeErr);
  s.refused({"delete", "B"}, freeErr);
  EXPECT_EQ(s.run({"get", "A", "OUT"}).files["OUT"], linked(0x800, pattern(600, 9)));
  s = base;
  s.image[listAt(b, 0x0C)] = static_cast<char>(a.data[0].first);
  s.image[listAt(b, 0x0D)] = static_cast<char>(a.data[0].second);
  s.refused({"delete", "B"}, "D.dsk: damaged image: track " + std::to_string(a.data[0].first) +
                                 " sector " + std::to_string(a.data[0].second) +
                                 " belongs to both A and B\n");
  // Not a disk image at all.
  s.image = "short";
  s.refused({"catalog"},
            "D.dsk: not a disk image: 5 bytes, neither 143360 nor whole blocks of 512\n");
  s.refused({"put", "A"},
            "D.dsk: not a disk image: 5 bytes, neither 143360 nor whole blocks of 512\n");
}

TEST(Sixdisk, GetNeverOverwritesTheDisk) {
  Session s = newSession();
  s.inputs = {{"D.DSK", linked(0x800, "\x60")}};
  s.ok({"put", "D.DSK"});
  s.refused({"get", "D.DSK", "D.dsk"}, "D.dsk: is the disk image itself; give another OUTFILE\n");
  s.refused({"get", "D.DSK", "./D.dsk"},
            "./D.dsk: is the disk image itself; give another OUTFILE\n");
}

TEST(Sixdisk, HelpAndCommandLine) {
  CliResult r = runProgram("sixdisk", {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(
      r.out.rfind(
          "sixdisk - make, fill, list and read DOS 3.3 and ProDOS disk images\n\nSYNOPSIS\n", 0),
      0u);
  EXPECT_NE(r.out.find("EXIT STATUS"), std::string::npos);
  r = runProgram("sixdisk", {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("sixdisk (sixkit) ", 0), 0u);
  const std::string usage =
      "usage: sixdisk new|put|catalog|get|mkdir|delete|lock|unlock|rename DISK ... (sixdisk "
      "--help)\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "sixdisk: no command\n" + usage},
      {{"format", "D.dsk"}, "sixdisk: unknown command format\n" + usage},
      {{"catalog"}, "sixdisk: catalog takes DISK [DIRECTORY]\n" + usage},
      {{"get", "D.dsk"}, "sixdisk: get takes DISK NAME [OUTFILE]\n" + usage},
      {{"delete", "D.dsk"}, "sixdisk: delete takes DISK NAME\n" + usage},
      {{"put", "D.dsk", "A", "-q"}, "sixdisk: unknown option -q\n" + usage},
      {{"catalog", "D.dsk", "--raw"}, "sixdisk: --raw is not an option of catalog\n" + usage},
  };
  for (const Case& c : cases) {
    r = runProgram("sixdisk", c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  r = runProgram("sixdisk", {"catalog", "NONE.dsk"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("NONE.dsk: ") + std::strerror(ENOENT) + "\n");
}

TEST(Sixdisk, FullDiskLeavesTheImageCompleteOrAsItWas) {
  Session s = newSession();
  std::string before = s.image;
  s.inputs = {{"HELLO", linked(0x800, pattern(5000, 10))}};
  s.ok({"put", "HELLO"});
  std::string after = s.image;
  FullDiskCase put{"sixdisk",
                   {"put", "D.dsk", "HELLO"},
                   {{"D.dsk", before}, {"HELLO", s.inputs["HELLO"]}},
                   {{"D.dsk", after}}};
  EXPECT_EQ(runUnderSizeLimits(put, limitsUpTo(static_cast<long>(IMAGE_SIZE))), 2);
  FullDiskCase made{"sixdisk", {"new", "D.dsk"}, {}, {{"D.dsk", before}}};
  EXPECT_EQ(runUnderSizeLimits(made, limitsUpTo(static_cast<long>(IMAGE_SIZE))), 2);
}

TEST(Sixdisk, DisksFromTheWildAreReadUpToTheirDamage) {
  Session base = newSession();
  base.inputs = {{"F", linked(0x800, "\x60")}};
  for (int i = 1; i <= 29; ++i) base.ok({"put", "F", "F" + std::to_string(i)});
  auto at = [](int track, int sector, int offset) {
    return static_cast<size_t>(track * 16 + sector) * 256 + offset;
  };
  std::string listing = "\nDISK VOLUME 254\n\n";
  for (int i = 1; i <= 29; ++i) listing += " B 002 F" + std::to_string(i) + "\n";

  // The catalog's fifth sector (track 17 sector 11, holding F29) links to track 160: the 29 files
  // before the link list, each can be got, and only a change is refused.
  Session s = base;
  s.image[at(17, 11, 0x01)] = static_cast<char>(160);
  s.image[at(17, 11, 0x02)] = 5;
  CliResult r = s.run({"catalog"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, listing);
  EXPECT_EQ(r.err,
            "D.dsk: damaged catalog: a link to track 160 sector 5, outside the disk; the files "
            "before it are listed\n");
  EXPECT_EQ(s.ok({"get", "F29", "OUT"}).files["OUT"], linked(0x800, "\x60"));
  s.refused({"put", "F", "NEW"},
            "D.dsk: damaged catalog: a link to track 160 sector 5, outside the disk\n");
  s.refused({"delete", "F1"},
            "D.dsk: damaged catalog: a link to track 160 sector 5, outside the disk\n");
  // A link to the VTOC is no catalog sector either.
  s = base;
  s.image[at(17, 11, 0x01)] = 17;
  s.image[at(17, 11, 0x02)] = 0;
  r = s.run({"catalog"});
  EXPECT_EQ(r.out, listing);
  EXPECT_EQ(r.err,
            "D.dsk: damaged catalog: a link to track 17 sector 0, the VTOC; the files before it "
            "are listed\n");

  // The allocator's fields zeroed: reading does not need them, a change does.
  s = base;
  for (int offset : {0x34, 0x35, 0x36, 0x37}) s.image[at(17, 0, offset)] = 0;
  EXPECT_EQ(s.ok({"catalog"}).out, listing);
  EXPECT_EQ(s.ok({"get", "F3", "OUT"}).files["OUT"], linked(0x800, "\x60"));
  s.refused({"put", "F", "NEW"}, "D.dsk: damaged VTOC: byte 0x34 holds 0, not 35\n");
}

TEST(Sixdisk, TextWithHolesAndFilesWithoutHeadersAreRead) {
  Session s = newSession();
  s.inputs = {{"R.TXT", std::string(3 * 256, 'x')}, {"B", linked(0x800, pattern(600, 11))}};
  s.ok({"put", "R.TXT", "-t", "T"});
  s.ok({"put", "B"});
  DosDisk disk = readDos(s.image);
  const DosFile r = *findDos(disk, "R.TXT");
  ASSERT_EQ(r.data.size(), 3u);
  // Written by record, 256 bytes each: records 0 and 2 hold text, record 1 was never written, so
  // its pair is 0/0 and its sector free.
  auto sectorOffset = [](std::pair<int, int> ts) {
    return static_cast<size_t>(ts.first * 16 + ts.second) * 256;
  };
  std::string first = "\xC6\xC9\xD2\xD3\xD4\x8D",
              third = "\xD4\xC8\xC9\xD2\xC4\x8D";  // FIRST, THIRD
  s.image.replace(sectorOffset(r.data[0]), 256, first + std::string(250, '\0'));
  s.image.replace(sectorOffset(r.data[2]), 256, third + std::string(250, '\0'));
  size_t pair = sectorOffset(r.lists[0]) + 0x0C + 2;
  s.image[pair] = s.image[pair + 1] = 0;
  auto [ht, hs] = r.data[1];
  s.image[static_cast<size_t>(17 * 16) * 256 + 0x38 + 4 * ht + (hs < 8 ? 1 : 0)] |=
      static_cast<char>(1 << (hs % 8));
  s.image[static_cast<size_t>(r.entryTrack * 16 + r.entrySector) * 256 + 0x0B + r.entrySlot * 35 +
          0x21] = 3;
  EXPECT_EQ(s.ok({"get", "R.TXT", "OUT"}).files["OUT"], "FIRST\nTHIRD\n");
  s.ok({"put", "B", "C"});  // the image with its hole passes the checks
  // --raw gives the sectors as they are, the hole as zeros.
  EXPECT_EQ(
      s.ok({"get", "R.TXT", "OUT", "--raw"}).files["OUT"],
      first + std::string(250, '\0') + std::string(256, '\0') + third + std::string(250, '\0'));

  // A B file whose first bytes are no length header: refused as sixlink's format, whole with --raw.
  const DosFile b = *findDos(readDos(s.image), "B");
  s.image[sectorOffset(b.data[0]) + 2] = static_cast<char>(0xFF);
  s.image[sectorOffset(b.data[0]) + 3] = static_cast<char>(0xFF);
  s.refused({"get", "B", "OUT"},
            "D.dsk: damaged file B: its length says more bytes than its 3 sectors hold; --raw "
            "gives the sectors as they are\n");
  std::string raw = s.ok({"get", "B", "OUT", "--raw"}).files["OUT"];
  EXPECT_EQ(raw, word(0x800) + word(0xFFFF) + pattern(600, 11) + std::string(3 * 256 - 604, '\0'));
  s.refused({"get", "B", "OUT", "--list"},
            "D.dsk: --list is for Applesoft programs; B is a B file\n");
}

TEST(Sixdisk, PutReplaceSwapsAFileOnlyWhenTheNewOneFits) {
  Session s = newSession();
  // 528 free sectors; ALL.TXT takes 520 of them, so its replacement fits only in its own space.
  std::string text(515 * 256, 'A'), smaller(500 * 256, 'B'), tooBig(524 * 256, 'C');
  s.inputs = {
      {"ALL.TXT", text}, {"NEW.TXT", smaller}, {"BIG.TXT", tooBig}, {"F", linked(0x800, "\x60")}};
  s.ok({"put", "ALL.TXT", "-t", "T"});
  s.ok({"put", "F"});
  s.refused({"put", "NEW.TXT", "ALL.TXT", "-t", "T"}, "D.dsk: ALL.TXT is already on the disk\n");
  s.refused({"put", "BIG.TXT", "ALL.TXT", "-t", "T", "--replace"},
            "D.dsk: disk full: ALL.TXT needs 529 sectors, 526 are free\n");
  s.ok({"lock", "ALL.TXT"});
  s.refused({"put", "NEW.TXT", "ALL.TXT", "-t", "T", "--replace"},
            "D.dsk: ALL.TXT is locked; unlock it first\n");
  s.ok({"unlock", "ALL.TXT"});
  s.ok({"put", "NEW.TXT", "ALL.TXT", "-t", "T", "--replace"});
  DosDisk disk = readDos(s.image);
  ASSERT_EQ(disk.files.size(), 2u);
  EXPECT_EQ(disk.files[0].name, "ALL.TXT");  // in the old entry's place
  EXPECT_EQ(disk.files[0].data.size(), 500u);
  expectBitmapMatchesFiles(s.image);
  EXPECT_TRUE(s.ok({"get", "ALL.TXT", "OUT"}).files["OUT"] == smaller);
  // --replace of a name not yet there is a plain put.
  s.ok({"put", "F", "G", "--replace"});
  EXPECT_NE(findDos(readDos(s.image), "G"), nullptr);
  s.ok({"rename", "G", "H"});
  s.refused({"rename", "H", "F"}, "D.dsk: F is already on the disk\n");
  EXPECT_EQ(s.run({"catalog"}).out, "\nDISK VOLUME 254\n\n T 505 ALL.TXT\n B 002 F\n B 002 H\n");
  s.refused({"mkdir", "DIR"}, "D.dsk: a DOS 3.3 disk has no directories\n");
}

TEST(Sixdisk, SizeIsCheckedBeforeReadingAndStreamsAreReadOnce) {
  if (!toolAvailable("sh") || !toolAvailable("prlimit") || !toolAvailable("truncate") ||
      !toolAvailable("mkfifo"))
    GTEST_SKIP() << "needs sh, prlimit, truncate and mkfifo";
  Session s = newSession();
  const std::string bin = std::string(SIXKIT_BIN_DIR) + "/sixdisk";
  const size_t largest =
      65535 * 512 + 64 + 1024 * 1024;  // a full ProDOS volume behind a .2mg header
  // A 4 GB image and a 4 GB file to put, under a 32 MB limit of memory (not in an address-
  // sanitized build, whose shadow memory no such limit allows; the sizes are refused there too).
  std::string limit = "prlimit --as=33554432 ";
#if defined(__SANITIZE_ADDRESS__)
  limit = "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  limit = "";
#endif
#endif
  CliOptions o;
  o.files = {{"D.dsk", s.image}};
  CliResult r = runTool("sh",
                        {"-c",
                         "truncate -s 4G X.dsk && truncate -s 4G BIG && " + limit +
                             "\"$0\" catalog X.dsk;"
                             " echo $?; " +
                             limit + "\"$0\" put D.dsk BIG -a 0; echo $?; rm X.dsk BIG",
                         bin},
                        o);
  EXPECT_EQ(r.out, "1\n1\n");
  EXPECT_EQ(
      r.err,
      "X.dsk: 4294967296 bytes, more than sixdisk reads (at most " + std::to_string(largest) +
          " bytes)\nBIG: 4294967296 bytes, more than sixdisk reads (at most 16777219 bytes)\n");
  EXPECT_EQ(r.files["D.dsk"], s.image);
  // A FIFO, a process substitution and standard input as the file to put; an image read from a
  // pipe for catalog; a FIFO is no image to change.
  r = runTool("sh",
              {"-c",
               "mkfifo P && (printf 'FROM A FIFO\\n' > P &) && \"$0\" put D.dsk P -t T &&"
               " printf 'FROM STDIN\\n' | \"$0\" put D.dsk /dev/stdin IN -t T &&"
               " cat D.dsk | \"$0\" catalog /dev/stdin && \"$0\" put P P",
               bin},
              o);
  EXPECT_EQ(r.out, "\nDISK VOLUME 254\n\n T 002 P\n T 002 IN\n");
  EXPECT_EQ(r.err, "P: not a regular file; an image to change must be one\n");
  s.image = r.files["D.dsk"];
  EXPECT_EQ(s.ok({"get", "P", "OUT"}).files["OUT"], "FROM A FIFO\n");
  EXPECT_EQ(s.ok({"get", "IN", "OUT"}).files["OUT"], "FROM STDIN\n");
}
