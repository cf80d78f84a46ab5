// Our firmware's documented entry points, called by small programs on the IIe machine, and the
// IIe's memory switches, keyboard and speaker.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "machine/firmware.h"
#include "machine/iie.h"
#include "machine/miniasm.h"

namespace {

using namespace machine;

// A booted IIe that runs a program at $0800 until it jumps to itself.
struct Apple {
  std::unique_ptr<Iie> m = std::make_unique<Iie>();
  Cpu cpu;
  uint16_t end = 0;  // where the program's closing jmp-to-itself is

  explicit Apple(CpuKind kind = CpuKind::Nmos6502) {
    powerOn(*m);
    cpu.kind = kind;
    EXPECT_TRUE(boot(cpu, *m));
  }
  // Loads the bytes at $0800, followed by a jmp to itself, and runs them.
  StepResult run(std::vector<uint8_t> code, uint64_t limit = 5'000'000) {
    end = static_cast<uint16_t>(0x0800 + code.size());
    code.push_back(0x4C);
    code.push_back(static_cast<uint8_t>(end));
    code.push_back(static_cast<uint8_t>(end >> 8));
    for (size_t i = 0; i < code.size(); ++i) m->ram[0][0x0800 + i] = code[i];
    cpu.r.pc = 0x0800;
    cpu.r.s = 0xFF;
    StepResult r = machine::run(cpu, *m, cpu.cycles + limit);
    return r;
  }
  void runToEnd(std::vector<uint8_t> code) {
    ASSERT_EQ(run(std::move(code)), StepResult::SelfLoop);
    ASSERT_EQ(cpu.r.pc, end);
  }
  uint8_t zp(uint8_t at) const { return m->ram[0][at]; }
  // Text line `row` of page 1 as ASCII: inverse and flashing letters read as their letters.
  std::string line(int row) const {
    uint16_t base = static_cast<uint16_t>(0x400 + (row & 7) * 0x80 + (row >> 3) * 0x28);
    std::string s;
    for (int col = 0; col < 40; ++col) {
      uint8_t c = m->ram[0][base + col] & 0x7F;
      if (m->ram[0][base + col] < 0x80)
        c = static_cast<uint8_t>((c & 0x3F) < 0x20 ? (c & 0x3F) + 0x40 : (c & 0x3F));
      s += static_cast<char>(c);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// jsr ADDRESS
void jsr(std::vector<uint8_t>& code, uint16_t address) {
  code.insert(code.end(),
              {0x20, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)});
}
// Prints the text through COUT, high bit set.
void print(std::vector<uint8_t>& code, const std::string& text) {
  for (char c : text) {
    code.insert(code.end(), {0xA9, static_cast<uint8_t>(c | 0x80)});
    jsr(code, entry::COUT);
  }
}

TEST(Firmware, AssemblesWithTheDocumentedBytesInPlace) {
  ASSERT_EQ(firmwareProblem(), "");
  const auto rom = firmwareImage();
  auto at = [&](uint16_t a) { return rom[a - 0xC000]; };
  EXPECT_EQ(at(ID_MACHINE), 0x06);
  EXPECT_EQ(at(ID_VERSION), 0xE0);
  // COUT goes through CSW: jmp ($0036).
  EXPECT_EQ(at(0xFDED), 0x6C);
  EXPECT_EQ(at(0xFDEE), 0x36);
  EXPECT_EQ(at(0xFDEF), 0x00);
  // The vectors: NMI through page 3's $03FB; reset and IRQ into the firmware.
  EXPECT_EQ(at(0xFFFA) | at(0xFFFB) << 8, 0x03FB);
  EXPECT_GE(at(0xFFFD), 0xC8);
  EXPECT_GE(at(0xFFFF), 0xC8);
  // No BASIC: its area holds BRKs.
  for (uint16_t a = 0xD000; a < 0xF800; a += 0x123) EXPECT_EQ(at(a), 0x00) << a;
}

TEST(Firmware, BootLeavesTheDocumentedState) {
  for (CpuKind kind : {CpuKind::Nmos6502, CpuKind::Cmos65C02}) {
    Apple a(kind);
    EXPECT_EQ(a.zp(0x20), 0);
    EXPECT_EQ(a.zp(0x21), 40);
    EXPECT_EQ(a.zp(0x22), 0);
    EXPECT_EQ(a.zp(0x23), 24);
    EXPECT_EQ(a.zp(0x24), 0);
    EXPECT_EQ(a.zp(0x25), 0);
    EXPECT_EQ(a.zp(0x28) | a.zp(0x29) << 8, 0x0400);
    EXPECT_EQ(a.zp(0x32), 0xFF);
    EXPECT_EQ(a.zp(0x36) | a.zp(0x37) << 8, entry::COUT1);
    EXPECT_EQ(a.zp(0x38) | a.zp(0x39) << 8, entry::KEYIN);
    EXPECT_TRUE(a.m->display.text);
    EXPECT_FALSE(a.m->display.page2);
    for (uint16_t p = 0x400; p < 0x800; ++p) {
      if ((p & 0x7F) < 0x78) {
        ASSERT_EQ(a.m->ram[0][p], 0xA0) << p;
      }
    }
    // The power-up byte matches the soft reset vector.
    EXPECT_EQ(a.m->ram[0][0x3F4], a.m->ram[0][0x3F3] ^ 0xA5);
    // SEC / JSR $FE1F leaves the carry set: not a IIgs.
    std::vector<uint8_t> code = {0x38};
    jsr(code, entry::IDROUTINE);
    code.insert(code.end(), {0x08, 0x68, 0x85, 0x06});  // php pla sta $06
    a.runToEnd(code);
    EXPECT_EQ(a.zp(0x06) & 1, 1);
  }
}

TEST(Firmware, CoutWrapsAtTheLineEndAndScrollsAtTheBottom) {
  Apple a;
  std::vector<uint8_t> code;
  print(code, std::string(38, '-') + "ABCD");  // two past the end of the line
  a.runToEnd(code);
  EXPECT_EQ(a.line(0), std::string(38, '-') + "AB");
  EXPECT_EQ(a.line(1), "CD");
  EXPECT_EQ(a.zp(0x24), 2);
  EXPECT_EQ(a.zp(0x25), 1);

  // 26 lines ended by returns: three scrolls, the last line at row 22, row 23 empty.
  Apple b;
  code.clear();
  for (int i = 0; i < 26; ++i)
    print(code, "L" + std::to_string(i / 10) + std::to_string(i % 10) + "\r");
  b.runToEnd(code);
  EXPECT_EQ(b.line(0), "L03");
  EXPECT_EQ(b.line(22), "L25");
  EXPECT_EQ(b.line(23), "");
  EXPECT_EQ(b.zp(0x25), 23);
  EXPECT_EQ(b.zp(0x24), 0);
}

TEST(Firmware, ScrollingAndHomeStayInsideTheWindow) {
  Apple a;
  for (int row = 0; row < 24; ++row) {
    uint16_t base = static_cast<uint16_t>(0x400 + (row & 7) * 0x80 + (row >> 3) * 0x28);
    for (int col = 0; col < 40; ++col) a.m->ram[0][base + col] = 0xAE;  // '.'
  }
  // Window: columns 2-11, rows 5-9. Print into it past its bottom.
  std::vector<uint8_t> code = {0xA9, 2, 0x85, 0x20, 0xA9, 10, 0x85, 0x21,
                               0xA9, 5, 0x85, 0x22, 0xA9, 10, 0x85, 0x23};
  jsr(code, entry::HOME);
  for (int i = 0; i < 7; ++i) print(code, "ROW" + std::to_string(i) + "\r");
  print(code, "0123456789AB");  // wraps inside the window
  a.runToEnd(code);
  const std::string dots(40, '.');
  auto inside = [](std::string text) {
    return ".." + text + std::string(10 - text.size(), ' ') + std::string(28, '.');
  };
  EXPECT_EQ(a.line(4), dots);
  EXPECT_EQ(a.line(10), dots);
  EXPECT_EQ(a.line(5), inside("ROW4"));
  EXPECT_EQ(a.line(7), inside("ROW6"));
  EXPECT_EQ(a.line(8), inside("0123456789"));
  EXPECT_EQ(a.line(9), inside("AB"));
  EXPECT_EQ(a.zp(0x24), 2);
  EXPECT_EQ(a.zp(0x25), 9);
  // HOME clears the window alone and puts the cursor at its top left.
  std::vector<uint8_t> home;
  jsr(home, entry::HOME);
  a.runToEnd(home);
  EXPECT_EQ(a.line(5), inside(""));
  EXPECT_EQ(a.line(9), inside(""));
  EXPECT_EQ(a.line(10), dots);
  EXPECT_EQ(a.zp(0x24), 0);
  EXPECT_EQ(a.zp(0x25), 5);
}

TEST(Firmware, CroutClreolClreopVtabAndTabv) {
  Apple a;
  std::vector<uint8_t> code;
  print(code, "FIRST LINE\rSECOND LINE\rTHIRD");
  code.insert(code.end(), {0xA9, 0, 0x85, 0x25, 0xA9, 5, 0x85, 0x24});  // cv 0, ch 5
  jsr(code, entry::VTAB);
  jsr(code, entry::CROUT1);  // clears "LINE" of the first line, then a new line
  print(code, "2");
  code.insert(code.end(), {0xA9, 6, 0x85, 0x24, 0xA9, 1});  // ch 6, a = line 1
  jsr(code, entry::TABV);
  jsr(code, entry::CLREOP);  // from line 1 column 6 to the end
  a.runToEnd(code);
  EXPECT_EQ(a.line(0), "FIRST");
  EXPECT_EQ(a.line(1), "2ECOND");
  EXPECT_EQ(a.line(2), "");
  EXPECT_EQ(a.zp(0x25), 1);
  EXPECT_EQ(a.zp(0x28) | a.zp(0x29) << 8, 0x0480);
  EXPECT_EQ(a.zp(0x24), 6);
}

TEST(Firmware, HexOutputAndInverse) {
  Apple a;
  std::vector<uint8_t> code;
  for (uint8_t v : {0x00, 0x09, 0x0A, 0x0F, 0xF0, 0xFF, 0x5A}) {
    code.insert(code.end(), {0xA9, v});
    jsr(code, entry::PRBYTE);
  }
  code.insert(code.end(), {0xA9, 0xC7});
  jsr(code, entry::PRHEX);  // the low digit only
  code.insert(code.end(), {0xA9, 0x12, 0xA2, 0x34});
  jsr(code, entry::PRNTAX);
  code.insert(code.end(), {0x86, 0x06});  // X kept: stx $06
  jsr(code, entry::SETINV);
  print(code, "I");
  jsr(code, entry::SETNORM);
  print(code, "N");
  a.runToEnd(code);
  EXPECT_EQ(a.line(0), "00090A0FF0FF5A71234IN");
  EXPECT_EQ(a.zp(0x06), 0x34);
  EXPECT_EQ(a.m->ram[0][0x400 + 19], 0x09);  // inverse I
  EXPECT_EQ(a.m->ram[0][0x400 + 20], 0xCE);  // normal N
}

TEST(Firmware, GetlnEditsALineFromTheKeys) {
  struct Case {
    const char* keys;
    std::string buffer;  // up to and including the return
    std::string screen0, screen1;
  };
  // clang-format off
  const Case cases[] = {
      {"AB\x88" "C\r", "AC\r", "]AC", ""},
      {"XYZ\x18HI\r", "HI\r", "]XYZ\\", "]HI"},
      {"\x88\x88OK\r", "OK\r", "]OK", ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    Apple a;
    queueKeys(*a.m, c.keys);
    std::vector<uint8_t> code = {0xA9, 0xDD, 0x85, 0x33};  // prompt ']'
    jsr(code, entry::GETLN);
    code.insert(code.end(), {0x86, 0x06});  // stx $06
    a.runToEnd(code);
    std::string got;
    for (int i = 0; i < 255; ++i) {
      got += static_cast<char>(a.m->ram[0][0x200 + i] & 0x7F);
      if (a.m->ram[0][0x200 + i] == 0x8D) break;
    }
    EXPECT_EQ(got, c.buffer) << c.keys;
    EXPECT_EQ(a.zp(0x06), c.buffer.size() - 1) << c.keys;
    EXPECT_EQ(a.line(0), c.screen0) << c.keys;
    EXPECT_EQ(a.line(1), c.screen1) << c.keys;
    EXPECT_EQ(keysLeft(*a.m), 0u);
  }
}

TEST(Firmware, RdkeyWaitsForAKeyAndTheRunStopsWhenNoneAreLeft) {
  Apple a;
  a.m->emptyPollLimit = 1000;
  queueKeys(*a.m, "Q");
  std::vector<uint8_t> code;
  jsr(code, entry::RDKEY);
  code.insert(code.end(), {0x85, 0x06});
  jsr(code, entry::RDKEY);
  code.insert(code.end(), {0x85, 0x07});
  ASSERT_EQ(a.run(code), StepResult::Io);
  EXPECT_EQ(a.zp(0x06), 0xD1);
  EXPECT_TRUE(a.m->waitingForKey);
  // The cursor flashes where the second key is awaited; the program is inside KEYIN's loop.
  EXPECT_EQ(a.m->ram[0][0x400] & 0xC0, 0x40);
  EXPECT_GE(a.cpu.r.pc, 0xC800);
  // A key arriving lets it go on, and the character under the cursor comes back.
  a.m->stop = false;
  queueKeys(*a.m, "r");
  ASSERT_EQ(machine::run(a.cpu, *a.m, a.cpu.cycles + 100000), StepResult::SelfLoop);
  EXPECT_EQ(a.zp(0x07), 0xF2);
  EXPECT_EQ(a.m->ram[0][0x400], 0xA0);
}

// A program's own output and input routines through CSW and KSW: COUT and RDKEY use them.
TEST(Firmware, HooksRedirectOutputAndInput) {
  Apple a;
  // At $0900: the output hook stores each character at $1000,Y++ ($06 the index);
  // at $0920: the input hook always returns 'Z'.
  const uint8_t out[] = {0x84, 0x07, 0xA4, 0x06, 0x99, 0x00, 0x10, 0xE6, 0x06, 0xA4, 0x07, 0x60};
  const uint8_t in[] = {0xA9, 0xDA, 0x60};
  for (size_t i = 0; i < sizeof out; ++i) a.m->ram[0][0x900 + i] = out[i];
  for (size_t i = 0; i < sizeof in; ++i) a.m->ram[0][0x920 + i] = in[i];
  std::vector<uint8_t> code = {0xA9, 0x00, 0x85, 0x36, 0xA9, 0x09, 0x85, 0x37,
                               0xA9, 0x20, 0x85, 0x38, 0xA9, 0x09, 0x85, 0x39};
  code.insert(code.end(), {0xA9, 0xBE});
  jsr(code, entry::PRBYTE);
  jsr(code, entry::CROUT);
  jsr(code, entry::RDKEY);
  jsr(code, entry::COUT);
  a.runToEnd(code);
  EXPECT_EQ(a.zp(0x06), 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a.m->ram[0][0x1000]), 4),
            "\xC2\xC5\x8D\xDA");
  EXPECT_EQ(a.line(0), "");  // nothing reached the screen
  // SETVID and SETKBD put the screen and keyboard back.
  std::vector<uint8_t> back;
  jsr(back, entry::SETVID);
  jsr(back, entry::SETKBD);
  print(back, "OK");
  a.runToEnd(back);
  EXPECT_EQ(a.line(0), "OK");
  EXPECT_EQ(a.zp(0x38) | a.zp(0x39) << 8, entry::KEYIN);
}

// (26 + 27A + 5A^2) / 2 cycles, the call included, for A from 1 to 255.
TEST(Firmware, WaitTakesItsDocumentedTime) {
  for (int n : {1, 2, 10, 100, 255}) {
    Apple a;
    std::vector<uint8_t> code = {0xA9, static_cast<uint8_t>(n)};
    jsr(code, entry::WAIT);
    a.runToEnd(code);
    // Again, counted: the lda (2 cycles) and the closing jmp (3) taken away.
    a.cpu.cycles = 0;
    a.cpu.r.pc = 0x0800;
    ASSERT_EQ(machine::run(a.cpu, *a.m, 1'000'000), StepResult::SelfLoop);
    long long count = n;
    EXPECT_EQ(static_cast<long long>(a.cpu.cycles) - 5, (26 + 27 * count + 5 * count * count) / 2)
        << n;
    EXPECT_EQ(a.cpu.r.a, 0);
  }
}

TEST(Firmware, BellClicksTheSpeakerAndGraphicsModes) {
  Apple a;
  a.m->recordClicks = true;
  std::vector<uint8_t> code;
  jsr(code, entry::BELL);
  a.runToEnd(code);
  ASSERT_EQ(a.m->clicks.size(), 200u);
  uint64_t half = a.m->clicks[1] - a.m->clicks[0];
  EXPECT_GT(half, 400u);  // about 1 kHz
  EXPECT_LT(half, 600u);
  // SETGR: mixed lo-res, the window under the graphics, its top cleared; SETTXT back.
  for (uint16_t p = 0x400; p < 0x800; ++p) a.m->ram[0][p] = 0x55;
  std::vector<uint8_t> gr;
  jsr(gr, entry::SETGR);
  gr.insert(gr.end(), {0xA9, 0x0D});
  jsr(gr, entry::SETCOL);  // yellow
  gr.insert(gr.end(), {0xA9, 3, 0xA0, 7});
  jsr(gr, entry::PLOT);  // row 3 (the high nibble of line 1), column 7
  gr.insert(gr.end(), {0xA9, 46, 0xA0, 39});
  jsr(gr, entry::PLOT);  // row 46: the low nibble of line 23's last byte, $07F7
  gr.insert(gr.end(), {0xA9, 3, 0xA0, 7});
  jsr(gr, entry::SCRN);
  gr.insert(gr.end(), {0x85, 0x06});
  a.runToEnd(gr);
  EXPECT_FALSE(a.m->display.text);
  EXPECT_TRUE(a.m->display.mixed);
  EXPECT_EQ(a.zp(0x22), 20);
  EXPECT_EQ(a.zp(0x30), 0xDD);
  EXPECT_EQ(a.m->ram[0][0x480 + 7], 0xD0);
  EXPECT_EQ(a.m->ram[0][0x480 + 8], 0x00);
  EXPECT_EQ(a.m->ram[0][0x650], 0x55);  // line 20, under the graphics: kept
  EXPECT_EQ(a.m->ram[0][0x7F7], 0x5D);  // line 23 is text, not cleared: its low nibble set
  EXPECT_EQ(a.zp(0x06), 0x0D);
  std::vector<uint8_t> txt;
  jsr(txt, entry::SETTXT);
  a.runToEnd(txt);
  EXPECT_TRUE(a.m->display.text);
  EXPECT_EQ(a.zp(0x22), 0);
}

}  // namespace

namespace {

using namespace machine;

// A runner learns what a program prints by watching page $FD: every character enters COUT by a
// jump, call or branch, never by falling into it, so each one stops the run at $FDED.
TEST(Firmware, EveryCharacterEntersCoutByAControlTransfer) {
  Apple a;
  uint8_t watch[256] = {};
  watch[0xFD] = 1;
  a.cpu.watchPages = watch;
  queueKeys(*a.m, "HI\r");
  std::vector<uint8_t> code = {0xA9, 0xAF};
  jsr(code, entry::PRBYTE);
  code.insert(code.end(), {0xA9, 0x3C, 0xA2, 0xDE});
  jsr(code, entry::PRNTAX);
  jsr(code, entry::CROUT);
  jsr(code, entry::BELL);
  jsr(code, entry::GETLNZ);
  std::string seen;
  StepResult r = a.run(code);
  while (r == StepResult::Watch) {
    if (a.cpu.r.pc == entry::COUT) seen += static_cast<char>(a.cpu.r.a & 0x7F);
    r = machine::run(a.cpu, *a.m, a.cpu.cycles + 5'000'000);
  }
  EXPECT_EQ(r, StepResult::SelfLoop);
  // GETLNZ: a return, the prompt (PROMPT is still 0 after the boot), the echo, a return.
  EXPECT_EQ(seen, std::string("AF3CDE\r\x07\r") + std::string(1, '\0') + "HI\r");
}

}  // namespace

namespace {

using namespace machine;

// The firmware's assembler: the bytes of each form, and the faults it must refuse rather than
// assemble into a firmware with an entry point overwritten.
TEST(MiniAsm, FormsAndRefusals) {
  uint8_t image[0x100] = {};
  MiniAsmResult ok = miniAssemble(R"(
ZP = $12
        .org $0010
start:  lda #'A'
        lda ZP
        lda ZP,x
        ldx ZP,y
        lda later
        lda (ZP),y
        sta (ZP,x)
        jmp (later)
        asl
        bne start
later:  .byte <later, >later, "OK"
        .word $1234
)",
                                  image, 0);
  ASSERT_TRUE(ok.ok) << ok.error;
  // later = $10 + 2+2+2+2+3+2+2+3+1+2 = $25; the branch back is $10 - $25 = -$15.
  const uint8_t want[] = {0xA9, 0xC1, 0xA5, 0x12, 0xB5, 0x12, 0xB6, 0x12, 0xAD,
                          0x25, 0x00, 0xB1, 0x12, 0x81, 0x12, 0x6C, 0x25, 0x00,
                          0x0A, 0xD0, 0xEB, 0x25, 0x00, 0xCF, 0xCB, 0x34, 0x12};
  EXPECT_EQ(std::vector<uint8_t>(image + 0x10, image + 0x10 + sizeof want),
            std::vector<uint8_t>(want, want + sizeof want));
  EXPECT_EQ(ok.labels.at("later"), 0x25);

