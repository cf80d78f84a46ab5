#include "sniprast/sniprast.h"

#include <cctype>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cga/cga.h"
#include "cga/getarray.h"
#include "fragments/put.h"
#include "fragments/raster.h"
#include "fragments/rasterfiles.h"
#include "platform/cli.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace sniprast {

const char* const SNIPRAST_USAGE =
    "Usage is \"SNIPRAST MY.PUT\"\n"
    "Option   \"SNIPRAST MY.PUT G\" - Violet Green Palette\n"
    "Option   \"SNIPRAST MY.PUT O\" - Blue Orange Palette (default)\n"
    "Option   \"SNIPRAST MY.PUT F\" - Flip Blue to Orange, Orange to Blue\n"
    "Option   \"SNIPRAST MY.PUT B\" - Batch Mode (do not pause for keypress)\n"
    "Option   \"SNIPRAST MY.PUT R\" - Reverse Image\n"
    "Option   \"SNIPRAST MY.PUT OFBR\" - Options can be combined.\n"
    "Outputs  \"MY.RAG MY.RAX MY.RAT\" Raw, Encoded and Embedded Apple II Graphic\n"
    "Read the source code for additional options (mapping file etc.).\n";

namespace {

struct Options {
  fragments::RasterColours colours;
  bool reverse = false, fill = false, batch = false;
};

// Letters one by one, either case; later ones win, unknown ones are ignored.
Options readOptions(const char* letters) {
  Options o;
  for (const char* p = letters; p && *p; ++p) {
    switch (std::toupper(static_cast<unsigned char>(*p))) {
      case 'G': o.colours.paletteBit = 0; break;
      case 'O': o.colours.paletteBit = 0x80; break;
      case 'F':
        o.colours.even = 2;
        o.colours.odd = 1;
        break;
      case 'R': o.reverse = true; break;
      case 'B': o.batch = true; break;
      case 'C': o.fill = true; break;
      default: break;
    }
  }
  return o;
}

void fail(const std::string& message) { std::fprintf(stderr, "sniprast: %s\n", message.c_str()); }

// Esc abandons (false); R inverts the screen again and waits on; any other key goes on, an
// extended key with its second byte dropped.
bool waitForKeys() {
  for (;;) {
    int key = platform::readKey();
    if (key == platform::KEY_ESCAPE) return false;
    if (key == 0) {
      platform::readKey();
      return true;
    }
    if (std::toupper(key) != 'R') return true;
    cga::cgaInvertScreen();
  }
}

// Why a fragment cannot be converted, "" when it can.
std::string loadFault(fragments::PutResult result, const std::string& name,
                      const fragments::PutFragment& fragment) {
  using fragments::PutResult;
  switch (result) {
    case PutResult::Ok: break;
    case PutResult::CannotOpen: return "cannot read " + name;
    case PutResult::NotFragment: return name + " is not a fragment file (no BSAVE marker 0xFD)";
    case PutResult::Short: return name + " is shorter than the rows its header names";
    case PutResult::TooLarge: return name + " is larger than the screen";
  }
  if (fragment.width > fragments::RASTER_MAX_WIDTH ||
      fragment.height > fragments::RASTER_MAX_ROWS) {
    return name + " is " + std::to_string(fragment.width) + " x " +
           std::to_string(fragment.height) + " pixels; a hi-res raster holds at most 280 x 192";
  }
  if (fragment.width == 0 || fragment.height == 0) return name + " holds no pixels";
  return "";
}

// The raster read back from the screen, row by row, each row with its palette bit.
std::vector<uint8_t> readRaster(int W, int rows, const fragments::RasterColours& colours,
                                std::span<const uint8_t, fragments::RASTER_MAX_ROWS> rowPalette) {
  const size_t rowBytes = static_cast<size_t>(W / 7);
  std::vector<uint8_t> raster(rowBytes * rows);
  std::vector<uint8_t> pixels(W);
  for (int j = 0; j < rows; ++j) {
    for (int k = 0; k < W; ++k) pixels[k] = static_cast<uint8_t>(cga::cgaPixel(k, j));
    fragments::buildRasterRow(pixels, colours, rowPalette[j],
                              std::span(raster).subspan(j * rowBytes, rowBytes));
  }
  return raster;
}

// Writes the three outputs. .RAG and .RAX are one set: both are complete or neither is
// replaced. A .RAT that cannot be written leaves them as they are. 0 or 1.
int writeOutputs(const std::string& base, int W, int rows, const std::vector<uint8_t>& raster) {
  const std::string rag = base + ".RAG", rax = base + ".RAX", rat = base + ".RAT";
  // Every input read (the fragment, its .MAP) is checked, through any symbolic link.
  for (const std::string& out : {rag, rax, rat})
    if (platform::refuseOutputOverInput(stderr, out)) return 1;
  std::vector<uint8_t> ragData = fragments::ragBytes(W / 7, rows, raster);
  std::vector<uint8_t> raxData = fragments::raxBytes(W / 7, rows, raster);
  FILE* ragFile = platform::createFile(rag);
  if (!ragFile) {
    fail("cannot create " + rag);
    return 1;
  }
  FILE* raxFile = platform::createFile(rax);
  if (!raxFile) {
    platform::discardFile(ragFile);
    fail("cannot create " + rax);
    return 1;
  }
  bool ragOk = std::fwrite(ragData.data(), 1, ragData.size(), ragFile) == ragData.size();
  bool raxOk = std::fwrite(raxData.data(), 1, raxData.size(), raxFile) == raxData.size();
  ragOk = platform::closeHeld(ragFile, ragOk) == 0;
  raxOk = platform::closeHeld(raxFile, raxOk) == 0;
  if (!ragOk || !raxOk) {
    platform::discardHeld();
    fail("cannot write " + (ragOk ? rax : rag));
    return 1;
  }
  if (platform::commitHeld() != 0) {
    fail("cannot write " + rag + " and " + rax);
    return 1;
  }
  // The C arrays are named after the picture, without a directory in front.
  std::string name = base.substr(base.find_last_of("/\\") + 1);
  if (fragments::writeDosText(rat, fragments::ratText(name, ragData, raxData)) != 0) {
    fail("cannot write " + rat);
    return 1;
  }
  return 0;
}

}  // namespace

