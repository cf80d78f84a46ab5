/*
 * Feeds small hand-written byte arrays to the objfmt readers, evaluator, library code and module
 * finder, and compares the decoded fields, results and failure codes with fixed values. Stream
 * readers get their input through MemFile, and successive calls on one MemFile continue where the
 * last stopped, so call order in a test follows the byte layout. Dictionary, library and module
 * scans take a pointer and a size instead. Several tests also run the writing side and compare its
 * bytes with the same layout. Multi-byte words in the arrays are low byte first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "objfmt/filename.h"
#include "objfmt/items.h"
#include "objfmt/library.h"
#include "objfmt/module.h"
#include "objfmt/source.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The readers' byte source over bytes held by the test.
struct MemFile {
  // Must stay declared before f: members are initialized in declaration order, and f is built from
  // bytes.data() and bytes.size(). Swapping the two would hand ofBytes the pointer of a vector
  // that is not constructed yet.
  Bytes bytes;
  objfmt::ByteSource f;
  explicit MemFile(Bytes b)
      : bytes(std::move(b)), f(objfmt::ByteSource::ofBytes(bytes.data(), bytes.size())) {}
};

// The sample header is 30 bytes: magic at 0, an eight-byte name at 2, then words from offset 10.
// The values differ so that a field read from the wrong offset shows up; codeSize, for example, is
// the bytes 03 01, giving 0x103.
TEST(ObjfmtHeader, DecodesEveryFieldAtItsOffset) {
  const Bytes raw = {0x66, 0x54, 'H',  'E',  'L',  'L',  'O',  0,    0,    0,
                     0x03, 0x01, 0x02, 0x00, 0x05, 0x00, 0x40, 0x00, 0x02, 0x00,
                     0x50, 0x00, 0x01, 0x00, 0x54, 0x00, 0x00, 0x02, 0x00, 0x00};
  objfmt::ModuleHeader h;
  objfmt::decodeModuleHeader(raw.data(), h);
  EXPECT_EQ(h.magic, objfmt::OBJ_MAGIC);
  // The name field has a fixed width of eight bytes, so the string is built with an explicit
  // length. Going through c_str() then drops the NUL padding before the comparison.
  EXPECT_STREQ(std::string(h.name, 8).c_str(), "HELLO");
  EXPECT_EQ(h.codeSize, 0x103);
  EXPECT_EQ(h.dataSize, 2);
  EXPECT_EQ(h.udataSize, 5);
  EXPECT_EQ(h.symbolOffset, 0x40);
  EXPECT_EQ(h.namedCount, 2);
  EXPECT_EQ(h.unnamedOffset, 0x50);
  EXPECT_EQ(h.unnamedCount, 1);
  EXPECT_EQ(h.tablesEnd, 0x54);
  EXPECT_EQ(h.moduleSize, 0x200);
  // Encoding back and comparing all 30 bytes also covers the last two, which none of the field
  // checks above look at.
  uint8_t again[30];
  objfmt::encodeModuleHeader(h, again);
  EXPECT_EQ(Bytes(again, again + 30), raw);

  // Ten filler bytes and the 30-byte header make exactly 40, so the read at offset 10 must succeed
  // without needing a byte beyond the header.
  Bytes file(40, 0xEE);
  std::memcpy(file.data() + 10, raw.data(), 30);
  MemFile m(file);
  objfmt::ModuleHeader at;
  ASSERT_EQ(objfmt::readModuleHeader(m.f, 10, at), objfmt::HeaderRead::Ok);
  EXPECT_EQ(at.moduleSize, 0x200);
  EXPECT_EQ(objfmt::readModuleHeader(m.f, 11, at), objfmt::HeaderRead::Short);  // 29 bytes left
}

TEST(ObjfmtSymbols, ReadsEntriesWithBaseIndexAndNames) {
  // named: code "start" at 3; relative entry based on named 0 (flag 0x10 adds the index word)
  const Bytes raw = {0x02, 0x08, 0x03, 0x00, 's',  't', 'a',  'r',  't',  0x00, 0x05,
                     0x18, 0x10, 0x00, 0x00, 0x00, 'r', 0x00, 0x09, 0x00, 0x34, 0x12};
  MemFile m(raw);
  objfmt::SymbolEntry e;
  // The last argument says whether a name follows the fixed part. Each read has to stop exactly at
  // the next entry, because the following call starts from there: the three entries take 10, 8 and
  // 4 bytes.
  ASSERT_EQ(objfmt::readSymbolEntry(m.f, e, true), objfmt::SymbolRead::Ok);
  EXPECT_EQ(e.type, objfmt::SYM_CODE);
  EXPECT_EQ(e.flags, objfmt::SYMF_GLOBAL);
  EXPECT_EQ(e.value, 3);
  EXPECT_STREQ(e.name, "start");
  ASSERT_EQ(objfmt::readSymbolEntry(m.f, e, true), objfmt::SymbolRead::Ok);
  EXPECT_EQ(e.type, objfmt::SYM_RELATIVE);
  // Flags 0x18 are 0x08 plus the 0x10 bit, so a base index word sits between the value and the
  // name. Missing it would turn the two zero bytes into an empty name and shift the rest.
  EXPECT_EQ(e.baseIndex, 0);
  EXPECT_EQ(e.value, 0x10);
  EXPECT_STREQ(e.name, "r");
  ASSERT_EQ(objfmt::readSymbolEntry(m.f, e, false),
            objfmt::SymbolRead::Ok);  // unnamed: four bytes only
  EXPECT_EQ(e.type, objfmt::SYM_UDATA);
  EXPECT_EQ(e.value, 0x1234);
  // All 22 bytes are used up by now, so running out of input is reported as Short.
  EXPECT_EQ(objfmt::readSymbolEntry(m.f, e, false), objfmt::SymbolRead::Short);

  Bytes built;
  objfmt::appendSymbolEntry(built, 0x02, 0x08, 3, "start");
  objfmt::appendSymbolEntry(built, 0x05, 0x18, 0x10, "r", 0);
  // A null name writes just the four fixed bytes, matching the unnamed form read above.
  objfmt::appendSymbolEntry(built, 0x09, 0x00, 0x1234, nullptr);
  EXPECT_EQ(built, raw);
}

TEST(ObjfmtSymbols, NamesUpTo256Characters) {
  for (size_t length : {1u, 255u, 256u, 257u, 400u}) {
    Bytes raw(length, 'a');
    raw.push_back(0);
    MemFile m(raw);
    // One more than the longest name, leaving room for the terminating NUL that strlen relies on
    // below.
    char name[objfmt::SYMBOL_NAME_MAX + 1];
    uint16_t n = 0;
    const objfmt::SymbolRead rc = objfmt::readSymbolName(m.f, name, n);
    if (length <= 256) {
      EXPECT_EQ(rc, objfmt::SymbolRead::Ok) << length;
      EXPECT_EQ(n, length);
      EXPECT_EQ(std::strlen(name), length);
    } else {
      EXPECT_EQ(rc, objfmt::SymbolRead::NameTooLong) << length;
    }
  }
  // The input ends before a NUL arrives, which must give Short and not a two-character name.
  MemFile unterminated(Bytes{'a', 'b'});
  char name[objfmt::SYMBOL_NAME_MAX + 1];
  uint16_t n = 0;
  EXPECT_EQ(objfmt::readSymbolName(unterminated.f, name, n), objfmt::SymbolRead::Short);
}

// K is twelve bits: the byte after the item supplies the upper eight and the item's low four bits
// are the lowest. For 0x8F 0xC3 that is 0xC3 * 16 + 15 = 3135; the item's high four bits do not
// count.
TEST(ObjfmtItems, KFromItemByteAndNext) {
  EXPECT_EQ(objfmt::itemK(0x80, 0x00), 0);
  EXPECT_EQ(objfmt::itemK(0x8F, 0xFF), 4095);
  EXPECT_EQ(objfmt::itemK(0x8F, 0xC3), 3135);
  EXPECT_EQ(objfmt::itemK(0x72, 0x00), 2);
  EXPECT_EQ(objfmt::itemK(0x50, 0x80), 2048);
  Bytes out;
  objfmt::appendK(out, objfmt::ITEM_SKIP, 3135);
  EXPECT_EQ(out, (Bytes{0x8F, 0xC3}));
}

struct ExprCase {
  const char* what;
  Bytes bytes;  // the whole expression, first byte included
  // Results are 16-bit words, so negative ones appear in two's complement: -1 is 0xFFFF and -16 is
  // 0xFFF0.
  uint16_t value;
  uint16_t segment;
};

// Expressions are in prefix form: an operator byte comes first and its operands follow, each of
// which may be another expression. In 0x21 0x70 0x00 0x31, operator 0x21 adds named entry 0
// (0x1234) and the constant 1, giving 0x1235.
TEST(ObjfmtExpressions, EvaluatesAgainstTheLinkState) {
  // Each pair holds a value and a segment. The three entries cover segment 0, the absolute segment
  // and an ordinary segment 7, because a sum treats them differently: adding the absolute entry to
  // a code address keeps segment 0x11, while a data address as last operand replaces it with 0x22.
  const objfmt::IndexPair named[] = {{0x1234, 0}, {0x0040, objfmt::SEGMENT_ABSOLUTE}, {0x0900, 7}};
  const objfmt::IndexPair unnamed[] = {{0x0A00, 3}};
  objfmt::ExprContext c;
  // Base-relative operands add K or a word to these bases. Bytes 0xA1 0x00 mean K = 1, so 0x803 +
  // 1 = 0x804, and adding named entry 1 (0x40) gives the 0x844 expected below.
  c.codeBase = 0x803;
  c.dataBase = 0x2000;
  c.udataBase = 0x3000;
  c.codeSegment = 0x11;
  // Udata operands report this segment as well: 0xC5 0x01 has K = 0x15, giving 0x3015 in segment
  // 0x22.
  c.dataSegment = 0x22;
  c.named = named;
  c.namedCount = 3;
  c.unnamed = unnamed;
  c.unnamedCount = 1;
  // clang-format off
  const ExprCase cases[] = {
      {"0x50 0x80 is 0", {0x50, 0x80}, 0, 0},
      {"0x3F is 15", {0x3F}, 15, 0},
      {"0x40 is -1", {0x40}, 0xFFFF, 0},
      {"0x4F is -16", {0x4F}, 0xFFF0, 0},
      {"K - 2048 lowest", {0x50, 0x00}, 0xF800, 0},
      {"K - 2048 highest", {0x5F, 0xFF}, 2047, 0},
      {"word", {0xF3, 0x34, 0x12}, 0x1234, 0},
      {"named 0 + 1", {0x21, 0x70, 0x00, 0x31}, 0x1235, 0},
      {"absolute entry keeps the segment", {0x21, 0xA1, 0x00, 0x71, 0x00}, 0x844, 0x11},
      {"last operand decides", {0x21, 0xA0, 0x00, 0xB0, 0x00}, 0x2803, 0x22},
      {"named plus word always sets", {0x21, 0xA0, 0x00, 0xD1, 0x00, 0x01, 0x00}, 0x844,
       objfmt::SEGMENT_ABSOLUTE},
      {"unnamed entry", {0x60, 0x00}, 0x0A00, 3},
      {"udata base + K", {0xC5, 0x01}, 0x3015, 0x22},
      {"code word", {0xF7, 0x00, 0x01}, 0x903, 0x11},
      {"data word", {0xF8, 0x10, 0x00}, 0x2010, 0x22},
      {"udata word", {0xFB, 0x10, 0x00}, 0x3010, 0x22},
      {"segment numbers", {0x21, 0xF0, 0xFE}, 0x33, 0},
      {"operator 15", {0x2F, 0x72, 0x00}, 7, 7},
      {"high byte of label shifted", {0x29, 0x70, 0x00, 0x38}, 0x12, 0},
      {"subtract", {0x22, 0x30, 0x31}, 0xFFFF, 0},
      {"multiply signed", {0x23, 0x40, 0x33}, 0xFFFD, 0},
      {"divide truncates toward zero", {0x24, 0x59, 0x7F, 0x32}, 0xFFFD, 0},  // -7 / 2
      {"remainder has the left sign", {0x25, 0x59, 0x7F, 0x32}, 0xFFFF, 0},   // -7 % 2
      {"divide by zero", {0x24, 0x37, 0x30}, 0, 0},
      {"remainder by zero", {0x25, 0x37, 0x30}, 7, 0},
      {"-32768 / -1 wraps", {0x24, 0xF3, 0x00, 0x80, 0x40}, 0x8000, 0},
      {"and or xor", {0x28, 0x26, 0x3F, 0x3A, 0x27, 0x31, 0x34}, 0x0F, 0},  // (15&10)^(1|4)
      {"arithmetic shift right", {0x29, 0xF3, 0x00, 0x80, 0x34}, 0xF800, 0},
      {"shift left", {0x2A, 0x31, 0x3F}, 0x8000, 0},
      {"shift right by 16", {0x29, 0xF3, 0x00, 0x80, 0x50, 0x81}, 0xFFFF, 0},
      {"shift left by -1", {0x2A, 0x31, 0x40}, 0, 0},
      {"not", {0x2B, 0x30}, 0xFFFF, 0},
      {"negate", {0x2C, 0x35}, 0xFFFB, 0},
      {"high byte", {0x2D, 0xF3, 0x34, 0x12}, 0x12, 0},
      {"low byte", {0x2E, 0xF3, 0x34, 0x12}, 0x34, 0},
      {"add wraps", {0x21, 0xF3, 0xFF, 0xFF, 0x32}, 1, 0},
  };
  // clang-format on
  for (const ExprCase& x : cases) {
    // The evaluator takes the first byte as an argument, as a caller would that has already read
    // it to pick the item kind, so the stream starts at the second byte.
    MemFile m(Bytes(x.bytes.begin() + 1, x.bytes.end()));
    uint16_t value = 0, segment = 0;
    uint8_t bad = 0;
    ASSERT_EQ(objfmt::evaluateExpression(m.f, x.bytes[0], c, value, segment, bad),
              objfmt::ExprResult::Ok)
        << x.what;
    EXPECT_EQ(value, x.value) << x.what;
    EXPECT_EQ(segment, x.segment) << x.what;
    // An expression has no length field, so the evaluator must consume exactly its own bytes; a
    // correct value with input left over would still put a following read in the wrong place.
    EXPECT_EQ(m.f.get(), -1) << x.what << ": bytes left unread";
  }
}

TEST(ObjfmtExpressions, RejectsBadCodesIndicesAndDepth) {
  const objfmt::IndexPair named[] = {{1, 0}};
  objfmt::ExprContext c;
  c.named = named;
  c.namedCount = 1;
  // The code column matters for Unknown results alone, where the evaluator reports the byte it did
  // not recognise. That byte can be an operand: in 0x21 0x30 0x85 it is 0x85, not the operator.
  struct Bad {
    Bytes bytes;
    objfmt::ExprResult rc;
    uint8_t code;
  } cases[] = {
      {{0x20, 0x30, 0x30}, objfmt::ExprResult::Unknown, 0x20},
      {{0x21, 0x30, 0x85}, objfmt::ExprResult::Unknown, 0x85},
      {{0x05}, objfmt::ExprResult::Unknown, 0x05},
      {{0xE3}, objfmt::ExprResult::Unknown, 0xE3},
      {{0xF1, 0x30}, objfmt::ExprResult::Bad, 0},
      {{0xFF}, objfmt::ExprResult::Bad, 0},
      {{0xFD}, objfmt::ExprResult::Bad, 0},
      {{0x71, 0x00}, objfmt::ExprResult::Bad, 0},  // named entry 1 of a table of 1
      {{0x60, 0x00}, objfmt::ExprResult::Bad, 0},  // no unnamed table
      {{0x21, 0x30}, objfmt::ExprResult::Short, 0},
      {{0xF3, 0x01}, objfmt::ExprResult::Short, 0},
  };
  for (const Bad& x : cases) {
    MemFile m(Bytes(x.bytes.begin() + 1, x.bytes.end()));
    uint16_t value = 0, segment = 0;
    uint8_t bad = 0;
    EXPECT_EQ(objfmt::evaluateExpression(m.f, x.bytes[0], c, value, segment, bad), x.rc)
        << std::hex << int(x.bytes[0]);
    if (x.rc == objfmt::ExprResult::Unknown) {
      EXPECT_EQ(bad, x.code);
    }
  }
  // A chain of 100000 negations stops at the depth limit instead of overflowing the stack.
  Bytes deep(100000, 0x2C);
  // A valid operand closes the chain, so the input is complete and the failure cannot come from
  // running out of bytes.
  deep.push_back(0x31);
  MemFile m(deep);
  uint16_t value = 0, segment = 0;
  uint8_t bad = 0;
  EXPECT_EQ(objfmt::evaluateExpression(m.f, 0x2C, c, value, segment, bad), objfmt::ExprResult::Bad);
  // 200 nested negations are within the limit and cancel out.
  Bytes nested(199, 0x2C);
  // The 199 bytes here and the 0x2C passed as first byte make 200 negations. An even count returns
  // the operand 1 unchanged.
  nested.push_back(0x31);
  MemFile n(nested);
  ASSERT_EQ(objfmt::evaluateExpression(n.f, 0x2C, c, value, segment, bad), objfmt::ExprResult::Ok);
  EXPECT_EQ(value, 1);
}

TEST(ObjfmtLibrary, WalksTheDictionary) {
  Bytes dict = {0x62, 0xEC, 0, 0,    0x10, 0x00, 'a', 0,    0x10, 0x00,
                'b',  'c',  0, 0x14, 0x00, 'd',  0,   0xFF, 0xFF};
  // pos is both input and output: each call moves it past the entry it returned. It has to be set
  // back to the start before walking another buffer.
  size_t pos = objfmt::LIB_DICTIONARY_START;
  objfmt::LibraryEntry e;
  std::vector<std::pair<uint16_t, std::string>> seen;
  objfmt::DictionaryStep rc;
  while ((rc = objfmt::nextLibraryEntry(dict.data(), dict.size(), pos, e)) ==
         objfmt::DictionaryStep::Entry)
    seen.emplace_back(e.block, std::string(e.name, e.nameLength));
  // The word 0xFFFF ends this dictionary; the next case ends with a zero word instead.
  EXPECT_EQ(rc, objfmt::DictionaryStep::End);
  EXPECT_EQ(seen, (std::vector<std::pair<uint16_t, std::string>>{
                      {0x10, "a"}, {0x10, "bc"}, {0x14, "d"}}));

  // The zero word comes first, so the complete-looking entry for "x" after it must not be
  // returned.
  Bytes empty = {0x62, 0xEC, 0, 0, 0x00, 0x00, 0x10, 0x00, 'x', 0};
  pos = objfmt::LIB_DICTIONARY_START;
  EXPECT_EQ(objfmt::nextLibraryEntry(empty.data(), empty.size(), pos, e),
            objfmt::DictionaryStep::End);

  // No terminating word, a name cut by the end, a name of 257 characters.
  Bytes cut = {0x62, 0xEC, 0, 0, 0x10, 0x00, 'a', 0, 0x10};
  pos = objfmt::LIB_DICTIONARY_START;
  EXPECT_EQ(objfmt::nextLibraryEntry(cut.data(), cut.size(), pos, e),
            objfmt::DictionaryStep::Entry);
  // After the "a" entry a single byte is left, too little for a block word.
  EXPECT_EQ(objfmt::nextLibraryEntry(cut.data(), cut.size(), pos, e),
            objfmt::DictionaryStep::Unterminated);
  Bytes open = {0x62, 0xEC, 0, 0, 0x10, 0x00, 'a', 'b'};
  pos = objfmt::LIB_DICTIONARY_START;
  EXPECT_EQ(objfmt::nextLibraryEntry(open.data(), open.size(), pos, e),
            objfmt::DictionaryStep::Unterminated);
  Bytes longName = {0x62, 0xEC, 0, 0, 0x10, 0x00};
  longName.insert(longName.end(), 257, 'n');
  // The NUL is present, so the length of the name is the sole reason for the failure.
  longName.push_back(0);
  pos = objfmt::LIB_DICTIONARY_START;
  EXPECT_EQ(objfmt::nextLibraryEntry(longName.data(), longName.size(), pos, e),
            objfmt::DictionaryStep::NameTooLong);
}

TEST(ObjfmtLibrary, BuildsDictionaryAndBlocks) {
  Bytes a(300, 0xA1), b(10, 0xB2);
  // Every name gets its own entry, so "one" and "two" both carry block 16, and a zero word closes
  // the list after "x".
  const Bytes lib = objfmt::buildLibrary({{a, {"one", "two"}}, {b, {"x"}}});
  // Members start after the 2048-byte dictionary: block 16; the second after 300 bytes
  // rounded up to 384, block 16 + 3 = 19.
  const Bytes head = {0x62, 0xEC, 0,   0,   16, 0,  'o', 'n', 'e', 0, 16,
                      0,    't',  'w', 'o', 0,  19, 0,   'x', 0,   0, 0};
  // The second member has 10 bytes and is padded to one whole 128-byte block.
  ASSERT_EQ(lib.size(), 2048u + 384 + 128);
  EXPECT_EQ(Bytes(lib.begin(), lib.begin() + head.size()), head);
  EXPECT_EQ(lib[2048], 0xA1);
  EXPECT_EQ(lib[2048 + 299], 0xA1);
  // Padding after a member's last byte is zero.
  EXPECT_EQ(lib[2048 + 300], 0);
  EXPECT_EQ(lib[19 * 128], 0xB2);
  // One name of 2100 characters cannot fit in the 2048-byte dictionary; the failure shows as an
  // empty result.
  EXPECT_TRUE(objfmt::buildLibrary({{a, {std::string(2100, 'n')}}}).empty());
}

// Entries of 8 bytes ("s0000".. with block word and NUL): 4 + 255 x 8 + the end word is 2046.
TEST(ObjfmtLibrary, CountsTheSymbolsThatFit) {
  std::vector<objfmt::LibraryMember> members(1);
  members[0].module = Bytes(30, 0);
  for (int i = 0; i < 256; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "s%04d", i);
    members[0].names.push_back(name);
  }
  objfmt::LibraryLayout layout;
  EXPECT_EQ(objfmt::layoutLibrary(members, layout), objfmt::LayoutResult::DictionaryFull);
  // On overflow the layout still reports how many symbols were asked for, how many fit and the
  // size that would be needed: 4 + 256 x 8 + 2 = 2054.
  EXPECT_EQ(layout.symbols, 256u);
  EXPECT_EQ(layout.symbolsThatFit, 255u);
  EXPECT_EQ(layout.dictionaryBytes, 2054u);
  EXPECT_TRUE(layout.bytes.empty());
  // Dropping one name gives 255 entries and 2046 bytes, the largest count of this entry size that
  // fits. The same layout object is reused, so the second call must replace the failed results.
  members[0].names.pop_back();
  ASSERT_EQ(objfmt::layoutLibrary(members, layout), objfmt::LayoutResult::Built);
  EXPECT_EQ(layout.dictionaryBytes, 2046u);
  EXPECT_EQ(layout.bytes.size(), 2048u + 128);
}

// A module header at block 16 with a module size of 0x100, then one at block 18 whose module
// size (0x400) runs past the file: the first is its module size long, the second ends with the
// file. Entries of one block belong to one member wherever they stand.
TEST(ObjfmtLibrary, ReadsMembersBack) {
  Bytes lib = {0x62, 0xEC, 0, 0, 16, 0, 'a', 0, 18, 0, 'b', 0, 16, 0, 'c', 0, 0, 0};
  // Blocks are 128 bytes, so block 16 is offset 2048 and block 18 is offset 2304, leaving 200
  // bytes for the second member.
  lib.resize(2048 + 256 + 200, 0);
  // Offset 27 is the high byte of the module size word at 26, so 0x01 there means 0x100.
  lib[2048] = 0x66, lib[2049] = 0x54, lib[2048 + 27] = 0x01;
  lib[2304] = 0x66, lib[2305] = 0x54, lib[2304 + 27] = 0x04;
  std::vector<objfmt::LibraryMemberView> members;
  ASSERT_EQ(objfmt::readLibrary(lib.data(), lib.size(), members), objfmt::LibraryRead::Read);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].block, 16);
  EXPECT_EQ(members[0].names, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(members[0].offset, 2048u);
  EXPECT_EQ(members[0].length, 256u);
  EXPECT_EQ(members[1].names, (std::vector<std::string>{"b"}));
  EXPECT_EQ(members[1].length, 200u);
  // A block past the end, or with no module magic; not a library at all.
  Bytes past = lib;
  // Changes the low byte of the block word for "b" from 18 to 64, which is offset 8192 in a file
  // of 2504 bytes.
  past[8] = 0x40;
  EXPECT_EQ(objfmt::readLibrary(past.data(), past.size(), members), objfmt::LibraryRead::BadMember);
  Bytes noMagic = lib;
  noMagic[2304] = 0;
  EXPECT_EQ(objfmt::readLibrary(noMagic.data(), noMagic.size(), members),
            objfmt::LibraryRead::BadMember);
  // Starting at the first member puts the module magic where the library's 0x62 0xEC is expected.
  EXPECT_EQ(objfmt::readLibrary(lib.data() + 2048, 300, members), objfmt::LibraryRead::NotALibrary);
  // The dictionary's own failures keep their reason: a name of 257 characters, and entries that
  // run on past the 2048 bytes.
  Bytes longName = lib;
  // Overwrites from the first name onwards. The byte after the 257 letters is still zero, so the
  // name is terminated and fails on length alone.
  std::fill(longName.begin() + 6, longName.begin() + 6 + 257, 'n');
  EXPECT_EQ(objfmt::readLibrary(longName.data(), longName.size(), members),
            objfmt::LibraryRead::NameTooLong);
  Bytes unending = lib;
  // Four-byte entries fill offsets 4 to 2047 and leave no room for an end word. They all point at
  // the valid member in block 16, so the missing end is what must be reported.
  for (size_t at = 4; at + 4 <= 2048; at += 4)
    unending[at] = 16, unending[at + 1] = 0, unending[at + 2] = 'z', unending[at + 3] = 0;
  EXPECT_EQ(objfmt::readLibrary(unending.data(), unending.size(), members),
            objfmt::LibraryRead::Unterminated);
}

// Modules back to back are found one module size apart; a size of 0 ends the file.
TEST(ObjfmtModules, FindsTheModulesOfAFile) {
  Bytes file(256 + 100, 0);
  file[0] = 0x66, file[1] = 0x54, file[27] = 0x01;  // module size 0x100
  file[256] = 0x0C, file[257] = 0x02;               // a paragraph module, size 0
  std::vector<objfmt::ModuleSpan> modules;
  ASSERT_TRUE(objfmt::findModules(file.data(), file.size(), modules));
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].length, 256u);
  EXPECT_EQ(modules[1].offset, 256u);
  // With a size of 0 the module takes the rest of the file, 356 - 256 = 100 bytes.
  EXPECT_EQ(modules[1].length, 100u);
  EXPECT_EQ(modules[1].header.magic, objfmt::OBJ_MAGIC_PARA);
  file[256] = 0x12;  // no module magic: the file holds one module
  ASSERT_TRUE(objfmt::findModules(file.data(), file.size(), modules));
  EXPECT_EQ(modules.size(), 1u);
  // Unrecognised bytes after a module merely end the search, but with no module at the very start
  // the call fails.
  EXPECT_FALSE(objfmt::findModules(file.data() + 256, 100, modules));
}

// Only the part after the last dot of the file name is replaced, so "prog.x.r" keeps ".x". Dots
// before a slash or backslash belong to the directory: otherwise "dir.d/prog" would be cut to
// "dir". The new extension brings its own dot, and an empty one just removes the old.
TEST(ObjfmtNames, ReplaceExtension) {
  const struct {
    const char* name;
    const char* ext;
    const char* out;
  } cases[] = {
      {"main.o", "", "main"},
      {"main", ".ovr", "main.ovr"},
      {"prog.x.r", ".sym", "prog.x.sym"},
      {"HELLO.a", ".r", "HELLO.r"},
      {"dir.d/prog", ".sym", "dir.d/prog.sym"},
      {"..\\prog", ".r", "..\\prog.r"},
      {"a.", ".rsm", "a.rsm"},
  };
  for (const auto& c : cases) EXPECT_EQ(objfmt::replaceExtension(c.name, c.ext), c.out) << c.name;
  // The extension comes back without its dot and with its case unchanged, so callers comparing it
  // must allow for upper case.
  EXPECT_EQ(objfmt::fileExtension("prog.BIN"), "BIN");
  EXPECT_EQ(objfmt::fileExtension("prog"), "");
  EXPECT_EQ(objfmt::fileExtension("x.y/prog"), "");
}

}  // namespace
