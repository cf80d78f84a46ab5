// The Apple II screens sixpic makes: the memory the files hold, the files themselves, and what
// the screen shows, rendered at 560 x 384.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "apple/dhgr.h"
#include "apple/hires.h"
#include "apple/lores.h"
#include "apple/render.h"
#include "sixpic/picture.h"

namespace sixpic {

enum class Mode { Lgr, Dlgr, Dhgr, DhgrMono, Hgr };

struct ModeInfo {
  const char* name;
  int gridWidth, gridHeight;  // the cells a picture is resampled to
};

// clang-format off
inline constexpr ModeInfo modeInfo[] = {
    {"lgr", 40, 48},     {"dlgr", 80, 48},       {"dhgr", 140, 192},
    {"dhgr-mono", 560, 192}, {"hgr", 560, 192},  // hgr: half-dots, as the palette bit moves dots
};
// clang-format on

inline const ModeInfo& infoOf(Mode mode) { return modeInfo[static_cast<int>(mode)]; }

// The mode of a name, if it is one.
std::optional<Mode> findMode(const std::string& name);

// The colours double hi-res is matched against and shown in. A user sees the screen of an
// emulator or a monitor, so by default the measured NTSC colours, the same that the lo-res modes
// use (loresPalette120: the colours of a double hi-res pixel and of the lo-res block of the same
// number are one signal); `--palette toolkit` takes the PC-like table of pc2dhgr and dhgr2pc.
enum class DhgrColours { Ntsc, Toolkit };

inline const uint8_t (*dhgrColourTable(DhgrColours colours))[3] {
  return colours == DhgrColours::Toolkit ? apple::dhgrPalette : apple::dhgrNtscPalette.rgb;
}

constexpr int PREVIEW_WIDTH = 560;
constexpr int PREVIEW_HEIGHT = 384;

// One screen in the form its files hold it. Lo-res pictures keep colour numbers per pixel
// (single lo-res in the odd columns), double hi-res both banks, hi-res page 1.
struct AppleScreen {
  Mode mode = Mode::Lgr;
  DhgrColours colours = DhgrColours::Ntsc;  // what double hi-res is shown in
  apple::LoresImage lores{};
  apple::DhgrImage dhgr{};
  uint8_t hires[apple::HIRES_PAGE_SIZE] = {};
};

// What the screen shows, 560 x 384, through the shared decoders of apple/render.h.
RgbPicture renderScreen(const AppleScreen& screen);

// The files of the screen's mode, named base + extension:
//   lgr        .SLO .SL2           dlgr  .DLO .DL1 .DL2
//   dhgr, dhgr-mono  .2FC .AUX .BIN
//   hgr        .BIN (8192 bytes, page 1 as in memory)
//              .BOT (40, 192, then the 192 rows of 40 bytes, top row first)
std::string screenFileList(Mode mode, const std::string& base);
std::string screenFileNames(Mode mode, const std::string& base, int index);  // "" past the last

// Writes them; 0, or -1 with the name that failed.
int writeScreenFiles(const AppleScreen& screen, const std::string& base, std::string& failed);

// Reads a screen back from one of its files, the mode from the name's extension: .SLO/.STO and
// .SL2 single lo-res, .DLO/.DTO and .DL1/.DL2 double lo-res, .2FC and .AUX (with .BIN) double
// hi-res, .BOT hi-res rows, .BIN double hi-res when a .AUX lies beside it, else hi-res.
// `mono` reads double hi-res as dhgr-mono. 0, or -1 with a reason.
int readScreenFile(const std::string& name, bool mono, AppleScreen& screen, std::string& reason);

}  // namespace sixpic
