// The clip2pc program: an Apple II Minipic to a 16-colour BMP.
#pragma once

#include "pcimage/picture_cli.h"

namespace clip2pc {

extern const pcimage::PictureProgram clip2pcProgram;

// The whole run after --help, --version and --quiet: asks for what the arguments do not give.
int runClip2pc(int argc, char** argv);

}  // namespace clip2pc