  struct Bad {
    const char* source;
    const char* error;
  };
  // clang-format off
  const Bad bad[] = {
      {" .org $10\n nop\n .org $10\n rts\n", "line 4: byte placed twice"},
      {" .org $10\nx: nop\n .org $F0\n bne x\n", "line 4: branch out of range"},
      {" .org $10\n lda ($12)\n", "line 2: no such form of lda"},
      {" .org $10\n stz $12\n", "line 2: unknown instruction stz"},
      {" .org $FF\n lda $1234\n", "line 2: byte outside the image"},
      {" .org $10\n lda nowhere\n", "line 2: unknown name nowhere"},
  };
  // clang-format on
  for (const Bad& b : bad) {
    uint8_t scratch[0x100] = {};
    MiniAsmResult r = miniAssemble(b.source, scratch, 0);
    EXPECT_FALSE(r.ok) << b.source;
    EXPECT_EQ(r.error, b.error) << b.source;
  }
}

}  // namespace

namespace {

using namespace machine;

// Line `row` of the 80-column screen: even columns from auxiliary memory, odd ones from main.
std::string line80(const Apple& a, int row) {
  uint16_t base = static_cast<uint16_t>(0x400 + (row & 7) * 0x80 + (row >> 3) * 0x28);
  std::string s;
  for (int col = 0; col < 80; ++col)
    s += static_cast<char>(a.m->ram[col % 2 == 0 ? 1 : 0][base + col / 2] & 0x7F);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(Firmware, EightyColumnsThroughC300) {
  const auto rom = firmwareImage();
  EXPECT_EQ(rom[0xC305 - 0xC000], 0x38);
  EXPECT_EQ(rom[0xC307 - 0xC000], 0x18);
  EXPECT_EQ(rom[0xC30B - 0xC000], 0x01);
  EXPECT_EQ(rom[0xC30C - 0xC000], 0x88);

  Apple a;
  for (uint16_t p = 0x400; p < 0x800; ++p) a.m->ram[1][p] = 0x00;  // aux text page: not blank
  std::vector<uint8_t> code;
  jsr(code, 0xC300);
  std::string longLine;
  for (int i = 0; i < 83; ++i) longLine += static_cast<char>('A' + i % 26);
  print(code, longLine);
  a.runToEnd(code);
  EXPECT_TRUE(a.m->display.col80);
  EXPECT_TRUE(a.m->display.store80);
  EXPECT_FALSE(a.m->display.page2);
  EXPECT_EQ(a.zp(0x21), 80);
  EXPECT_EQ(a.zp(0x36) | a.zp(0x37) << 8, 0xC307);
  EXPECT_EQ(line80(a, 0), longLine.substr(0, 80));
  EXPECT_EQ(line80(a, 1), longLine.substr(80));
  EXPECT_EQ(line80(a, 2), "");  // HOME cleared the aux half too
  EXPECT_EQ(a.zp(0x24), 3);

  // Scrolling moves both halves; a key read shows its cursor in the right column.
  std::vector<uint8_t> more;
  for (int i = 0; i < 25; ++i) print(more, "LINE" + std::to_string(i) + "\r");
  a.runToEnd(more);
  EXPECT_EQ(line80(a, 0), "LINE2");
  EXPECT_EQ(line80(a, 22), "LINE24");
  EXPECT_EQ(line80(a, 23), "");
  queueKeys(*a.m, "Y\r");
  std::vector<uint8_t> ask = {0xA9, 0xBF, 0x85, 0x33};  // prompt '?'
  jsr(ask, entry::GETLN);
  a.runToEnd(ask);
  EXPECT_EQ(line80(a, 22), "?Y");
  EXPECT_EQ(a.m->ram[0][0x200], 0xD9);
}

}  // namespace
