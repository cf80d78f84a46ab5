// dhgrgray: a double hi-res picture as 560 x 192 black and white dots, to a monochrome BMP and
// back.
#pragma once

#include <string>

#include "apple/dhgr.h"
#include "pcimage/picture_cli.h"

extern const PictureProgram dhgrgrayProgram;

// Turns the capture base.BMP into base.2FC, .AUX and .BIN and keeps it as base.BM2. 0 on
// success; -1 when base.BMP cannot be opened or is not a capture. An input that cannot be
// opened as typed, or a double hi-res file (or base.BM2) that cannot be created, ends the
// program with a message and exit code 1.
int convertDhgrgrayCapture(DhgrImage& image, const std::string& input, const std::string& base);

// The whole program; returns its exit code: 0 when its files were saved, 1 when the input could
// not be read or an output could not be written.
int runDhgrgray(int argc, char** argv);
