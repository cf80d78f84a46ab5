// Every instruction and addressing mode of the 6502/65C02 table, assembled by sixasm and by
// ca65 (cc65), must give the same bytes; with -C exactly the 65C02-only opcodes are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>

#include "isa/opcodes.h"
#include "tests/asm_test_util.h"

namespace {

// Checks an assembler and an instruction table against ca65 and ld65. Two tests share one list of
// source pairs, from which the reference tools build a flat image where case k starts at k *
// BLOCK, so an index alone finds its bytes. The first test pads its own source to the same layout,
// unpacks the module it gets and compares block by block. The second takes the first byte of each
// block to work out which source lines must be refused. The third turns the table's own entries
// into source and measures what ca65 makes of them. The tests are skipped when either tool is not
// found.
constexpr int BLOCK = 16;  // every case is padded to its own 16-byte block

// Both members must give the same bytes from the same start address. Each ca65 line holds one
// instruction, because the padding in the first test counts lines to know how many opcodes to
// decode.
struct Case {
  std::string sixasm;  // one source line without the leading tab
  std::string ca65;    // ca65 lines separated by '\n'; "{T}" is the block's start + 0x20
};

// A case's position is its identity: it gives the block number in the reference image and, in the
// -C test, the source line number. A new case must come to fewer than BLOCK bytes.
std::vector<Case> encodingCases() {
  std::vector<Case> cases;
  auto same = [&](const std::string& line) { cases.push_back({line, line}); };
  for (const char* m : {"adc", "and", "cmp", "eor", "lda", "ora", "sbc"})
    for (const char* mode :
         {"#$44", "$44", "$44,x", "$4400", "$4400,x", "$4400,y", "($44,x)", "($44),y", "($44)"})
      same(std::string(m) + " " + mode);
  for (const char* mode :
       {"$44", "$44,x", "$4400", "$4400,x", "$4400,y", "($44,x)", "($44),y", "($44)"})
    same(std::string("sta ") + mode);
  for (const char* mode : {"#$44", "$44", "$44,x", "$4400", "$4400,x"})
    same(std::string("bit ") + mode);
  for (const char* m : {"asl", "lsr", "rol", "ror"}) {
    same(m);
    for (const char* mode : {"a", "$44", "$44,x", "$4400", "$4400,x"})
      same(std::string(m) + " " + mode);
  }
  for (const char* m : {"dec", "inc"})
    for (const char* mode : {"a", "$44", "$44,x", "$4400", "$4400,x"})
      same(std::string(m) + " " + mode);
  for (const char* m : {"trb", "tsb"})
    for (const char* mode : {"$44", "$4400"}) same(std::string(m) + " " + mode);
  for (const char* mode : {"$44", "$44,x", "$4400", "$4400,x"}) same(std::string("stz ") + mode);
  for (const char* m : {"cpx", "cpy"})
    for (const char* mode : {"#$44", "$44", "$4400"}) same(std::string(m) + " " + mode);
  for (const char* mode : {"#$44", "$44", "$44,y", "$4400", "$4400,y"})
    same(std::string("ldx ") + mode);
  for (const char* mode : {"#$44", "$44", "$44,x", "$4400", "$4400,x"})
    same(std::string("ldy ") + mode);
  for (const char* mode : {"$44", "$44,y", "$4400"}) same(std::string("stx ") + mode);
  for (const char* mode : {"$44", "$44,x", "$4400"}) same(std::string("sty ") + mode);
  // With no zero-page form of jmp, "jmp $44" has to come out as the three-byte absolute 4C 44 00.
  for (const char* mode : {"$4400", "($4400)", "($4400,x)", "$44"})
    same(std::string("jmp ") + mode);
  same("jsr $4400");
  for (const char* m : {"brk", "clc", "cld", "cli", "clv", "dex", "dey", "inx", "iny", "nop", "pha",
                        "php", "phx", "phy", "pla", "plp", "plx", "ply", "rti", "rts", "sec", "sed",
                        "sei", "tax", "tay", "tsx", "txa", "txs", "tya", "dea", "ina"})
    same(m);
  // '*' is the address of the branch itself, while the displacement counts from the next
  // instruction: *+$12 gives $10 and *-$20 gives $DE.
  for (const char* m : {"bcc", "bcs", "beq", "bmi", "bne", "bpl", "bra", "bvc", "bvs"}) {
    same(std::string(m) + " *+$12");
    same(std::string(m) + " *-$20");
  }
  // The 65C02's bit instructions and wai, stp.
  for (int bit = 0; bit < 8; ++bit) {
    // With the digit attached, rmb is the bit instruction; the first test also uses a bare rmb
    // with a count, which reserves bytes.
    for (const char* m : {"rmb", "smb"}) same(m + std::to_string(bit) + " $44");
    // The instruction opens its block, so *+$20 and {T} are the same address. It is three bytes
    // long, which makes the displacement $1D rather than the $1E of a two-byte branch.
    for (const char* m : {"bbr", "bbs"})
      cases.push_back(
          {m + std::to_string(bit) + " $44,*+$20", m + std::to_string(bit) + " $44,{T}"});
  }
  same("wai");
  same("stp");
  // Immediate byte selection, '=' for '#', an expression without precedence, upper case.
  cases.push_back({"lda #<$1234", "lda #$34"});
  cases.push_back({"lda #>$1234", "lda #$12"});
  cases.push_back({"ldx =$44", "ldx #$44"});
  // Taken from left to right this is (2+3)*4 = 20; with the usual precedence it would be 14.
  cases.push_back({"lda 2+3*4", "lda 20"});
  cases.push_back({"LDA #$0A", "lda #$0a"});
  // The value decides the operand's size, not the number of digits written, so this is the
  // two-byte zero-page form.
  cases.push_back({"lda $0012", "lda $12"});
  // The j-forms: the plain branch when the target is near, else the opposite branch over a jmp.
  const char* longs[][3] = {{"jcc", "bcc", "bcs"}, {"jcs", "bcs", "bcc"}, {"jeq", "beq", "bne"},
                            {"jmi", "bmi", "bpl"}, {"jne", "bne", "beq"}, {"jpl", "bpl", "bmi"},
                            {"jvc", "bvc", "bvs"}, {"jvs", "bvs", "bvc"}};
  for (auto& l : longs) {
    cases.push_back({std::string(l[0]) + " *+$20", std::string(l[1]) + " {T}"});
    // The opposite branch takes 2 bytes and the jmp 3, so *+5 is the address just after the pair.
    cases.push_back({std::string(l[0]) + " $8000", std::string(l[2]) + " *+5\njmp $8000"});
  }
  // The signed comparisons: V and N (and Z for gt/le) as a signed subtraction leaves them.
  cases.push_back({"jge *+$20", "bvs *+6\nbmi *+6\nbpl {T}\nbmi {T}"});
  // The offsets are 0 bvs, 2 bmi, 4 bpl, 6 bpl, 8 jmp, 11 end. With V clear, bmi leaves for 11 and
  // bpl goes to the jmp at 8. With V set, bvs goes to 6, where bpl leaves for 11 and a set N falls
  // into the jmp. The jump is thus made when N equals V.
  cases.push_back({"jge $8000", "bvs *+6\nbmi *+9\nbpl *+4\nbpl *+5\njmp $8000"});
  // On equality beq lands on the final bmi at offset 8, not past it. A zero result has N clear, so
  // that bmi falls through to the end at 10.
  cases.push_back({"jgt *+$20", "beq *+8\nbvs *+6\nbmi *+6\nbpl {T}\nbmi {T}"});
  cases.push_back({"jgt $8000", "beq *+13\nbvs *+6\nbmi *+9\nbpl *+4\nbpl *+5\njmp $8000"});
  cases.push_back({"jle *+$20", "beq {T}\nbvs *+6\nbmi {T}\nbpl *+4\nbpl {T}"});
  cases.push_back({"jle $8000", "beq *+10\nbvs *+6\nbmi *+6\nbpl *+7\nbmi *+5\njmp $8000"});
  cases.push_back({"jlt *+$20", "bvs *+6\nbmi {T}\nbpl *+4\nbpl {T}"});
  cases.push_back({"jlt $8000", "bvs *+6\nbmi *+6\nbpl *+7\nbmi *+5\njmp $8000"});
  return cases;
}

// The search resumes after the inserted text, so a replacement that contains FROM is not expanded
// again. FROM must not be empty, since an empty string matches at every position and the loop
// would not end.
std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The program image of a module holding only literal bytes and skips.
bool moduleImage(const std::string& module, std::string& image) {
  std::string items = moduleItems(module);
  for (size_t i = 0; i < items.size();) {
    uint8_t t = static_cast<uint8_t>(items[i]);
    if (t == 0x00) return true;
    if (t >= 0x10 && t <= 0x1F) {
      // The low nibble holds the count less one, so 0x10 carries one byte and 0x1F sixteen.
      size_t n = (t & 15) + 1u;
      image += items.substr(i + 1, n);
      i += 1 + n;
    } else if (t >= 0x80 && t <= 0x8F && i + 1 < items.size()) {
      // A skip is also stored less one, with the second byte as the high part: 8F 2F gives 0x2F *
      // 16 + 15 = 767, hence 768 zero bytes.
      size_t k = static_cast<uint8_t>(items[i + 1]) * 16u + (t & 15);
      image.append(k + 1, '\0');
      i += 2;
    } else {
      return false;
    }
  }
  // Reached when the items run out before the 0x00 end item, as with a literal run cut short.
  return false;
}

// An empty error means success; otherwise the image stays empty and error holds the failing tool's
// output.
struct Ca65Run {
  std::string image;
  std::string error;
};

Ca65Run runCa65(const std::vector<Case>& cases) {
  std::ostringstream src;
  src << ".setcpu \"65C02\"\n.org 0\n";
  for (size_t k = 0; k < cases.size(); ++k) {
    char target[16];
    // Block 3 starts at $0030, so its target is $0050.
    std::snprintf(target, sizeof target, "$%04X", static_cast<unsigned>(k * BLOCK + 0x20));
    std::string lines = replaceAll(cases[k].ca65, "{T}", target);
    std::istringstream in(lines);
    for (std::string l; std::getline(in, l);) src << " " << l << "\n";
    // Fills up to the next block boundary. The .org 0 above makes '*' a plain number here, so an
    // 11-byte case gets 5 zero bytes.
    src << " .res " << (k + 1) * BLOCK << "-*\n";
  }
  CliOptions options;
  options.files["all.s"] = src.str();
  options.files["raw.cfg"] =
      "MEMORY { M: start = $0000, size = $10000, file = %O; }\n"
      "SEGMENTS { CODE: load = M, type = rw; }\n";
  Ca65Run run;
  CliResult as = runTool("ca65", {"-o", "all.o", "all.s"}, options);
  if (as.status != 0) {
    run.error = "ca65: " + as.out + as.err;
    return run;
  }
  options.files["all.o"] = as.files["all.o"];
  CliResult ld = runTool("ld65", {"-C", "raw.cfg", "-o", "all.bin", "all.o"}, options);
  if (ld.status != 0) {
    run.error = "ld65: " + ld.out + ld.err;
    return run;
  }
  run.image = ld.files["all.bin"];
  return run;
}

TEST(AsmEncoding, EveryInstructionMatchesCa65) {
  if (!toolAvailable("ca65") || !toolAvailable("ld65"))
    GTEST_SKIP() << "ca65/ld65 (Debian package cc65) not found: encodings not cross-checked";
  std::vector<Case> cases = encodingCases();
  Ca65Run reference = runCa65(cases);
  ASSERT_EQ(reference.error, "");
  ASSERT_EQ(reference.image.size(), cases.size() * BLOCK);

  // Each case is padded to its block by the length of ca65's bytes for it (one instruction per
  // ca65 line): '*' is an address the linker gives, so rmb N-* cannot pad a relocatable module.
  std::string source;
  for (size_t k = 0; k < cases.size(); ++k) {
    size_t length = 0;
    size_t instructions = std::count(cases[k].ca65.begin(), cases[k].ca65.end(), '\n') + 1u;
    // Adds up the instruction lengths by decoding the opcode at each successive offset: the long
    // jge is four branches and a jmp, 4 * 2 + 3 = 11, so its padding is rmb 5. The bound on length
    // keeps the walk inside the block.
    for (size_t i = 0; i < instructions && length < BLOCK; ++i)
      length += isa::decodeOpcode(static_cast<uint8_t>(reference.image[k * BLOCK + length])).length;
    // Strictly less, so that the rmb below has at least one byte to reserve.
    ASSERT_LT(length, size_t{BLOCK}) << cases[k].ca65;
    source += "\t" + cases[k].sixasm + "\n\trmb " + std::to_string(BLOCK - length) + "\n";
  }
  CliResult r = assemble(source);
  ASSERT_EQ(r.status, 0) << r.out;
  std::string image;
  ASSERT_TRUE(moduleImage(r.files["P.r"], image)) << hex(moduleItems(r.files["P.r"]));
  // A case of the wrong length shifts every block after it, so the total is checked before the
  // blocks are compared.
  ASSERT_EQ(image.size(), cases.size() * BLOCK);
  for (size_t k = 0; k < cases.size(); ++k)
    EXPECT_EQ(hex(image.substr(k * BLOCK, BLOCK)), hex(reference.image.substr(k * BLOCK, BLOCK)))
        << cases[k].sixasm;
}

TEST(AsmEncoding, OptionCRefusesExactlyThe65C02Opcodes) {
  if (!toolAvailable("ca65") || !toolAvailable("ld65"))
    GTEST_SKIP() << "ca65/ld65 (Debian package cc65) not found: the opcode of each case is unknown";
  std::set<int> cmos = {0x04, 0x0C, 0x12, 0x14, 0x1A, 0x1C, 0x32, 0x34, 0x3A, 0x3C,
                        0x52, 0x5A, 0x64, 0x72, 0x74, 0x7A, 0x7C, 0x80, 0x89, 0x92,
                        0x9C, 0x9E, 0xB2, 0xD2, 0xDA, 0xF2, 0xFA, 0xCB, 0xDB};
  // These are the 32 opcodes whose low three bits are set, which join the 29 listed above.
  for (int op = 0x07; op < 0x100; op += 8) cmos.insert(op);  // rmb, smb, bbr, bbs
  std::vector<Case> cases = encodingCases();
  Ca65Run reference = runCa65(cases);
  ASSERT_EQ(reference.error, "");
  std::string source;
  std::set<int> expected, refusedOpcodes;
  for (size_t k = 0; k < cases.size(); ++k) {
    // One line per case and no padding here, so case k is reported as line k + 1.
    source += "\t" + cases[k].sixasm + "\n";
    // The first byte is enough: where a case expands to several instructions, they are plain 6502
    // branches and jmp.
    int opcode = static_cast<uint8_t>(reference.image[k * BLOCK]);
    if (cmos.count(opcode)) {
      expected.insert(static_cast<int>(k + 1));
      refusedOpcodes.insert(opcode);
    }
  }
  // refusedOpcodes is drawn from cmos, so a difference means that some 65C02 opcode has no case in
  // the list.
  EXPECT_EQ(refusedOpcodes, cmos);  // the cases reach all 61

  CliResult r = assemble(source, {"-C"});
  EXPECT_EQ(r.status, 1);
  std::set<int> reported;
  std::regex errorLine(R"(^(\d+): \*\*\*ERROR - (.*)$)");
  std::istringstream out(r.out);
  for (std::string l; std::getline(out, l);) {
    std::smatch m;
    if (std::regex_match(l, m, errorLine)) {
      EXPECT_EQ(m[2], "65C02 opcode or addressing mode") << "line " << m[1];
      reported.insert(std::stoi(m[1]));
    }
  }
  EXPECT_EQ(reported, expected);
  EXPECT_EQ(r.files.count("P.r"), 0u);
}

// The decoding view of the table: every opcode it names, written back as source in the mode it
// gives, must be assembled by ca65 to that opcode and exactly `length` bytes; ca65 set to the
// plain 6502 must refuse exactly the lines the table marks as 65C02-only.
std::string operandText(isa::Mode mode, const std::string& target) {
  using isa::Mode;
  // The operand's size selects zero page or absolute, hence $12 against $1234. No operand byte may
  // be $EE, which the test below uses as filler.
  switch (mode) {
    case Mode::Implied: return "";
    case Mode::Accumulator: return " a";
    case Mode::Immediate: return " #$12";
    case Mode::ZeroPage: return " $12";
    case Mode::ZeroPageX: return " $12,x";
    case Mode::ZeroPageY: return " $12,y";
    case Mode::Absolute: return " $1234";
    case Mode::AbsoluteX: return " $1234,x";
    case Mode::AbsoluteY: return " $1234,y";
    case Mode::Indirect: return " ($1234)";
    case Mode::IndexedIndirect: return " ($12,x)";
    case Mode::IndirectIndexed: return " ($12),y";
    case Mode::ZeroPageIndirect: return " ($12)";
    case Mode::AbsoluteIndexedIndirect: return " ($1234,x)";
    case Mode::Relative: return " " + target;
    case Mode::ZeroPageRelative: return " $12," + target;
  }
  return " ?";
}

TEST(IsaDecode, EveryOpcodeReadsBackThroughCa65) {
  if (!toolAvailable("ca65") || !toolAvailable("ld65"))
    GTEST_SKIP() << "ca65/ld65 (Debian package cc65) not found: the decoder is not cross-checked";
  std::string src = ".setcpu \"65C02\"\n.org 0\n", plain = ".setcpu \"6502\"\n";
  std::vector<int> opcodes;
  std::set<int> cmosLines;
  for (int op = 0; op < 256; ++op) {
    const isa::Decoded& d = isa::decodeOpcode(static_cast<uint8_t>(op));
    // An opcode without a mnemonic gets no block, so blocks are numbered by position in opcodes,
    // not by opcode value.
    if (!d.mnemonic) continue;
    char target[16];
    std::snprintf(target, sizeof target, "$%04X",
                  static_cast<unsigned>(opcodes.size() * BLOCK + 0x20));
    std::string line = d.mnemonic + operandText(d.mode, target);
    src += " " + line + "\n .res " + std::to_string((opcodes.size() + 1) * BLOCK) + "-*,$EE\n";
    plain += " " + line + "\n";
    if (d.cmosOnly) cmosLines.insert(static_cast<int>(opcodes.size()) + 2);
    opcodes.push_back(op);
  }
  EXPECT_EQ(opcodes.size(), 212u);  // the 6502's 151 and the 65C02's 61
  CliOptions options;
  options.files["all.s"] = src;
  options.files["plain.s"] = plain;
  options.files["raw.cfg"] =
      "MEMORY { M: start = $0000, size = $10000, file = %O; }\n"
      "SEGMENTS { CODE: load = M, type = rw; }\n";
  CliResult as = runTool("ca65", {"-o", "all.o", "all.s"}, options);
  ASSERT_EQ(as.status, 0) << as.out << as.err;
  options.files["all.o"] = as.files["all.o"];
  CliResult ld = runTool("ld65", {"-C", "raw.cfg", "-o", "all.bin", "all.o"}, options);
  ASSERT_EQ(ld.status, 0) << ld.out << ld.err;
  const std::string& image = ld.files["all.bin"];
  ASSERT_EQ(image.size(), opcodes.size() * BLOCK);
  for (size_t k = 0; k < opcodes.size(); ++k) {
    const isa::Decoded& d = isa::decodeOpcode(static_cast<uint8_t>(opcodes[k]));
    std::string block = image.substr(k * BLOCK, BLOCK);
    EXPECT_EQ(static_cast<uint8_t>(block[0]), opcodes[k]) << d.mnemonic;
    // The first $EE filler byte marks where the instruction ends. The search starts at 1 because
    // $EE is itself an opcode, inc absolute; the displacements are $1E or $1D and cannot be
    // mistaken for it.
    EXPECT_EQ(block.find('\xEE', 1), size_t{d.length}) << d.mnemonic << " " << hex(block);
  }
  // The exit status is not checked, as errors are expected here; the line numbers in the messages
  // are the result.
  CliResult p = runTool("ca65", {"-o", "plain.o", "plain.s"}, options);
  std::set<int> refused;
  std::regex errorLine(R"(^plain\.s\((\d+)\): Error: .*)");
  std::istringstream err(p.out + p.err);
  for (std::string l; std::getline(err, l);) {
    std::smatch m;
    if (std::regex_match(l, m, errorLine)) refused.insert(std::stoi(m[1]));
  }
  EXPECT_EQ(refused, cmosLines);
}

}  // namespace
