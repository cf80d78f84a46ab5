// sixrun's key scripts: any bytes, as --keys text and as a key file. A script either parses to
// keys the Apple II keyboard has (0x00-0x7F), at most one event a byte, or fails at an offset
// inside it with a message that names that offset.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sixrun/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (bool fromFile : {false, true}) {
    std::vector<sixrun::KeyEvent> events;
    const sixrun::KeyScriptResult r = sixrun::parseKeys(text, fromFile, events);
    if (events.size() > size) std::abort();
    if (r.status == sixrun::KeyParse::Ok) {
      for (const sixrun::KeyEvent& e : events)
        if (e.key > 0x7F || (e.screen && e.key != 0)) std::abort();
    } else {
      if (r.at >= size) std::abort();
      if (sixrun::describeKeyFault(text, r).find("offset " + std::to_string(r.at)) ==
          std::string::npos)
        std::abort();
    }
  }
  return 0;
}
