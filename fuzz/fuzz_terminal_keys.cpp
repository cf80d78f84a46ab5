// The terminal's escape-sequence decoder: bytes decoded at once and bytes decoded one at a time
// as they arrive (as the key reader does) give the same keys, and no byte turns into more than
// one key byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/keyboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string whole;
  if (platform::decodeTerminalBytes({data, size}, false, whole) != size) std::abort();
  if (whole.size() > size) std::abort();

  std::string arriving, keys;
  for (size_t i = 0; i < size; ++i) {
    arriving.push_back(static_cast<char>(data[i]));
    size_t used = platform::decodeTerminalBytes(
        {reinterpret_cast<const uint8_t*>(arriving.data()), arriving.size()}, true, keys);
    if (used > arriving.size()) std::abort();
    arriving.erase(0, used);
    if (arriving.size() > 18) std::abort();  // ESC, "[" and at most 16 more wait undecoded
  }
  platform::decodeTerminalBytes(
      {reinterpret_cast<const uint8_t*>(arriving.data()), arriving.size()}, false, keys);
  if (keys != whole) std::abort();

  // Without ESC every byte is its own key.
  bool escape = false;
  for (size_t i = 0; i < size; ++i) escape = escape || data[i] == platform::KEY_ESCAPE;
  if (!escape && whole != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  return 0;
}
