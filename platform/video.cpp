#include "platform/video.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "platform/bmpheader.h"
#include "platform/files.h"
#include "platform/window.h"

namespace platform {

namespace {

enum class Backend { Unchosen, Window, Headless, None };

Backend backend = Backend::Unchosen;
int currentMode = VIDEO_MODE_TEXT;
bool windowShown = false;
uint8_t dac[DAC_REGISTERS * 3];
uint8_t memory[VGA_MEMORY_SIZE];
uint8_t cgaScreen[CGA_MEMORY_SIZE];

void hint(const std::string& text) { std::fprintf(stderr, "sixkit: %s\n", text.c_str()); }

// The hint for "none" names why there is no screen and how to get one.
void chooseBackend() {
  std::string reason;
  const char* named = std::getenv("SIXKIT_VIDEO");
  if (named && *named) {
    std::string name = named;
    if (name == "headless") {
      backend = Backend::Headless;
    } else if (name == "none") {
      backend = Backend::None;
      hint("no graphics screen (SIXKIT_VIDEO=none)");
    } else if (name == "window") {
      if (windowOpen(reason)) {
        backend = Backend::Window;
        windowShown = true;
      } else {
        backend = Backend::None;
        hint("no graphics screen: the window cannot be opened (" + reason + ")");
      }
    } else {
      backend = Backend::None;
      hint("no graphics screen: SIXKIT_VIDEO=" + name + " is not window, headless or none");
    }
    return;
  }
  if (!isatty(STDIN_FILENO)) {
    backend = Backend::Headless;
  } else if (windowOpen(reason)) {
    backend = Backend::Window;
    windowShown = true;
  } else {
    backend = Backend::None;
    hint("no graphics screen: the window cannot be opened (" + reason +
         "); SIXKIT_VIDEO=headless runs without one");
  }
}

void leaveGraphics() {
  const char* shot = std::getenv("SIXKIT_SCREENSHOT");
  // A screenshot named like an input of the run would replace that input with a BMP.
  if (shot && *shot && isRunInput(shot)) {
    hint(std::string("the screenshot ") + shot + " is not written: it is an input of this run");
  } else if (shot && *shot && writeScreenBmp(shot) != 0) {
    hint(std::string("cannot write the screenshot ") + shot);
  }
  if (windowShown) {
    windowClose();
    windowShown = false;
  }
}

// Mode 5 as the window and the screenshot take it: one colour number 0..3 a pixel, row-major,
// shown through four DAC-style triples of 6-bit components.
struct CgaShown {
  uint8_t pixels[CGA_WIDTH * CGA_HEIGHT];
  uint8_t dac[4 * 3];
};

const CgaShown& showCgaScreen() {
  static CgaShown shown;
  for (int y = 0; y < CGA_HEIGHT; ++y) {
    const uint8_t* row = cgaScreen + cgaRowOffset(y);
    for (int x = 0; x < CGA_WIDTH; ++x) {
      shown.pixels[y * CGA_WIDTH + x] = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    }
  }
  for (int c = 0; c < 4 * 3; ++c) shown.dac[c] = cgaPalette[c / 3][c % 3] >> 2;
  return shown;
}

// The screen of the current mode as pixels and the DAC they show through.
struct ShownScreen {
  std::span<const uint8_t, VGA_MEMORY_SIZE> pixels;
  std::span<const uint8_t> palette;  // a triple for every pixel value
};

ShownScreen shownScreen() {
  if (currentMode == VIDEO_MODE_CGA) {
    const CgaShown& shown = showCgaScreen();
    return {shown.pixels, shown.dac};
  }
  return {memory, dac};
}

// Setting a graphics mode clears its memory (and, for mode 13h, the DAC).
void clearModeMemory(int mode) {
  if (mode == VIDEO_MODE_CGA) {
    std::memset(cgaScreen, 0, sizeof cgaScreen);
  } else {
    std::memset(memory, 0, sizeof memory);
    std::memset(dac, 0, sizeof dac);
  }
}

// A program that ends in graphics mode still leaves its screenshot and closes its window.
void atExit() {
  if (currentMode != VIDEO_MODE_TEXT) {
    leaveGraphics();
    currentMode = VIDEO_MODE_TEXT;
  }
}

}  // namespace

void biosSetVideoMode(int mode) {
  if (mode == VIDEO_MODE_VGA || mode == VIDEO_MODE_CGA) {
    if (backend == Backend::Unchosen) {
      static bool exitHandlerSet = false;
      if (!exitHandlerSet) std::atexit(atExit);
      exitHandlerSet = true;
      chooseBackend();
    }
    if (backend == Backend::None) return;
    if (backend == Backend::Window && !windowShown) {
      std::string reason;
      if (!windowOpen(reason)) {
        hint("no graphics screen: the window cannot be opened (" + reason + ")");
        return;
      }
      windowShown = true;
    }
    clearModeMemory(mode);
    currentMode = mode;
    presentScreen();
  } else if (mode == VIDEO_MODE_TEXT) {
    if (currentMode != VIDEO_MODE_TEXT) leaveGraphics();
    currentMode = mode;
  }
  // Other modes are not shown: the current mode stays, as on a display adapter that lacks them.
}

int biosGetVideoMode() { return currentMode; }

void biosSetDacBlock(int first, int count, const uint8_t* rgb) {
  for (int i = 0; i < count; ++i) {
    int reg = first + i;
    if (reg < 0 || reg >= DAC_REGISTERS) continue;
    for (int c = 0; c < 3; ++c) dac[reg * 3 + c] = rgb[i * 3 + c] & 0x3F;
  }
  presentScreen();
}

const uint8_t* dacRegisters() { return dac; }

uint8_t* vgaMemory() { return memory; }

int biosReadPixel(int x, int y) {
  if (x < 0 || x >= VGA_WIDTH || y < 0 || y >= VGA_HEIGHT) return 0;
  if (currentMode == VIDEO_MODE_CGA) {
    return (cgaScreen[cgaRowOffset(y) + (x >> 2)] >> (6 - 2 * (x & 3))) & 3;
  }
  return memory[y * VGA_WIDTH + x];
}

uint8_t* cgaMemory() { return cgaScreen; }

const uint8_t cgaPalette[4][3] = {
    {0x00, 0x00, 0x00}, {0x55, 0xFF, 0xFF}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0xFF}};

