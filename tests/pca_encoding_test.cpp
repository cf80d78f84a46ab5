// sixpca's instruction set byte for byte: every row of its table assembled on its own, with the
// bytes typed out here from the instruction lists, and the worked cases of each class.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/asm_test_util.h"

namespace {

// The no-operand and word-operand lists as the instruction set gives them: a mnemonic, then
// its one byte or its prefix and opcode.
const char* PLAIN_ROWS =
    "add BB; addd B2 03; addf B2 03; addx B7 03; asr BF; asrx B7 20; cali DD; calis EA; cml CC; "
    "cmlx B7 21; dbl D2; dcr D1; dcrd B2 1C; dcrf B2 1C; dcrx B7 1C; div B6; divd B2 02; "
    "divf B2 02; divx B7 02; dtoi B2 2A; dtou B2 2B; dtox B2 2D; eq C0; eqd B2 06; eqf B2 06; "
    "eqx B7 06; fstswt D5; ftoi B2 2A; ftou B2 2B; ftox B2 2D; ge C5; ged B2 0B; gef B2 0B; "
    "gex B7 0B; gt C4; gtd B2 0A; gtf B2 0A; gtx B7 0A; inr D0; inrd B2 1B; inrf B2 1B; "
    "inrx B7 1B; itod B2 28; itof B2 28; itox B7 25; ldipd B2 18; ldipf B2 18; ldipx B7 18; "
    "ldisd B2 19; ldisf B2 19; ldisx B7 19; lds B0; ldsb D3; ldsd B2 16; ldsf B2 26; ldsx B7 16; "
    "le C3; led B2 09; lef B2 09; lex B7 09; lt C2; ltd B2 08; ltf B2 08; ltx B7 08; mod B9; "
    "modx B7 1E; mul B5; muld B2 01; mulf B2 01; mulx B7 01; nd DA; ndx B7 22; ne C1; "
    "ned B2 07; nef B2 07; neg CB; negd B2 05; negf B2 05; negx B7 05; nex B7 07; not CA; "
    "notx B7 28; or DB; orx B7 23; psh B3; pshd B2 14; pshf B2 14; pshs B2; pshsb D5; "
    "pshx B7 14; pul B4; puld B2 15; pulf B2 15; pulx B7 15; rtn CF; shl BD; shlx B7 1F; shr BE; "
    "shrx B7 2D; sts B1; stsb D4; stsd B2 17; stsf B2 27; stsx B7 17; sub BC; subd B2 04; "
    "subf B2 04; subx B7 04; swap CD; swapd B2 1A; swapf B2 1A; swapx B7 1A; swit D9; "
    "tstd B2 1D; tstf B2 1D; tstx B7 1D; udv B8; udvx B7 2E; uge C9; ugex B7 2C; ugt C8; "
    "ugtx B7 2B; ule C7; ulex B7 2A; ult C6; ultx B7 29; umd BA; umdx B7 2F; utod B2 29; "
    "utof B2 29; utox B7 26; xor DC; xorx B7 24; xtod B2 2C; xtof B2 2C; xtoi B7 27";
// Every code here is followed by a two-byte operand, low byte first. The list holds only the bytes
// before it and everyRow adds the operand $1234, so "ldgpd B2 10" must assemble to B2 10 34 12.
const char* WORD_ROWS =
    "bf D8; brn D6; bt D7; cal AC; cals E9; ldgp A4; ldgpb A5; ldgpd B2 10; ldgpf B2 22; "
    "ldgpx B7 10; ldgs A6; ldgsb A7; ldgsd B2 11; ldgsf B2 23; ldgsx B7 11; ldlpb A0; "
    "ldlpd B2 0C; ldlpf B2 1E; ldlpx B7 0C; ldlsb A1; ldlsd B2 0D; ldlsf B2 1F; ldlsx B7 0D; "
    "leap DE; leas DF; move AD; pshg AA; pshgb AB; pshgd B2 13; pshgf B2 25; pshgx B7 13; "
    "pshlb A3; pshld B2 0F; pshlf B2 21; pshlx B7 0F; sspl AF; stg A8; stgb A9; stgd B2 12; "
    "stgf B2 24; stgx B7 12; stlb A2; stld B2 0E; stlf B2 20; stlx B7 0E";

struct Row {
  std::string mnemonic;
  std::string code;
};

// Splits the list at semicolons, then each entry at blanks: the first word is the mnemonic and the
// rest are hex bytes. The last entry has no semicolon after it, because even a blank behind one
// would be read as a further, empty row.
std::vector<Row> parseRows(const char* list) {
  std::vector<Row> rows;
  std::stringstream in(list);
  std::string entry;
  while (std::getline(in, entry, ';')) {
    std::stringstream words(entry);
    Row row;
    words >> row.mnemonic;
    std::string byte;
    while (words >> byte) row.code.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
    rows.push_back(row);
  }
  return rows;
}

struct LineCase {
  std::string source;
  std::string items;  // expected loader items
};

// One source line per row, and the module items it must give.
std::vector<LineCase> everyRow() {
  std::vector<LineCase> cases;
  std::vector<Row> plain = parseRows(PLAIN_ROWS), word = parseRows(WORD_ROWS);
  // Guards the lists themselves: a missing semicolon can merge two entries into one, and the loops
  // below would then never test the second mnemonic.
  EXPECT_EQ(plain.size(), 136u);
  EXPECT_EQ(word.size(), 45u);
  for (const Row& r : plain) cases.push_back({"\t" + r.mnemonic + "\n", literalItems(r.code)});
  for (const Row& r : word)
    cases.push_back({"\t" + r.mnemonic + "\t$1234\n", literalItems(r.code + "\x34\x12")});
  // call and jsr: the call-opcode item, then the word.
  for (const char* m : {"call", "jsr"})
    cases.push_back({std::string("\t") + m + "\t$1234\n", "\xF9" + literalItems("\x34\x12")});
  cases.push_back({"\tssp\t7\n", literalItems("\xAE\x07")});
  // Frame offsets: one-byte forms from base + 0 (-24) to base + 15 (17), the byte and the
  // word forms; the opcode is 01, 03, 05, 07.
  struct Small {
    const char* mnemonic;
    // Added to $80 for the byte form and to $81 for the word form: ldls, with 03, gives 83 and 84.
    int opcode;
    // First of sixteen opcodes that carry the operand inside themselves; those of ldlp start at 00
    // and end at 0F.
    int base;
  };
  for (Small s : {Small{"ldlp", 0x01, 0x00},
                  {"ldls", 0x03, 0x10},
                  {"stl", 0x05, 0x20},
                  {"pshl", 0x07, 0x30}}) {
    std::string m = s.mnemonic;
    cases.push_back({"\t" + m + "\t-24\n", literalItems(bytes({s.base}))});
    cases.push_back({"\t" + m + "\t17\n", literalItems(bytes({s.base + 15}))});
    // 12 lies between the smallest and largest one-byte offsets but has no opcode there, so it
    // needs the byte form.
    cases.push_back({"\t" + m + "\t12\n", literalItems(bytes({s.opcode + 0x80, 12}))});
    cases.push_back({"\t" + m + "\t300\n", literalItems(bytes({s.opcode + 0x81, 0x2C, 0x01}))});
  }
  // For these four the one-byte forms cover the operands 0 to 15 directly, so the opcode is base
  // plus operand: pshi 5 is 65.
  for (Small s : {Small{"ldip", 0x09, 0x40},
                  {"ldis", 0x0B, 0x50},
                  {"pshi", 0x0D, 0x60},
                  {"addi", 0x0F, 0x70}}) {
    std::string m = s.mnemonic;
    cases.push_back({"\t" + m + "\t0\n", literalItems(bytes({s.base}))});
    cases.push_back({"\t" + m + "\t15\n", literalItems(bytes({s.base + 15}))});
    cases.push_back({"\t" + m + "\t-128\n", literalItems(bytes({s.opcode + 0x80, 0x80}))});
    // 128 does not fit a signed byte and must take the word form; in the byte form 80 already
    // means -128, as in the case above.
    cases.push_back({"\t" + m + "\t128\n", literalItems(bytes({s.opcode + 0x81, 0x80, 0x00}))});
  }
  // The operands come out in reverse order and without their high hex digit: $13,$25 gives 05 03.
  for (auto [m, code] : {std::pair{"ldfld", 0xE0}, {"ldfldu", 0xE1}, {"stfld", 0xE2}})
    cases.push_back({std::string("\t") + m + "\t$13,$25\n", literalItems(bytes({code, 5, 3}))});
  cases.push_back({"\terou\tany thing, at all\n", literalItems("")});
  // The thirteen directives.
  cases.push_back({"\tbss\tb,4\n", literalItems("")});
  cases.push_back({"\tcseg\n", "\xF4" + literalItems("")});
  cases.push_back({"\tdseg\n", "\xF5" + literalItems("")});
  // db keeps the low byte of a larger value, so $1234 leaves 34.
  cases.push_back({"\tdb\t1,$1234\n", literalItems("\x01\x34")});
  cases.push_back({"\tds\t5\n", bytes({0x84, 0x00}) + literalItems("")});  // skip 5
  cases.push_back({"\tdw\t$1234\n", literalItems("\x34\x12")});
  // The add after end must leave no byte, which shows that assembly stops there.
  cases.push_back({"\tend\n\tadd\n", literalItems("")});
  // An equate defined before its use is a plain number, so pshi folds to 60 + 5; a label would
  // force the word form.
  cases.push_back({"five\tequ\t5\n\tpshi\tfive\n", literalItems("\x65")});
  // The four declarations share one expectation: literal byte A4, a reference in place of the
  // address, then the end item 00. The ldgp is there to give the name a use.
  for (const char* m : {"ext", "func", "public", "global"})
    cases.push_back(
        {std::string("\t") + m + "\tg\n\tldgp\tg\n", bytes({0x10, 0xA4, 0x70, 0x00, 0x00})});
  // EveryRowOfTheTable supplies in.asm with a single rtn, hence CF.
  cases.push_back({"\tinclude\t\"in.asm\"\n", literalItems("\xCF")});
  return cases;
}

// Assembles each case as a program of its own. The checks are EXPECTs, so one bad row does not
// hide those after it.
TEST(PcaEncoding, EveryRowOfTheTable) {
  for (const LineCase& c : everyRow()) {
    CliOptions o;
    o.files["in.asm"] = "\trtn\n";
    std::string source = c.source;
    // global needs its size
    if (source.find("\tglobal\tg\n") != std::string::npos) source = "\tglobal\tg,0\n\tldgp\tg\n";
    CliResult r = assemblePca(source, {}, o);
    EXPECT_EQ(r.status, 0) << source << r.out;
    EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(c.items)) << source;
  }
}

