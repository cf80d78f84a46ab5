// sixrun's runs: any bytes as a program at $0800 (the first byte picks the processor and a few
// keys from the end of the input), on bare RAM and on the IIe, with a cycle limit. Every run
// ends within the limit plus one instruction (and ends at the limit only once it is reached),
// with an ending whose exit code and message agree, and leaves a whole screen and text page.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sixrun/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  constexpr uint64_t LIMIT = 20000;
  sixrun::Program program;
  program.load = 0x800;
  program.bytes.assign(data + 1, data + size);
  if (program.bytes.size() > 0xB800) program.bytes.resize(0xB800);
  sixrun::RunSetup setup;
  setup.cmos = data[0] & 1;
  setup.start = 0x800;
  setup.cycleLimit = LIMIT;
  setup.screenAt = {LIMIT / 2};
  for (size_t i = size - std::min<size_t>(size, 4); i < size; ++i)
    setup.keys.push_back(
        {(data[i] & 0x80) != 0, static_cast<uint8_t>((data[i] & 0x80) ? 0 : data[i])});
  const sixrun::Symbols symbols;
  for (bool iie : {false, true}) {
    setup.iie = iie;
    const sixrun::RunOutcome o =
        iie ? sixrun::runIie(program, setup) : sixrun::runBare(program, setup);
    if (o.cycles > LIMIT + 8) std::abort();
    if (o.ending == sixrun::Ending::CycleLimit && o.cycles < LIMIT) std::abort();
    const int code = sixrun::exitCodeOf(o.ending);
    const bool says = !sixrun::describeEnding(o, symbols, LIMIT).empty();
    if (code != 0 && !says) std::abort();
    if (iie && (o.finalScreen.size() != 3u * 560 * 384 || o.finalText.size() < 24 * 41))
      std::abort();
  }
  return 0;
}
