// Our own firmware for the IIe machine, written for this toolkit from the published
// descriptions of the monitor's entry points (what each takes, returns and does), not from any
// ROM: the entry points sit at their documented addresses, the rest of the code is ours and
// lives at $C800-$CFFF. $D000-$F7FF, where the BASIC interpreter would be, holds zeros (BRK).
// 80 columns: JSR $C300 (or PR#3) turns them on, with the identifying bytes at $C305, $C307,
// $C30B and $C30C; the screen routines then put even columns in auxiliary memory (the window's
// left edge must then be even).
//
// Zero page as programs expect it: the text window WNDLFT $20, WNDWDTH $21, WNDTOP $22,
// WNDBTM $23; the cursor CH $24, CV $25; GBASL/GBASH $26/$27; BASL/BASH $28/$29; BAS2L/BAS2H
// $2A/$2B (scrolling); H2 $2C, V2 $2D, MASK $2E, COLOR $30 (lo-res); INVFLG $32; PROMPT $33; the
// output and input hooks CSW $36/$37 and KSW $38/$39; the registers a BRK saves in PCL/PCH
// $3A/$3B and $45-$49; RNDL/RNDH $4E/$4F counted up while a key is awaited. GETLN reads into
// $0200. Page 3: BRKV $03F0, SOFTEV $03F2, PWREDUP $03F4, the NMI jump at $03FB, IRQLOC $03FE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace machine {

constexpr size_t FIRMWARE_SIZE = 0x4000;

// The firmware for $C000-$FFFF (16 KB; $C000-$C0FF is the I/O page and stays zero). Built once,
// by the first call, and read-only from then on: a ROM.
std::span<const uint8_t, FIRMWARE_SIZE> firmwareImage();

// Empty when the firmware's source assembled; else what went wrong (a fault of ours, which the
// tests catch).
const std::string& firmwareProblem();

namespace entry {
// Lo-res graphics.
constexpr uint16_t PLOT = 0xF800, HLINE = 0xF819, VLINE = 0xF828, CLRSCR = 0xF832, CLRTOP = 0xF836,
                   GBASCALC = 0xF847, NXTCOL = 0xF85F, SETCOL = 0xF864, SCRN = 0xF871;
// Text.
constexpr uint16_t PRNTAX = 0xF941, INIT = 0xFB2F, SETTXT = 0xFB39, SETGR = 0xFB40, SETWND = 0xFB4B,
                   TABV = 0xFB5B, BASCALC = 0xFBC1, BELL1 = 0xFBDD, BS = 0xFC10, UP = 0xFC1A,
                   VTAB = 0xFC22, VTABZ = 0xFC24, CLREOP = 0xFC42, HOME = 0xFC58, CR = 0xFC62,
                   LF = 0xFC66, SCROLL = 0xFC70, CLREOL = 0xFC9C, CLEOLZ = 0xFC9E, WAIT = 0xFCA8,
                   RDKEY = 0xFD0C, KEYIN = 0xFD1B, RDCHAR = 0xFD35, GETLNZ = 0xFD67, GETLN = 0xFD6A,
                   GETLN1 = 0xFD6F, CROUT1 = 0xFD8B, CROUT = 0xFD8E, PRBYTE = 0xFDDA,
                   PRHEX = 0xFDE3, COUT = 0xFDED, COUT1 = 0xFDF0, IDROUTINE = 0xFE1F,
                   SETINV = 0xFE80, SETNORM = 0xFE84, SETKBD = 0xFE89, SETVID = 0xFE93,
                   BELL = 0xFF3A, MON = 0xFF65, MONZ = 0xFF69;
// The 80-column firmware: initialise, input, output.
constexpr uint16_t C3INIT = 0xC300, C3IN = 0xC305, C3OUT = 0xC307;
// The reset code ends by entering the monitor at MONZ; the runner starts programs from there.
}  // namespace entry

// The identification bytes of an enhanced IIe.
constexpr uint16_t ID_MACHINE = 0xFBB3;  // $06: a IIe (or later)
constexpr uint16_t ID_VERSION = 0xFBC0;  // $E0: the enhanced IIe
constexpr uint16_t ID_SUBVERSION = 0xFBBF;

}  // namespace machine
