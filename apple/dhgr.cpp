#include "apple/dhgr.h"

#include <cstring>

#include "platform/files.h"

namespace apple {

namespace {

// The pattern table must be the dot rule written out: dot n of a group is on when bit
// (n + 1) % 4 of the colour is set, dots running through the four bytes 7 to a byte.
constexpr bool patternsFollowDotRule() {
  for (int colour = 0; colour < 16; ++colour) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int n = 0; n < 28; ++n)
      if (colour & (1 << ((n + 1) % 4))) bytes[n / 7] |= static_cast<uint8_t>(1 << (n % 7));
    for (int i = 0; i < 4; ++i)
      if (bytes[i] != dhgrPattern[colour][i]) return false;
  }
  return true;
}
static_assert(patternsFollowDotRule());

// Each position's masks cover exactly its four dots 4p..4p+3.
constexpr bool masksCoverTheirDots() {
  for (int p = 0; p < 7; ++p) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int n = 4 * p; n < 4 * p + 4; ++n) bytes[n / 7] |= static_cast<uint8_t>(1 << (n % 7));
    for (int i = 0; i < 4; ++i)
      if (bytes[i] != dhgrPositionMasks[p][i]) return false;
  }
  return true;
}
static_assert(masksCoverTheirDots());

// Addresses of the four bytes of group g of row y, in pattern order.
struct GroupBytes {
  size_t index[4];
};

GroupBytes groupBytes(int g, int y) {
  size_t row = dhgrRowOffset(y);
  size_t column = static_cast<size_t>(2 * g);
  return {{row + column, DHGR_BANK_SIZE + row + column, row + column + 1,
           DHGR_BANK_SIZE + row + column + 1}};
}

bool inPicture(int x, int y) { return x >= 0 && x < DHGR_COLOUR_WIDTH && y >= 0 && y < DHGR_ROWS; }

// Reads up to `size` bytes of the file into `dest`; -1 when it cannot be opened.
int readInto(const std::string& name, uint8_t* dest, size_t size) {
  platform::InputFile f = platform::openInputFile(name);
  if (!f) return -1;
  (void)std::fread(dest, 1, size, f.get());  // a short file fills what it holds
  return 0;
}

}  // namespace

void clearDhgrImage(DhgrImage& image) { std::memset(image.bytes, 0, sizeof image.bytes); }

void plotDhgrPixel(DhgrImage& image, int x, int y, int colour) {
  if (!inPicture(x, y) || colour < 0 || colour > 15) return;
  GroupBytes at = groupBytes(x / 7, y);
  const uint8_t* masks = dhgrPositionMasks[x % 7];
  for (int i = 0; i < 4; ++i) image.bytes[at.index[i]] |= dhgrPattern[colour][i] & masks[i];
}

void setDhgrColourRow(DhgrImage& image, int y, const uint8_t* colours) {
  if (y < 0 || y >= DHGR_ROWS) return;
  for (int g = 0; g < DHGR_COLOUR_WIDTH / 7; ++g) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    for (int p = 0; p < 7; ++p) {
      uint8_t colour = colours[7 * g + p];
      if (colour > 15) continue;
      for (int i = 0; i < 4; ++i) bytes[i] |= dhgrPattern[colour][i] & dhgrPositionMasks[p][i];
    }
    GroupBytes at = groupBytes(g, y);
    for (int i = 0; i < 4; ++i) image.bytes[at.index[i]] = bytes[i];
  }
}

int readDhgrPixel(const DhgrImage& image, int x, int y) {
  if (!inPicture(x, y)) return 0;
  GroupBytes at = groupBytes(x / 7, y);
  const uint8_t* masks = dhgrPositionMasks[x % 7];
  for (int colour = 0; colour < 16; ++colour) {
    bool same = true;
    for (int i = 0; i < 4 && same; ++i)
      same = (image.bytes[at.index[i]] & masks[i]) == (dhgrPattern[colour][i] & masks[i]);
    if (same) return colour;
  }
  return 0;  // cannot happen: the patterns are distinct under every position's masks
}

void packDhgrRow(DhgrImage& image, const uint8_t* dots, int y) {
  if (y < 0 || y >= DHGR_ROWS) return;
  size_t row = dhgrRowOffset(y);
  for (int k = 0; k < 80; ++k) {
    uint8_t byte = 0;
    for (int bit = 0; bit < 7; ++bit)
      if (dots[7 * k + bit]) byte |= static_cast<uint8_t>(1 << bit);
    size_t bank = (k % 2) ? DHGR_BANK_SIZE : 0;
    image.bytes[bank + row + static_cast<size_t>(k / 2)] = byte;
  }
}

void unpackDhgrRow(const DhgrImage& image, int y, uint8_t* dots) {
  if (y < 0 || y >= DHGR_ROWS) {
    std::memset(dots, 0, DHGR_DOTS);
    return;
  }
  size_t row = dhgrRowOffset(y);
  for (int k = 0; k < 80; ++k) {
    size_t bank = (k % 2) ? DHGR_BANK_SIZE : 0;
    uint8_t byte = image.bytes[bank + row + static_cast<size_t>(k / 2)];
    for (int bit = 0; bit < 7; ++bit) dots[7 * k + bit] = (byte >> bit) & 1;
  }
}

// Raw memory images, no header: NAME.2FC = aux bank + main bank (16384 bytes),
// NAME.AUX = aux bank (8192), NAME.BIN = main bank (8192).
int writeDhgrFiles(const DhgrImage& image, const std::string& base, std::string* failedName) {
  struct Part {
    const char* extension;
    const uint8_t* bytes;
    size_t size;
  };
  const Part parts[3] = {{".2FC", image.bytes, DHGR_IMAGE_SIZE},
                         {".AUX", dhgrAuxBank(image), DHGR_BANK_SIZE},
                         {".BIN", dhgrMainBank(image), DHGR_BANK_SIZE}};
  // The three are one set: each is held under its temporary name until all are complete.
  for (const Part& part : parts) {
    std::string name = base + part.extension;
    FILE* f = platform::createFile(name);
    bool written = f && std::fwrite(part.bytes, 1, part.size, f) == part.size;
    if (!f || platform::closeHeld(f, written) != 0) {
      platform::discardHeld();
      if (failedName) *failedName = name;
      return -1;
    }
  }
  if (platform::commitHeld() != 0) {
    if (failedName) *failedName = base + parts[0].extension;
    return -1;
  }
  return 0;
}

int readDhgr2fc(DhgrImage& image, const std::string& base) {
  return readInto(base + ".2FC", image.bytes, DHGR_IMAGE_SIZE);
}

int readDhgrPair(DhgrImage& image, const std::string& base) {
  if (readInto(base + ".AUX", dhgrAuxBank(image), DHGR_BANK_SIZE) != 0) return -1;
  return readInto(base + ".BIN", dhgrMainBank(image), DHGR_BANK_SIZE);
}

}  // namespace apple
