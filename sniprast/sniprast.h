// sniprast: a .PUT fragment shown on the four-colour screen, then read back from the screen as
// an Apple II hi-res raster, written raw (NAME.RAG), encoded (NAME.RAX) and as C source
// (NAME.RAT), with the palette bit of each row from the options and NAME.MAP.
#pragma once

namespace sniprast {

// The whole run from the command line: the exit code.
int runSniprast(int argc, char** argv);

extern const char* const SNIPRAST_USAGE;

}  // namespace sniprast