void presentScreen() {
  if (!windowShown || currentMode == VIDEO_MODE_TEXT) return;
  const ShownScreen shown = shownScreen();
  windowPresent(shown.pixels, shown.palette);
}

const char* videoBackendName() {
  switch (backend) {
    case Backend::Window: return "window";
    case Backend::Headless: return "headless";
    case Backend::None: return "none";
    default: return "";
  }
}

bool videoWindowOpen() { return windowShown; }

void resetVideo() {
  biosSetVideoMode(VIDEO_MODE_TEXT);
  backend = Backend::Unchosen;
}

// 24-bit BMP, bottom row first, 960 bytes per row (already a multiple of 4). A 6-bit DAC
// component v shows as the 8-bit value (v << 2) | (v >> 4), so 63 is 255 and 0 is 0; the mode 5
// colours 0x55 and 0xFF pass through that widening unchanged.
int writeScreenBmp(const char* fileName) {
  constexpr uint32_t rowBytes = VGA_WIDTH * 3;
  platform::BmpFileHeader file;
  platform::BmpInfoHeader info;
  platform::makeBmpHeaders(VGA_WIDTH, VGA_HEIGHT, 24, 0, file, info);
  // 72 dots per inch, as pixels per metre.
  info.xResolution = 2835;
  info.yResolution = 2835;
  FILE* f = createFile(fileName);
  if (!f) return -1;
  const ShownScreen shown = shownScreen();
  bool ok = platform::writeBmpHeaders(f, file, info) == 0;
  uint8_t row[rowBytes];
  for (int y = VGA_HEIGHT - 1; y >= 0 && ok; --y) {
    for (int x = 0; x < VGA_WIDTH; ++x) {
      const uint8_t* rgb = &shown.palette[shown.pixels[y * VGA_WIDTH + x] * 3];
      for (int c = 0; c < 3; ++c) {
        row[x * 3 + 2 - c] = static_cast<uint8_t>((rgb[c] << 2) | (rgb[c] >> 4));
      }
    }
    ok = std::fwrite(row, 1, rowBytes, f) == rowBytes;
  }
  return closeWritten(f, ok);
}

}  // namespace platform
