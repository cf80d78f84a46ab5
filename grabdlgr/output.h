// grabdlgr's outputs: back-ups of the files it would replace, the native lo-res files and the
// 24-bit BMP of a LoresImage.
#pragma once

#include <string>

#include "apple/lores.h"

namespace grabdlgr {

struct OutputOptions {
  bool single = false;      // single lo-res files (.SLO, .SL2) instead of .DLO, .DL1, .DL2
  bool colourBars = true;   // the 16 colour bars below the picture in the BMP
  bool doubleScale = true;  // every BMP pixel twice in each direction
  bool quiet = false;       // no back-up messages
};

// The back-ups of one run: how many older back-ups were deleted.
struct BackUpLog {
  int deleted = 0;
};

// When "<baseName>.<extension>" exists (opens for reading), renames it to
// "<baseName>.<backUpExtension>", first deleting an older file of that name (counted in the
// log); unless quiet, prints "Abandoned File %s Deleted!" and "%s Renamed to %s.". 0 when there
// was nothing to back up or the rename worked; -1 when the file is still there under its name
// (the rename failed), so the caller must not write over it.
int backUpFile(const std::string& baseName, const char* extension, const char* backUpExtension,
               const OutputOptions& options, BackUpLog& log);

// What writing a set of outputs over older files came to; unless Saved, no file of the set is
// replaced.
enum class SaveResult {
  Saved,
  NotWritten,   // a file could not be created or written
  NotBackedUp,  // an older file could not be backed up
};

// Writes .DLO, .DL1 and .DL2 (or .SLO and .SL2 in single mode) from the picture, all 48 rows.
// The double set is written in full under temporary names first; then each older .DLO, .DL1
// and .DL2 is backed up (.BLO, .BL1, .BL2) and the new set takes its names. Single files
// replace older ones without back-ups.
[[nodiscard]] SaveResult writeNativeLores(const std::string& baseName,
                                          const apple::LoresImage& image,
                                          const OutputOptions& options, BackUpLog& log);

// Writes "<baseName>.BMP", 24 bits, rows bottom first, every pixel in its emulator colour
// (loresPalette120):
//   0   14-byte file header: "BM", file size 54 + width x height x 3, 0, 0, pixel offset 54
//   14  40-byte information header: 40, width, height, 1 plane, 24 bits, compression 0, the
//       rest 0
//   54  with colour bars first a bar for each colour 0..15 (colour 0 at the bottom), one row
//       tall (two at double scale), then picture rows 47 up to 0
// Sizes: 160 x 128 (double scale, bars), 160 x 96, 80 x 64 (bars), 80 x 48. 0, or -1 when the
// file cannot be created or written.
int writeLoresBmp(const std::string& baseName, const apple::LoresImage& image,
                  const OutputOptions& options);

// writeLoresBmp over an earlier "<baseName>.BMP", which is backed up to
// "<baseName>.<backUpExtension>" (backUpFile) only once the new BMP is complete: a failed write
// (a full disk) leaves the earlier BMP and its back-ups as they were.
[[nodiscard]] SaveResult writeLoresBmpBackingUp(const std::string& baseName,
                                                const apple::LoresImage& image,
                                                const OutputOptions& options,
                                                const char* backUpExtension, BackUpLog& log);

}  // namespace grabdlgr
