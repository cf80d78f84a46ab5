// The IIe's soft switches through its memory interface: banking of main and auxiliary memory,
// the language card, status reads, the display switches, the keyboard and the buttons.
#include <gtest/gtest.h>

#include <memory>

#include "machine/iie.h"

namespace {

using namespace machine;

std::unique_ptr<Iie> fresh() {
  auto m = std::make_unique<Iie>();
  powerOn(*m);
  return m;
}

TEST(IieMemory, RamReadWriteAltZpAndStore80PickTheBank) {
  auto m = fresh();
  m->write(0x2000, 0x11);            // main
  m->write(0xC005, 0);               // RAMWRT on
  m->write(0x2000, 0x22);            // aux
  EXPECT_EQ(m->read(0x2000), 0x11);  // still reading main
  m->write(0xC003, 0);               // RAMRD on
  EXPECT_EQ(m->read(0x2000), 0x22);
  EXPECT_EQ(m->read(0xC013) & 0x80, 0x80);
  EXPECT_EQ(m->read(0xC014) & 0x80, 0x80);
  m->write(0xC002, 0);
  m->write(0xC004, 0);
  EXPECT_EQ(m->read(0x2000), 0x11);
  EXPECT_EQ(m->ram[1][0x2000], 0x22);
  EXPECT_EQ(m->read(0xC013) & 0x80, 0);

  // Zero page and stack follow ALTZP, not RAMRD/RAMWRT.
  m->write(0xC005, 0);
  m->write(0x0080, 0x33);
  m->write(0x0180, 0x34);
  EXPECT_EQ(m->ram[0][0x80], 0x33);
  m->write(0xC009, 0);  // ALTZP on
  m->write(0x0080, 0x44);
  EXPECT_EQ(m->ram[1][0x80], 0x44);
  EXPECT_EQ(m->read(0xC016) & 0x80, 0x80);
  m->write(0xC008, 0);
  m->write(0xC004, 0);

  // 80STORE: PAGE2 banks the text page (and the hi-res page with HIRES), whatever RAMWRT says.
  m->write(0xC001, 0);
  m->read(0xC055);  // PAGE2
  m->write(0x0400, 0x55);
  m->write(0x2000, 0x66);  // HIRES off: main
  m->read(0xC057);         // HIRES
  m->write(0x2001, 0x77);
  EXPECT_EQ(m->ram[1][0x400], 0x55);
  EXPECT_EQ(m->ram[0][0x2000], 0x66);
  EXPECT_EQ(m->ram[1][0x2001], 0x77);
  EXPECT_EQ(m->read(0xC018) & 0x80, 0x80);
  m->read(0xC054);
  EXPECT_EQ(m->read(0x0400), 0x00);  // main's text page, as power on left it
  EXPECT_FALSE(m->display.page2);
}

TEST(IieMemory, LanguageCardBanksAndWriteEnable) {
  auto m = fresh();
  const uint8_t firmwareByte = m->rom[0xFDED - 0xC000];
  EXPECT_EQ(m->read(0xFDED), firmwareByte);
  // Two reads of $C083: read and write RAM, bank 2.
  m->read(0xC083);
  m->read(0xC083);
  m->write(0xD000, 0xB2);
  m->write(0xE000, 0xE2);
  EXPECT_EQ(m->read(0xD000), 0xB2);
  EXPECT_EQ(m->read(0xC011) & 0x80, 0x80);  // bank 2
  EXPECT_EQ(m->read(0xC012) & 0x80, 0x80);  // reading RAM
  // Bank 1 ($C08B twice): its own $D000, the same $E000.
  m->read(0xC08B);
  m->read(0xC08B);
  EXPECT_EQ(m->read(0xC011) & 0x80, 0);
  m->write(0xD000, 0xB1);
  EXPECT_EQ(m->read(0xD000), 0xB1);
  EXPECT_EQ(m->read(0xE000), 0xE2);
  // $C080: read RAM, writes refused; $C082: the firmware again.
  m->read(0xC080);
  m->write(0xD000, 0x99);
  EXPECT_EQ(m->read(0xD000), 0xB2);
  m->read(0xC082);
  EXPECT_EQ(m->read(0xFDED), firmwareByte);
  m->write(0xFDED, 0x00);
  EXPECT_EQ(m->read(0xFDED), firmwareByte);
  // One read of $C081 does not enable writing; a write between two reads breaks the pair.
  m->read(0xC081);
  m->write(0xE000, 0x01);
  m->read(0xC083);
  EXPECT_EQ(m->read(0xE000), 0xE2);
  m->read(0xC080);
  m->read(0xC081);
  m->write(0xC081, 0);
  m->read(0xC081);
  m->write(0xE000, 0x02);
  m->read(0xC080);
  EXPECT_EQ(m->read(0xE000), 0xE2);
  // The firmware is never written, whatever the card does.
  EXPECT_EQ(m->rom[0xFDED - 0xC000], firmwareByte);
}

TEST(IieSwitches, DisplaySwitchesAndTheirStatus) {
  struct Case {
    uint16_t address;
    bool DisplayState::*field;
    bool value;
    uint16_t status;  // 0: none
  };
  // clang-format off
  const Case cases[] = {
      {0xC050, &DisplayState::text, false, 0xC01A}, {0xC051, &DisplayState::text, true, 0xC01A},
      {0xC053, &DisplayState::mixed, true, 0xC01B}, {0xC052, &DisplayState::mixed, false, 0xC01B},
      {0xC055, &DisplayState::page2, true, 0xC01C}, {0xC054, &DisplayState::page2, false, 0xC01C},
      {0xC057, &DisplayState::hires, true, 0xC01D}, {0xC056, &DisplayState::hires, false, 0xC01D},
      {0xC00D, &DisplayState::col80, true, 0xC01F}, {0xC00C, &DisplayState::col80, false, 0xC01F},
      {0xC00F, &DisplayState::altCharset, true, 0xC01E},
      {0xC00E, &DisplayState::altCharset, false, 0xC01E},
      {0xC05E, &DisplayState::dhgr, true, 0}, {0xC05F, &DisplayState::dhgr, false, 0},
  };
  // clang-format on
  for (bool byWrite : {false, true}) {
    auto m = fresh();
    for (const Case& c : cases) {
      // The IIe switches at $C00x act on writes only; the others on reads and writes.
      if (c.address < 0xC010 || byWrite)
        m->write(c.address, 0);
      else
        m->read(c.address);
      EXPECT_EQ(m->display.*c.field, c.value) << std::hex << c.address;
      if (c.status) {
        EXPECT_EQ((m->read(c.status) & 0x80) != 0, c.value) << std::hex << c.status;
      }
    }
  }
  // Reading $C00D does not set 80COL: it is the keyboard.
  auto m = fresh();
  m->read(0xC00D);
  EXPECT_FALSE(m->display.col80);
}

TEST(IieSwitches, KeysAreOfferedOneAtATimeAsTheStrobeIsCleared) {
  auto m = fresh();
  EXPECT_EQ(m->read(0xC000), 0x00);
  queueKeys(*m, "Ab");
  EXPECT_EQ(m->read(0xC000), 0xC1);
  EXPECT_EQ(m->read(0xC000), 0xC1);  // until the strobe is cleared
  EXPECT_EQ(keysLeft(*m), 1u);
  EXPECT_EQ(m->read(0xC010) & 0x7F, 0x41);
  EXPECT_EQ(m->read(0xC000), 0xE2);
  m->write(0xC010, 0);                      // a write clears it too
  EXPECT_EQ(m->read(0xC000), 0x62);         // the last key, strobe clear
  EXPECT_EQ(m->read(0xC01A) & 0x7F, 0x62);  // status reads carry the key in their low bits
  // With a limit, reads with no key left end in a stop request.
  m->emptyPollLimit = 3;
  m->read(0xC000);
  EXPECT_FALSE(m->stop);
  m->read(0xC000);
  EXPECT_TRUE(m->stop);
  EXPECT_TRUE(m->waitingForKey);
}

TEST(IieSwitches, ButtonsSpeakerAndVerticalBlank) {
  auto m = fresh();
  m->buttons[1] = true;
  EXPECT_EQ(m->read(0xC061), 0x00);
  EXPECT_EQ(m->read(0xC062), 0x80);
  m->recordClicks = true;
  m->clock = 1234;
  m->read(0xC030);
  m->clock = 2000;
  m->write(0xC030, 0);
  ASSERT_EQ(m->clicks.size(), 2u);
  EXPECT_EQ(m->clicks[0], 1234u);
  EXPECT_EQ(m->clicks[1], 2000u);
  // $C019 reads low during the 70 blank lines at the end of each 262-line frame.
  m->clock = 17030 * 5 + 100;
  EXPECT_EQ(m->read(0xC019) & 0x80, 0x80);
  m->clock = 17030 * 5 + 192 * 65 + 10;
  EXPECT_EQ(m->read(0xC019) & 0x80, 0x00);
}

}  // namespace
