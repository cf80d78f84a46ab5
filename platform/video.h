// The PC video hardware as the programs expect it of the BIOS: a mode set and read, the 256
// DAC registers and the memory of VGA mode 13h (320 x 200, one byte per pixel, a DAC register
// number, row-major from segment 0xA000), and the memory of CGA mode 5 (below).
//
// The screen is shown by one of three backends, chosen at the first mode set:
//   SIXKIT_VIDEO=window|headless|none names one; otherwise headless when standard input is not
//   a terminal; otherwise the window when one can be opened; otherwise none.
//   window    an SDL2 window showing the screen scaled up, with keyboard input (when built);
//             only where DISPLAY or WAYLAND_DISPLAY is set and SDL2 has a real video driver
//             (not offscreen or dummy) and a display; SDL2 is loaded when the window opens
//   headless  the screen lives in memory only
//   none      setting a graphics mode fails, with a one-line hint on standard error
// With SIXKIT_SCREENSHOT=FILE.BMP the screen as last shown (mode 13h through the DAC, mode 5
// through the four-colour palette) is written to that file (24-bit, 320 x 200) before the screen
// returns to text mode; a FILE that is one of the run's inputs is refused, and a failure is
// reported, both on standard error.
//
// The mode, the DAC, both screen memories and the backend are globals of this layer on purpose:
// they model the one video card of the one machine the programs run on, shared by the whole run.
#pragma once

#include <cstdint>

namespace platform {

constexpr int VIDEO_MODE_TEXT = 3;
constexpr int VIDEO_MODE_CGA = 5;  // CGA 320 x 200 four colours
constexpr int VIDEO_MODE_VGA = 0x13;
constexpr int VGA_WIDTH = 320;
constexpr int VGA_HEIGHT = 200;
constexpr int VGA_MEMORY_SIZE = VGA_WIDTH * VGA_HEIGHT;
constexpr int DAC_REGISTERS = 256;

// Interrupt 0x10, AH = 0: sets the mode. A mode the backend cannot show leaves the current one.
// Setting a mode clears its memory.
void biosSetVideoMode(int mode);

// Interrupt 0x10, AH = 0x0F: the current mode.
int biosGetVideoMode();

// Interrupt 0x10, AX = 0x1012: sets count DAC registers from first on, from count triples of
// red, green, blue (6 bits each, 0..63; higher bits are ignored).
void biosSetDacBlock(int first, int count, const uint8_t* rgb);

// The DAC register triples as they stand (768 bytes).
const uint8_t* dacRegisters();

// Mode 13h memory, 64000 bytes.
uint8_t* vgaMemory();

// Interrupt 0x10, AH = 0x0D: the pixel at (x, y) of the current graphics mode (a DAC register
// number in mode 13h, a colour 0..3 in mode 5), 0 outside the screen.
int biosReadPixel(int x, int y);

// Shows what the memory holds now (the window backend; nothing for the others).
void presentScreen();

// "window", "headless" or "none" once chosen, "" before the first mode set.
const char* videoBackendName();

// True while the preview window is open and so is the keyboard.
bool videoWindowOpen();

// Back to text mode with no backend chosen, so the next graphics mode set chooses again (for
// running several screens, with different SIXKIT_VIDEO, in one process).
void resetVideo();

// Writes the screen through the DAC as a 24-bit 320 x 200 BMP. 0, or -1 if it cannot be written.
int writeScreenBmp(const char* fileName);

// CGA mode 5 memory (segment 0xB800): 16384 bytes, 80 bytes a row, four pixels a byte with the
// leftmost in bits 7-6. The even rows 0, 2, ..., 198 come first, the odd rows from offset 8192;
// the 192 bytes after each half belong to no row.
constexpr int CGA_WIDTH = 320;
constexpr int CGA_HEIGHT = 200;
constexpr int CGA_ROW_BYTES = 80;
constexpr int CGA_ODD_ROWS = 8192;
constexpr int CGA_MEMORY_SIZE = 16384;

// Where screen row y (0..199) starts in the mode 5 memory.
constexpr int cgaRowOffset(int y) { return (y & 1) * CGA_ODD_ROWS + (y >> 1) * CGA_ROW_BYTES; }

// The mode 5 memory, 16384 bytes. Drawing into it shows at the next presentScreen.
uint8_t* cgaMemory();

// The standard four colours of mode 5 (black, cyan, magenta, white) as 8-bit red, green, blue.
extern const uint8_t cgaPalette[4][3];

}  // namespace platform
