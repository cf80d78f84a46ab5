/*
 * Models the machine around the CPU: memory banking, soft switches, the scripted keyboard and the
 * start-up sequence. Ordinary accesses go straight through two tables of 256 page pointers, and a
 * null entry for $C0 sends the access to io. Switches that affect banking change a flag and then
 * call remap, which rebuilds both tables from the flags. powerOn has to come before boot, because
 * it installs the firmware that boot runs.
 */
#include "machine/iie.h"

#include <cstring>

#include "machine/firmware.h"

namespace machine {

// Must run after a change to any flag it reads, since read and write look only at the tables. A
// null write entry outside page $C0 makes a store vanish, which is how the firmware stays
// read-only.
void Iie::remap() {
  uint8_t* const mainRam = ram[0];
  uint8_t* const auxRam = ram[1];
  uint8_t* const zpBank = altZp ? auxRam : mainRam;
  for (int page = 0x00; page < 0x02; ++page) {
    readPage[page] = zpBank + page * 0x100;
    writePage[page] = zpBank + page * 0x100;
  }
  for (int page = 0x02; page < 0xC0; ++page) {
    uint8_t* r = ramRead ? auxRam : mainRam;
    uint8_t* w = ramWrite ? auxRam : mainRam;
    bool textPage = page >= 0x04 && page < 0x08;
    bool hiresPage = page >= 0x20 && page < 0x40;
    // 80STORE overrides RAMRD and RAMWRT for these pages, so PAGE2 moves reads and writes
    // together.
    if (display.store80 && (textPage || (hiresPage && display.hires)))
      r = w = display.page2 ? auxRam : mainRam;
    readPage[page] = r + page * 0x100;
    writePage[page] = w + page * 0x100;
  }
  readPage[0xC0] = nullptr;
  writePage[0xC0] = nullptr;
  for (int page = 0xC1; page < 0xD0; ++page) {
    readPage[page] = rom + (page - 0xC0) * 0x100;
    writePage[page] = nullptr;
  }
  // Page $D3 gives offset $C300 with bank 1 and $D300 with bank 2; from $E0 up the bank does not
  // matter. Reads and writes are chosen separately, so a program can copy the firmware into the
  // RAM at the same addresses.
  for (int page = 0xD0; page < 0x100; ++page) {
    // Bank 1 of $D000 lives at offset $C000 of the RAM.
    int offset = page < 0xE0 && !lcBank2 ? (page - 0x10) * 0x100 : page * 0x100;
    uint8_t* cardRam = zpBank + offset;
    readPage[page] = lcReadRam ? cardRam : rom + (page - 0xC0) * 0x100;
    writePage[page] = lcWrite ? cardRam : nullptr;
  }
}

namespace {

uint8_t status(bool on, uint8_t latch) {
  return static_cast<uint8_t>((on ? 0x80 : 0) | (latch & 0x7F));
}

uint8_t keyboard(Iie& m) {
  // A new key waits until the strobe is cleared, so KEYIN can poll with BIT, load the same key
  // again and only then clear the strobe through $C010.
  if (!m.keyStrobe && m.nextKey < m.keys.size()) {
    m.keyLatch = static_cast<uint8_t>(m.keys[m.nextKey++] & 0x7F);
    m.keyStrobe = true;
  }
  if (m.keyStrobe) {
    m.emptyPolls = 0;
  } else if (m.nextKey >= m.keys.size()) {
    ++m.emptyPolls;
    if (m.emptyPollLimit && m.emptyPolls >= m.emptyPollLimit) {
      m.waitingForKey = true;
      m.stop = true;
    }
  }
  return static_cast<uint8_t>(m.keyLatch | (m.keyStrobe ? 0x80 : 0));
}

// $C000-$C00F written: the IIe's memory and video switches, off at the even address, on at the
// odd one.
void memorySwitch(Iie& m, unsigned which) {
  bool on = which & 1;
  switch (which >> 1) {
    case 0: m.display.store80 = on; break;
    case 1: m.ramRead = on; break;
    case 2: m.ramWrite = on; break;
    case 3: m.intCxRom = on; break;
    case 4: m.altZp = on; break;
    case 5: m.slotC3Rom = on; break;
    case 6: m.display.col80 = on; break;
    case 7: m.display.altCharset = on; break;
  }
  m.remap();
}

// $C080-$C08F: bit 3 picks the $D000 bank (clear: bank 2); bits 0-1: 0 read RAM, 1 read the
// firmware and write RAM, 2 read the firmware, 3 read and write RAM. Writing is enabled by two
// reads in a row of an odd address; an even address disables it.
void languageCard(Iie& m, unsigned which, bool isWrite) {
  m.lcBank2 = !(which & 0x08);
  // True when bits 0 and 1 are equal: 0 and 3 read RAM, 1 and 2 read the firmware.
  m.lcReadRam = ((which & 1) != 0) == ((which & 2) != 0);
  if (which & 1) {
    if (!isWrite) {
      // The flag is tested before it is set, so the first odd read only arms and the second
      // enables writing. An odd write disarms but leaves writing as it was.
      if (m.lcPrewrite) m.lcWrite = true;
      m.lcPrewrite = true;
    } else {
      m.lcPrewrite = false;
    }
  } else {
    m.lcWrite = false;
    m.lcPrewrite = false;
  }
  m.remap();
}

}  // namespace

uint8_t Iie::io(uint16_t address, uint8_t value, bool isWrite) {
  (void)value;
  unsigned low = address & 0xFF;
  switch (low >> 4) {
    case 0x0:
      if (isWrite) {
        memorySwitch(*this, low);
        return 0;
      }
      return keyboard(*this);
    case 0x1:
      if (isWrite || low == 0x10) {
        keyStrobe = false;
        return keyLatch;  // bit 7 would say a key is held down: scripted keys never are
      }
      switch (low) {
        case 0x11: return status(lcBank2, keyLatch);
        case 0x12: return status(lcReadRam, keyLatch);
        case 0x13: return status(ramRead, keyLatch);
        case 0x14: return status(ramWrite, keyLatch);
        case 0x15: return status(intCxRom, keyLatch);
        case 0x16: return status(altZp, keyLatch);
        case 0x17: return status(slotC3Rom, keyLatch);
        case 0x18: return status(display.store80, keyLatch);
        case 0x19: {
          // Vertical blanking: the last 70 of the 262 lines of 65 cycles in each frame; the
          // bit reads low during it.
          uint64_t inFrame = clock % 17030;
          // 192 * 65 is 12480: cycle 12479 of a frame still reads high, 12480 reads low.
          return status(inFrame < 192 * 65, keyLatch);
        }
        case 0x1A: return status(display.text, keyLatch);
        case 0x1B: return status(display.mixed, keyLatch);
        case 0x1C: return status(display.page2, keyLatch);
        case 0x1D: return status(display.hires, keyLatch);
        case 0x1E: return status(display.altCharset, keyLatch);
        case 0x1F: return status(display.col80, keyLatch);
      }
      return 0;
    case 0x3:
      if (recordClicks) clicks.push_back(clock);
      return 0;
    case 0x5: {
      bool on = low & 1;
      switch (low & 0x0F) {
        case 0x0:
        case 0x1: display.text = on; break;
        case 0x2:
        case 0x3: display.mixed = on; break;
        case 0x4:
        case 0x5:
          display.page2 = on;
          // Without 80STORE this switch changes only what is displayed, so the tables can stay.
          if (display.store80) remap();
          break;
        case 0x6:
        case 0x7:
          display.hires = on;
          if (display.store80) remap();
          break;
        case 0xE: display.dhgr = true; break;
        case 0xF: display.dhgr = false; break;
        default: break;  // annunciators 0-2: nothing is connected
      }
      return 0;
    }
    case 0x6:
      if (low >= 0x61 && low <= 0x63) return buttons[low - 0x61] ? 0x80 : 0;
      return 0;  // cassette input, paddles (they read as timed out at 0)
    case 0x8: languageCard(*this, low & 0x0F, isWrite); return 0;
    default: return 0;
  }
}

// Leaves emptyPollLimit and recordClicks as the runner set them. remap comes last because it reads
// the switches set above.
void powerOn(Iie& m) {
  std::memset(m.ram, 0, sizeof m.ram);
  static_assert(sizeof m.rom == FIRMWARE_SIZE);
  std::memcpy(m.rom, firmwareImage().data(), sizeof m.rom);
  m.display = DisplayState{};
  m.ramRead = m.ramWrite = m.altZp = m.intCxRom = m.slotC3Rom = false;
  m.lcReadRam = false;
  m.lcWrite = true;
  m.lcBank2 = true;
  m.lcPrewrite = false;
  m.keyLatch = 0;
  m.keyStrobe = false;
  m.keys.clear();
  m.nextKey = 0;
  m.emptyPolls = 0;
  m.waitingForKey = false;
  m.buttons[0] = m.buttons[1] = m.buttons[2] = false;
  m.clicks.clear();
  m.clock = 0;
  m.stop = false;
  m.remap();
}

void queueKeys(Iie& m, std::string_view keys) {
  // Keys already taken stay in the string, so nextKey remains valid. stop is not cleared here; the
  // runner must do that before going on.
  m.keys.append(keys);
  m.waitingForKey = false;
  m.emptyPolls = 0;
}

size_t keysLeft(const Iie& m) { return m.keys.size() - m.nextKey; }

uint8_t peek(const Iie& m, uint16_t address) {
  const uint8_t* page = m.readPage[address >> 8];
  return page ? page[address & 0xFF] : 0;
}

bool boot(Cpu& cpu, Iie& m) {
  // This table is on the stack, so the caller's pointer must be put back before returning.
  uint8_t watch[256] = {};
  watch[entry::MONZ >> 8] = 1;
  const uint8_t* const kept = cpu.watchPages;
  cpu.watchPages = watch;
  reset(cpu, m);
  bool entered = false;
  const uint64_t limit = cpu.cycles + 1'000'000;
  while (cpu.cycles < limit) {
    StepResult r = run(cpu, m, limit);
    // A watch covers a whole page, so the address is compared too; a stop elsewhere in page $FF
    // just continues the loop.
    if (r == StepResult::Watch && cpu.r.pc == entry::MONZ) {
      entered = true;
      break;
    }
    if (r != StepResult::Watch) break;
  }
  cpu.watchPages = kept;
  return entered;
}

}  // namespace machine
