// The key reader on redirected standard input and on a key script: every byte is one key, read
// in order, none counts as waiting, and the end reads as Esc.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Read-only set-up: the scratch path is made once per process.
  static const std::string path = fuzzScratchPath("KEYS");
  writeFuzzInput(path, data, size);
  if (!std::freopen(path.c_str(), "rb", stdin)) std::abort();
  for (size_t i = 0; i < size; ++i) {
    if (platform::keyWaiting()) std::abort();
    if (platform::readKey() != data[i]) std::abort();
  }
  if (platform::readKey() != platform::KEY_ESCAPE || platform::readKey() != platform::KEY_ESCAPE)
    std::abort();

  std::string script(reinterpret_cast<const char*>(data), size);
  platform::useKeyScript(script);
  for (size_t i = 0; i < size; ++i) {
    if (platform::keyWaiting()) std::abort();
    if (platform::readKey() != data[i]) std::abort();
  }
  if (platform::readKey() != platform::KEY_ESCAPE) std::abort();
  platform::endKeyScript();
  return 0;
}
