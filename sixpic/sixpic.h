// The sixpic program: PNG, JPEG and BMP pictures to every Apple II graphics mode.
#pragma once

namespace sixpic {

// The whole run; returns the exit code.
int runSixpic(int argc, char** argv);

}  // namespace sixpic
