// Built when SDL2 is not found: there is no window to open.
#include "platform/window.h"

namespace platform {

bool windowOpen(std::string& reason) {
  reason = "built without SDL2";
  return false;
}

void windowClose() {}

void windowPresent(const uint8_t*, const uint8_t*) {}

void windowPresentRgb(std::span<const uint8_t>, int, int) {}

void windowPollKeys(std::deque<uint8_t>& keys, int) { keys.push_back(27); }

}  // namespace platform
