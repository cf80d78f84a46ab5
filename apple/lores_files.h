// The lo-res and double lo-res files written from an 80 x 48 picture (pc2lgr and the others).
#pragma once

#include <string>
#include <vector>

#include "apple/lores.h"

namespace apple {

struct LoresOptions {
  bool top = false;  // T: the linear file holds the top 40 pixel rows only (mixed mode)
  bool low = false;  // L: single lo-res files (the odd columns) instead of double lo-res
};

// Gives the colour number of source pixel x 0..79, y 0..47; values above 15 are written as 0.
using LoresPixelSource = int (*)(const void* context, int x, int y);

// Writes the files of the options, named "<baseName>.<ext>":
//   neither: .DLO 1922 (80, 24, rows 0..23 of 80 bytes), .DL1 and .DL2 1016 (aux, main page)
//   T:       .DTO 1602 (80, 20, rows 0..19) and .DL1, .DL2 as above (all 48 pixel rows)
//   L:       .SLO  962 (40, 24, the 40 main bytes of rows 0..23) and .SL2 1016 (main page)
//   L and T: .STO  802 (40, 20, main bytes of rows 0..19) and .SL2
// The files are one set, taking their names only when all are complete. 0 when every file was
// written; -1 as soon as one cannot be created (a name that does not fit the 128-byte name
// buffer cannot be) or written in full (a full disk), the rest then skipped and none of the set
// replaced: earlier files of those names stay as they were.
int writeLoresFiles(const std::string& baseName, LoresPixelSource source, const void* context,
                    const LoresOptions& options);

// The same with the pixels of a LoresImage.
int writeLoresFiles(const std::string& baseName, const apple::LoresImage& image,
                    const LoresOptions& options);

// writeLoresFiles with a LoresImage, but every file is closed with closeHeld: none takes its
// final name until the caller's commitHeld (or is dropped by discardHeld), so the set is
// replaced whole or not at all. -1 as soon as one cannot be created or written.
int writeLoresFilesHeld(const std::string& baseName, const apple::LoresImage& image,
                        const LoresOptions& options);

// Reads the lo-res files that writeLoresFiles writes back into `image`. `typedName` chooses
// them: it must end in "." and three letters, the first D or S, the second L or T (any case).
// A third letter O reads the linear file of the first two ("<baseName>.DLO", .DTO, .SLO, .STO)
// when it opens; otherwise, or for any other third letter, the page files: .DL1 and .DL2 for
// D, .SL2 for S. Single lo-res pictures fill both columns of each pair. Short files read as
// colour 0 for what is missing. 0, or -1 for a name of another shape, a linear header other
// than 80 or 40 by 24 or 20, or page files that cannot be opened.
int readNativeLores(const std::string& typedName, const std::string& baseName,
                    apple::LoresImage& image);

// The names of the files the options write, the linear file first.
std::vector<std::string> loresFileNames(const std::string& baseName, const LoresOptions& options);

// The list of files the options write, as the saved and error messages name them.
std::string loresFileList(const std::string& baseName, const LoresOptions& options);

}  // namespace apple
