/*
 * Turns the text of a key script into a list of key and screen events, and words the fault when a
 * script is refused. parseKeys walks the text once and stops at the first fault, giving its
 * offset. describeKeyFault needs that result together with the same text, since it quotes the
 * offending characters from it.
 */
#include "sixrun/keys.h"

#include <cstdio>

namespace sixrun {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

KeyScriptResult parseKeys(const std::string& text, bool fromFile, std::vector<KeyEvent>& events) {
  events.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The CR of a CR LF pair is dropped and the LF makes the Return, so the pair gives one key. A
    // CR without an LF falls through and is a Return by its own code, 0x0D.
    if (fromFile && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (fromFile && c == '\n') {
      events.push_back({false, 0x0D});
      continue;
    }
    if (c >= 0x80) return {KeyParse::NotAscii, i};
    if (c != '\\') {
      events.push_back({false, c});
      continue;
    }
    if (i + 1 >= text.size()) return {KeyParse::BadEscape, i};
    switch (text[i + 1]) {
      case 'r': events.push_back({false, 0x0D}); break;
      case 'e': events.push_back({false, 0x1B}); break;
      case 't': events.push_back({false, 0x09}); break;
      case '\\': events.push_back({false, '\\'}); break;
      case 's': events.push_back({true, 0}); break;
      case 'x': {
        // A digit past the end of the text counts as a bad one, so a script ending in "\x4" is
        // refused. A first digit above 7 would give a code above 0x7F.
        const int hi = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        const int lo = i + 3 < text.size() ? hexDigit(text[i + 3]) : -1;
        if (hi < 0 || lo < 0 || hi > 7) return {KeyParse::BadHex, i};
        events.push_back({false, static_cast<uint8_t>(hi << 4 | lo)});
        // Together with the two increments below, this passes the four characters of "\x41".
        i += 2;
        break;
      }
      default: return {KeyParse::BadEscape, i};
    }
    ++i;
  }
  return {};
}

std::string describeKeyFault(const std::string& text, const KeyScriptResult& result) {
  char buffer[160];
  // Quotes the whole of \xNN, or the backslash and one character; substr cuts the quote short at
  // the end of the text.
  const std::string seen = text.substr(result.at, result.status == KeyParse::BadHex ? 4 : 2);
  switch (result.status) {
    case KeyParse::Ok: return "";
    case KeyParse::BadEscape:
      std::snprintf(buffer, sizeof buffer,
                    "\"%s\" at offset %zu is not one of \\r \\e \\t \\\\ \\xNN \\s", seen.c_str(),
                    result.at);
      break;
    case KeyParse::BadHex:
      std::snprintf(buffer, sizeof buffer,
                    "\"%s\" at offset %zu: \\x takes two hexadecimal digits, 00 to 7F",
                    seen.c_str(), result.at);
      break;
    case KeyParse::NotAscii:
      std::snprintf(buffer, sizeof buffer,
                    "byte 0x%02X at offset %zu is no Apple II key (the keys are 00 to 7F)",
                    static_cast<unsigned char>(text[result.at]), result.at);
      break;
  }
  return buffer;
}

}  // namespace sixrun
