/*
 * Edits one line on the graphics screen, key by key, until a key ends it. The length of the string
 * doubles as the cursor position, so echoing and erasing need no counter of their own.
 */
#include "cga/lineinput.h"

#include "cga/cga.h"
#include "platform/keyboard.h"

namespace cga {

std::string readScreenLine(int row, int column, size_t limit) {
  std::string line;
  for (;;) {
    int key = platform::readKey();
    if (key == platform::KEY_ENTER || key == '\n') return line;
    if (key == platform::KEY_ESCAPE) return "";
    if (key == 0) {
      // Takes the scan code off the input too, or the next pass would treat it as a typed key.
      platform::readKey();
    } else if (key == 8 || key == 127) {
      if (!line.empty()) {
        line.pop_back();
        cgaText(row, column + static_cast<int>(line.size()), " ", 3);
      }
    } else if (key >= 32 && key < 127 && line.size() < limit) {
      char typed[2] = {static_cast<char>(key), 0};
      cgaText(row, column + static_cast<int>(line.size()), typed, 3);
      line += typed[0];
    }
  }
}

}  // namespace cga
