// snipple driven by arbitrary key scripts, in a scratch directory holding a picture and a
// fragment: every script must end (its end reads as Esc) without a crash, and nothing may be
// drawn or taken outside the screen memory (the sanitizers watch every store).
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cga/cga.h"
#include "cga/getarray.h"
#include "cga/screenfile.h"
#include "fragments/put.h"
#include "fuzz/fuzz_input.h"
#include "platform/keyboard.h"
#include "snipple/snipple.h"

using namespace cga;
using namespace fragments;
using namespace snipple;

namespace {

// The scratch directory as the working directory, with PIC.BAS (a screen of stripes) and
// F.PUT (an 8 x 4 piece of it).
void setUp() {
  // Set-up once per process (the working directory and its two files, read-only afterwards).
  static bool done = false;
  if (done) return;
  done = true;
  std::string dir = fuzzScratchPath("");
  if (chdir(dir.c_str()) != 0) std::abort();
  setenv("SIXKIT_VIDEO", "headless", 1);
  setenv("SIXKIT_SCREENSHOT", "", 1);
  if (!setCgaMode()) std::abort();
  for (int x = 0; x < 320; ++x)
    for (int y = 0; y < 200; ++y) cgaPlot(x, y, (x / 5 + y) % 4);
  std::vector<uint8_t> piece;
  if (saveCgaScreen("PIC.BAS") != 0 || cgaGet(0, 0, 7, 3, piece) != ArrayResult::Done ||
      writePutFragment("F.PUT", piece, 0, 0) != 0)
    std::abort();
  setTextMode();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size > 4096) return 0;
  // No directory in a reply, so every file stays in the scratch directory.
  std::string keys(reinterpret_cast<const char*>(data), size);
  for (char& c : keys)
    if (c == '/' || c == '\\') c = 'A';
  platform::useKeyScript(keys);
  int status = runSnipple();
  if (status != 0 && status != 1) std::abort();
  return 0;
}