int runSniprast(int argc, char** argv) {
  if (argc < 2) {
    std::printf("SNIPRAST (sixkit) %s\nCGA picture fragments to Apple II hi-res rasters\n%s",
                platform::sixkitVersion(), SNIPRAST_USAGE);
    return 0;
  }
  const std::string input = argv[1];
  Options options = readOptions(argc > 2 ? argv[2] : nullptr);
  if (!cga::setCgaMode()) {
    fail("cannot set the four-colour graphics mode");
    return 1;
  }
  fragments::PutFragment fragment;
  std::string fault = loadFault(fragments::readPutFragment(input, fragment), input, fragment);
  if (!fault.empty()) {
    cga::setTextMode();
    fail(fault);
    return 1;
  }
  if (options.fill)
    cga::cgaFillMemory(fragment.array.size() > cga::GET_HEADER_SIZE ? fragment.array[4] : 0);
  // The reader took only fragments that fit on the screen.
  (void)cga::cgaPut(fragment.array, 0, 0);
  if (options.reverse) cga::cgaInvertScreen();
  if (!options.batch && !waitForKeys()) {
    cga::setTextMode();
    return 0;
  }
  int W = fragments::rasterWidth(fragment.width);
  uint8_t rowPalette[fragments::RASTER_MAX_ROWS];
  for (uint8_t& bit : rowPalette) bit = options.colours.paletteBit;
  // Read from the standard input or a pipe, the outputs are named after the program.
  const std::string base =
      platform::namesDescriptor(input) ? "sniprast" : platform::cutBaseName(input);
  fragments::readRowPaletteMap(base + ".MAP", rowPalette, options.colours.paletteBit);
  std::vector<uint8_t> raster = readRaster(W, fragment.height, options.colours, rowPalette);
  cga::setTextMode();
  return writeOutputs(base, W, fragment.height, raster);
}

}  // namespace sniprast