// The one-byte frame offsets here fit a table of sixteen slots added to the base opcode. Even
// offsets from -24 to -2 take slots 0 to 11, as (n + 24) / 2, and odd ones from 11 to 17 take
// slots 12 to 15, as 12 + (n - 11) / 2. So stl -4 is slot 10, giving 2A, and pshl 13 is slot 13,
// giving 3D. Offsets just outside, such as -26 and 12, fall to the byte form.
TEST(PcaEncoding, WorkedCases) {
  // clang-format off
  const LineCase cases[] = {
      {"\tldlp\t-2\n", literalItems("\x0B")},
      {"\tldlp\t-24\n", literalItems(bytes({0x00}))},
      {"\tldlp\t11\n", literalItems("\x0C")},
      {"\tldlp\t17\n", literalItems("\x0F")},
      {"\tldlp\t12\n", literalItems("\x81\x0C")},
      {"\tldlp\t-26\n", literalItems("\x81\xE6")},
      {"\tldlp\t300\n", literalItems("\x82\x2C\x01")},
      {"\tldlp\t-1\n", literalItems("\x81\xFF")},  // odd and negative: the byte form
      {"\tldlp\t-129\n", literalItems("\x82\x7F\xFF")},
      {"\tpshl\t13\n", literalItems("\x3D")},
      {"\tstl\t-4\n", literalItems("\x2A")},
      {"\taddi\t15\n", literalItems("\x7F")},
      {"\taddi\t16\n", literalItems("\x8F\x10")},
      {"\taddi\t-1\n", literalItems("\x8F\xFF")},
      {"\tpshi\t1000\n", literalItems("\x8E\xE8\x03")},
      {"\taddd\n\taddf\n\taddx\n\tadd\n", literalItems("\xB2\x03\xB2\x03\xB7\x03\xBB")},
      {"\tldfld\t3,5\n", literalItems("\xE0\x05\x03")},
      // A label is relocatable however small its offset: the word form with a reference.
      {"lab\tldip\tlab\n", bytes({0x10, 0x8A, 0x70, 0x00, 0x00})},
      {"lab\tldlp\tlab\n", bytes({0x10, 0x82, 0x70, 0x00, 0x00})},
      {"\text\tprintf\n\tcall\tprintf\n", bytes({0xF9, 0x70, 0x00, 0x00})},
      {"\tssp\tlab\nlab\trtn\n", bytes({0x10, 0xAE, 0xF1, 0x70, 0x00, 0x10, 0xCF, 0x00})},
      {"\terou\t$$$ ]]\n", literalItems("")},
  };
  // clang-format on
  for (const LineCase& c : cases) {
    CliResult r = assemblePca(c.source);
    EXPECT_EQ(r.status, 0) << c.source << r.out;
    EXPECT_EQ(hex(moduleItems(r.files["P.r"])), hex(c.items)) << c.source;
  }
}

// The line errors of each class are cases in tests/asm/err (pca-*).

}  // namespace
