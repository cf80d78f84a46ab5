/*
 * Writes a LoresImage as native lo-res files or as a 24-bit BMP. The writers that back up work in
 * a fixed order: complete the new files under held names, move the older ones aside with
 * backUpFile, then let commitHeld give out the final names. A failure in either of the first two
 * steps ends in discardHeld, so the new data does not take those names. Single lo-res files and
 * writeLoresBmp go without back-ups.
 */
#include "grabdlgr/output.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "apple/lores_files.h"
#include "pcimage/bmp.h"
#include "platform/files.h"

namespace grabdlgr {

int backUpFile(const std::string& baseName, const char* extension, const char* backUpExtension,
               const OutputOptions& options, BackUpLog& log) {
  // One generation is kept: with "PIC", "DLO" and "BLO", PIC.DLO becomes PIC.BLO and the earlier
  // PIC.BLO is given up.
  const std::string name = baseName + "." + extension;
  const std::string backUp = baseName + "." + backUpExtension;
  // Each probe is closed again at once, before any rename or delete.
  if (!platform::openInputFile(name)) return 0;
  if (platform::openInputFile(backUp)) {
    (void)platform::deleteFile(backUp);
    ++log.deleted;
    if (!options.quiet) std::printf("Abandoned File %s Deleted!\n", backUp.c_str());
  }
  // A failed rename leaves the file where it was: say nothing of a rename that did not happen.
  if (platform::renameFile(name, backUp) != 0 && platform::fileExists(name)) return -1;
  if (!options.quiet) std::printf("%s Renamed to %s.\n", name.c_str(), backUp.c_str());
  return 0;
}

SaveResult writeNativeLores(const std::string& baseName, const apple::LoresImage& image,
                            const OutputOptions& options, BackUpLog& log) {
  apple::LoresOptions files;
  files.low = options.single;
  if (options.single)
    return writeLoresFiles(baseName, image, files) == 0 ? SaveResult::Saved
                                                        : SaveResult::NotWritten;
  if (writeLoresFilesHeld(baseName, image, files) != 0) {
    platform::discardHeld();
    return SaveResult::NotWritten;
  }
  // The chain stops at the first failure, so no later file of the set is renamed.
  if (backUpFile(baseName, "DLO", "BLO", options, log) != 0 ||
      backUpFile(baseName, "DL1", "BL1", options, log) != 0 ||
      backUpFile(baseName, "DL2", "BL2", options, log) != 0) {
    platform::discardHeld();
    return SaveResult::NotBackedUp;
  }
  return platform::commitHeld() == 0 ? SaveResult::Saved : SaveResult::NotWritten;
}

namespace {

// How the BMP is closed: closeWritten gives it its name at once, closeHeld keeps it for
// commitHeld.
using CloseFile = int (*)(FILE* f, bool writesOk);

int writeBmpFile(const std::string& baseName, const apple::LoresImage& image,
                 const OutputOptions& options, CloseFile close) {
  const int scale = options.doubleScale ? 2 : 1;
  const int width = apple::LORES_WIDTH * scale;
  // With bars at double scale this is 16 x 2 = 32 rows, and the height becomes 48 x 2 + 32 = 128.
  const int barRows = options.colourBars ? 16 * scale : 0;
  const int height = apple::LORES_HEIGHT * scale + barRows;

  const std::string name = baseName + ".BMP";
  // The length leaves out the terminating zero, hence >= and not >.
  if (name.size() >= platform::NAME_BUFFER_SIZE) return -1;
  FILE* f = platform::createFile(name);
  if (!f) return -1;
  platform::BmpFileHeader file;
  platform::BmpInfoHeader info;
  platform::makeBmpHeaders(width, height, 24, 0, file, info);
  // Must come before the headers are written; BMP allows 0 here for uncompressed pixels.
  info.imageSize = 0;  // grabdlgr's BMPs have always left the image size to the reader
  bool ok = platform::writeBmpHeaders(f, file, info) == 0;

  // BMP rows must fill a multiple of four bytes. Widths 80 and 160 give 240 and 480 bytes, so no
  // padding is written; another width could need it.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  auto fillRow = [&](int x, int colour) {
    const apple::RgbColour& c = apple::loresPalette120[colour];
    uint8_t* p = row.data() + 3 * x;
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  };
  // Once a write fails, ok stays false and the later rows are skipped.
  auto writeRow = [&] { ok = ok && std::fwrite(row.data(), 1, row.size(), f) == row.size(); };
  // The quotient is 16 with bars and 0 without, so c doubles as the colour number.
  for (int c = 0; c < barRows / scale; ++c) {
    for (int x = 0; x < width; ++x) fillRow(x, c);
    for (int i = 0; i < scale; ++i) writeRow();
  }
  for (int y = apple::LORES_HEIGHT - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      // At double scale columns 6 and 7 both read picture column 3. A value above 15 is drawn as
      // colour 0.
      int colour = apple::getLoresPixel(image, x / scale, y);
      fillRow(x, colour <= 15 ? colour : 0);
    }
    for (int i = 0; i < scale; ++i) writeRow();
  }
  // Runs after failed writes too, since close both ends the stream and turns ok into the result.
  return close(f, ok);
}

}  // namespace

int writeLoresBmp(const std::string& baseName, const apple::LoresImage& image,
                  const OutputOptions& options) {
  return writeBmpFile(baseName, image, options, platform::closeWritten);
}

SaveResult writeLoresBmpBackingUp(const std::string& baseName, const apple::LoresImage& image,
                                  const OutputOptions& options, const char* backUpExtension,
                                  BackUpLog& log) {
  if (writeBmpFile(baseName, image, options, platform::closeHeld) != 0) {
    platform::discardHeld();
    return SaveResult::NotWritten;
  }
  if (backUpFile(baseName, "BMP", backUpExtension, options, log) != 0) {
    platform::discardHeld();
    return SaveResult::NotBackedUp;
  }
  return platform::commitHeld() == 0 ? SaveResult::Saved : SaveResult::NotWritten;
}

}  // namespace grabdlgr
