// Key scripts: what sixrun types on the Apple II keyboard, one key each time the program takes
// the last from the keyboard strobe. Written as text, where
//   \r  Return (0x0D)     \e  Esc (0x1B)     \t  Tab (0x09)     \\  a backslash
//   \xNN  the key of code NN (hexadecimal, 00-7F)
//   \s  a screen: taken when the program has read every key before it and looks for the next
// and, in a key file, each line end (LF or CR LF) is a Return. Every other character is the key
// of its code; the keyboard has no keys above 0x7F.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sixrun {

struct KeyEvent {
  bool screen = false;  // a screen marker, not a key
  uint8_t key = 0;      // 0x00-0x7F
};

enum class KeyParse : uint8_t { Ok, BadEscape, BadHex, NotAscii };

struct KeyScriptResult {
  KeyParse status = KeyParse::Ok;
  size_t at = 0;  // offset of the fault in the text
};

// Parses a script; on a fault `events` holds what came before it.
[[nodiscard]] KeyScriptResult parseKeys(const std::string& text, bool fromFile,
                                        std::vector<KeyEvent>& events);

// The fault in words, for the program's message: "\q at offset 3 is not an escape ...".
std::string describeKeyFault(const std::string& text, const KeyScriptResult& result);

}  // namespace sixrun
