// A line typed at a prompt on the graphics screen, read key by key from the keyboard (the
// window, a terminal or a script alike), so single keys and replies share one key source in
// order.
#pragma once

#include <cstddef>
#include <string>

namespace cga {

// Reads keys until Enter (13) or a line feed (10) and returns what was typed, echoed in colour
// 3 from the character cell (row, column) on. Backspace (8) or Delete (127) takes back the last
// character; Esc (27, also what the end of a script reads as) drops the reply and returns "";
// an extended key (0 and its scan code) is ignored, and so are other control bytes. At most
// `limit` characters are kept; further ones are ignored.
std::string readScreenLine(int row, int column, size_t limit);

}  // namespace cga
