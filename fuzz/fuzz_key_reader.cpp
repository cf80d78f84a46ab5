// The key reader on redirected standard input and on a key script: every byte is one key, read
// in order, none counts as waiting, and the end reads as Esc.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_input.h"
#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzScratchPath("KEYS");
  writeFuzzInput(path, data, size);
  if (!std::freopen(path.c_str(), "rb", stdin)) std::abort();
  for (size_t i = 0; i < size; ++i) {
    if (keyWaiting()) std::abort();
    if (readKey() != data[i]) std::abort();
  }
  if (readKey() != KEY_ESCAPE || readKey() != KEY_ESCAPE) std::abort();

  std::string script(reinterpret_cast<const char*>(data), size);
  useKeyScript(script);
  for (size_t i = 0; i < size; ++i) {
    if (keyWaiting()) std::abort();
    if (readKey() != data[i]) std::abort();
  }
  if (readKey() != KEY_ESCAPE) std::abort();
  endKeyScript();
  return 0;
}
