// An enhanced Apple IIe: 64 KB of main and 64 KB of auxiliary memory, the language card, the
// soft switches at $C000-$C0FF and our own firmware at $C100-$FFFF (machine/firmware.h).
//
// The struct is large (about 150 KB): make it with std::make_unique. It is a memory type for the
// CPU cores of machine/cpu.h: run(cpu, iie, limit). After every instruction the core asks
// stopRequested(); the machine asks to stop when the program waits for a key that the script
// does not have (see emptyPollLimit).
//
// How a runner uses it: powerOn, boot (the firmware's reset), load the program into ram[0],
// set cpu.r.pc, and call run() with cpu.watchPages marking the pages whose entry it must see:
// $FD for COUT ($FDED: the character is in A), $03 for $3D0, $FF for the monitor at $FF69,
// $D0-$F7 for calls into the BASIC area (which holds BRKs here, unless lcReadRam shows the
// language card's RAM there). Every character the firmware prints enters COUT by a jump, call
// or branch, so watching page $FD sees each one. Set emptyPollLimit to stop when the program
// waits for a key and none are left.
//
// Memory map:
//   $0000-$01FF  main, or aux with ALTZP
//   $0200-$BFFF  main, or aux with RAMRD (reads) / RAMWRT (writes); with 80STORE, PAGE2 picks
//                the bank of $0400-$07FF, and of $2000-$3FFF too when HIRES is on
//   $C000-$C0FF  soft switches
//   $C100-$CFFF  firmware (the internal ROM; there are no slots)
//   $D000-$FFFF  firmware, or the language card's RAM (of the bank ALTZP selects): two banks of
//                4 KB at $D000, 8 KB at $E000
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/cpu.h"

namespace machine {

// What the video circuits show, from the display switches.
struct DisplayState {
  bool text = true;         // $C050 off, $C051 on
  bool mixed = false;       // $C052/$C053: four lines of text under graphics
  bool page2 = false;       // $C054/$C055 (with 80STORE it banks memory instead)
  bool hires = false;       // $C056/$C057
  bool col80 = false;       // $C00C/$C00D
  bool dhgr = false;        // annunciator 3 low: $C05E sets it, $C05F clears it
  bool altCharset = false;  // $C00E/$C00F: the alternate character set (MouseText)
  bool store80 = false;     // $C000/$C001
};

struct Iie {
  Iie() = default;
  // The page tables point into the struct itself: a copy would read and write the original.
  Iie(const Iie&) = delete;
  Iie& operator=(const Iie&) = delete;

  // Main (0) and auxiliary (1) RAM. Offsets $C000-$CFFF hold the language card's first $D000
  // bank, $D000-$DFFF its second; $0000-$BFFF and $E000-$FFFF are at their own addresses.
  uint8_t ram[2][0x10000];
  uint8_t rom[0x4000];  // $C000-$FFFF ($C000-$C0FF unused)

  // The soft switches.
  DisplayState display;
  bool ramRead = false, ramWrite = false, altZp = false, intCxRom = false, slotC3Rom = false;
  // Language card: reading RAM or the firmware, writing enabled, the $D000 bank (true: bank 2),
  // and whether the last access was a read of an odd address (two make writing possible).
  bool lcReadRam = false, lcWrite = true, lcBank2 = true, lcPrewrite = false;

  // Keyboard: the latch, its strobe (bit 7 of $C000) and the keys still to come. A key is
  // taken from `keys` when the program reads $C000 with the strobe clear.
  uint8_t keyLatch = 0;
  bool keyStrobe = false;
  std::string keys;
  size_t nextKey = 0;
  // Reads of $C000 in a row that found no key with none left; with a limit other than 0,
  // reaching it sets waitingForKey and asks the core to stop.
  uint32_t emptyPolls = 0;
  uint32_t emptyPollLimit = 0;
  bool waitingForKey = false;

  bool buttons[3] = {false, false, false};  // $C061-$C063 (open apple, solid apple, button 2)

  // The speaker: the cycle of every access to $C030, when recordClicks is set.
  bool recordClicks = false;
  std::vector<uint64_t> clicks;

  uint64_t clock = 0;  // kept by the CPU core: the cycle at which the current instruction began
  bool stop = false;   // asks the core to stop after the instruction; the runner clears it

  // Set by powerOn and remap; until then every address reads as the I/O page does.
  const uint8_t* readPage[256] = {};
  uint8_t* writePage[256] = {};

  uint8_t read(uint16_t address) {
    const uint8_t* page = readPage[address >> 8];
    return page ? page[address & 0xFF] : io(address, 0, false);
  }
  void write(uint16_t address, uint8_t value) {
    uint8_t* page = writePage[address >> 8];
    if (page)
      page[address & 0xFF] = value;
    else if ((address >> 8) == 0xC0)
      io(address, value, true);
  }
  bool stopRequested() const { return stop; }

  uint8_t io(uint16_t address, uint8_t value, bool isWrite);
  void remap();  // recomputes the page tables from the switches
};

// Puts the machine in its power-on state: RAM cleared, our firmware in place, switches as after
// a reset (text page 1, 40 columns, the language card reading the firmware), no keys.
void powerOn(Iie& machine);

// Appends keys for the program (each byte one key press; the high bit is set when read).
void queueKeys(Iie& machine, std::string_view keys);

// Keys not yet taken by the program.
size_t keysLeft(const Iie& machine);

// What the program would read at an address now, without touching a soft switch ($C000-$C0FF
// reads as 0). For the screen, read ram[0] and ram[1] directly: the text, lo-res and hi-res
// pages ($0400-$0BFF, $2000-$5FFF) are at their own offsets in both.
uint8_t peek(const Iie& machine, uint16_t address);

// Resets the CPU (of the kind it is set to) and runs the firmware's reset code until it enters
// the monitor at $FF69: the text screen is then cleared, the window full, the hooks CSW and
// KSW set to COUT1 and KEYIN, the page 3 vectors in place. Keeps cpu.watchPages. False if the
// firmware did not get there (a fault of ours).
[[nodiscard]] bool boot(Cpu& cpu, Iie& machine);

}  // namespace machine
