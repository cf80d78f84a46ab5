// The lexer: characters of a source line to tokens.
#include <cstring>

#include "asmcore/asmcore.h"

namespace {

enum : uint8_t { CH_BAD, CH_NAME, CH_DIGIT, CH_NUMBER_START, CH_BLANK, CH_PUNCT };

struct CharTable {
  uint8_t cls[128];
  constexpr CharTable() : cls() {
    for (int c = 0; c < 128; ++c) cls[c] = CH_BAD;
    for (int c = 'A'; c <= 'Z'; ++c) cls[c] = CH_NAME;
    for (int c = 'a'; c <= 'z'; ++c) cls[c] = CH_NAME;
    cls[static_cast<int>('.')] = CH_NAME;
    cls[static_cast<int>('_')] = CH_NAME;
    for (int c = '0'; c <= '9'; ++c) cls[c] = CH_DIGIT;
    for (const char* p = "$&@%'"; *p; ++p) cls[static_cast<int>(*p)] = CH_NUMBER_START;
    cls[static_cast<int>(' ')] = CH_BLANK;
    cls[static_cast<int>('\t')] = CH_BLANK;
    for (const char* p = "\n!\"#()*+,-/:;<=>?[\\]^`{|}~"; *p; ++p)
      cls[static_cast<int>(*p)] = CH_PUNCT;
    cls[127] = CH_PUNCT;
  }
};
constexpr CharTable CHARS;

inline uint8_t charClass(char c) { return CHARS.cls[static_cast<unsigned char>(c) & 0x7F]; }
// Letters, digits, '.' and '_': one look-up for each character of a name.
struct NameChars {
  bool is[128];
  constexpr NameChars() : is() {
    for (int c = 0; c < 128; ++c) is[c] = CHARS.cls[c] == CH_NAME || CHARS.cls[c] == CH_DIGIT;
  }
};
constexpr NameChars NAME_CHARS;

inline bool isNameChar(char c) { return NAME_CHARS.is[static_cast<unsigned char>(c) & 0x7F]; }

inline void skipToEnd(AsmState& as) {
  const char* nl = static_cast<const char*>(std::memchr(as.line + as.pos, '\n',
                                                        LINE_BUFFER_SIZE - as.pos));
  as.pos = nl ? static_cast<int>(nl - as.line) : as.pos;
}

inline int endOfLine(AsmState& as) {
  as.eolSeen = true;
  return TOK_EOL;
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Digits of a radix from the scan position; stops at the first character that is none.
uint16_t readDigits(AsmState& as, int radix) {
  uint16_t value = 0;
  for (;;) {
    int d = digitValue(as.line[as.pos]);
    if (d >= radix) return value;
    value = static_cast<uint16_t>(value * radix + d);
    ++as.pos;
  }
}

int readNumber(AsmState& as) {
  char c = as.line[as.pos];
  int radix = 0;
  switch (c) {
    case '$': radix = 16; break;
    case '&': radix = 10; break;
    case '@': radix = 8; break;
    case '%': radix = 2; break;
    case '\'': {
      char ch = as.line[as.pos + 1];
      if (ch == '\n') {
        ++as.pos;
        return TOK_ERROR;
      }
      as.tokenValue = static_cast<uint8_t>(ch);
      as.pos += 2;
      if (as.line[as.pos] == '\'') ++as.pos;
      return TOK_NUMBER;
    }
    default: break;
  }
  if (radix) {
    ++as.pos;
    as.tokenValue = readDigits(as, radix);
    return TOK_NUMBER;
  }
  // Starts with a digit: the last character of the run of name characters picks the radix.
  int end = as.pos;
  while (isNameChar(as.line[end])) ++end;
  char last = static_cast<char>(as.line[end - 1] | 0x20);
  bool suffix = true;
  switch (last) {
    case 'b': radix = 2; break;
    case 'h': radix = 16; break;
    case 'o':
    case 'q': radix = 8; break;
    default: radix = 10; suffix = false; break;
  }
  as.tokenValue = readDigits(as, radix);
  if (suffix) ++as.pos;  // within the run, so never past the newline
  return TOK_NUMBER;
}

// A name directly followed by '#' is declared global on the spot.
inline void takeHash(AsmState& as, AsmSymbol* symbol) {
  if (as.line[as.pos] != '#') return;
  ++as.pos;
  if (as.machine->hashTakesNext && as.line[as.pos] != '\n') ++as.pos;
  symbol->flags = SYMF_GLOBAL;
  numberNamed(as, symbol);
}

int readName(AsmState& as) {
  int start = as.pos;
  bool firstColumn = start == 0;
  int end = start;
  while (isNameChar(as.line[end])) ++end;
  as.pos = end;
  int length = end - start;
  if (length > NAME_MAX_CHARS) length = NAME_MAX_CHARS;  // the rest is dropped
  const AsmMachine& m = *as.machine;
  if (m.colonLabels && as.line[as.pos] == ':') ++as.pos;
  const char* name = as.line + start;
  if (firstColumn) {
    AsmSymbol* symbol = lookupSymbol(as, name, length);
    takeHash(as, symbol);
    return TOK_LABEL;
  }
  if (as.mnemonicSeen) {
    if (m.registers && length == 1) {
      char r = static_cast<char>(name[0] | 0x20);
      if (r == 'a' || r == 'x' || r == 'y') {
        as.tokenRegister = r == 'a' ? 0 : r == 'x' ? 1 : 2;
        return TOK_REGISTER;
      }
    }
    AsmSymbol* symbol = lookupSymbol(as, name, length);
    takeHash(as, symbol);
    return TOK_SYMBOL;
  }
  char lower[NAME_MAX_CHARS + 1];
  for (int i = 0; i < length; ++i) {
    char c = name[i];
    lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  lower[length] = 0;
  const void* row = nullptr;
  int cls = m.lookupOpcode(lower, length, &row);
  if (cls < 0) {
    reportError(as, "Need opcode or pseudop.");
    return TOK_ERROR;
  }
  as.mnemonicSeen = true;
  as.currentRow = row;
  as.currentClass = cls;
  return TOK_CLASS + cls;
}

int readString(AsmState& as) {
  while (as.line[as.pos] == ' ' || as.line[as.pos] == '\t') ++as.pos;
  char open = as.line[as.pos];
  as.stringLength = 0;
  as.stringDelimiter = open;
  as.stringClosed = false;
  if (open != '\n') {
    ++as.pos;
    char close = open == '<' ? '>' : open;
    while (as.line[as.pos] != close && as.line[as.pos] != '\n')
      as.stringText[as.stringLength++] = as.line[as.pos++];
    if (as.line[as.pos] == close) {
      ++as.pos;
      as.stringClosed = true;
    }
  }
  as.stringText[as.stringLength] = 0;
  as.operandStarted = true;
  return TOK_STRING;
}

}  // namespace

void resetLine(AsmState& as) {
  as.mnemonicSeen = false;
  as.operandStarted = false;
  as.eolSeen = false;
  as.stringMode = false;
  as.pushedToken = TOK_NONE;
}

int nextToken(AsmState& as) {
  if (as.stringMode) {
    as.stringMode = false;
    return readString(as);
  }
  if (as.pushedToken != TOK_NONE) {
    int t = as.pushedToken;
    as.pushedToken = TOK_NONE;
    return t;
  }
  if (as.eolSeen && as.machine->stickyEol) return TOK_EOL;
  for (;;) {
    char c = as.line[as.pos];
    switch (charClass(c)) {
      case CH_NAME:
        return readName(as);
      case CH_DIGIT:
      case CH_NUMBER_START:
        return readNumber(as);
      case CH_BLANK:
        while (as.line[as.pos] == ' ' || as.line[as.pos] == '\t') ++as.pos;
        if (as.mnemonicSeen) {
          if (as.operandStarted) {
            skipToEnd(as);
            return endOfLine(as);
          }
          as.operandStarted = true;
        } else if (as.line[as.pos] == '*' || as.line[as.pos] == ';') {
          skipToEnd(as);
          return endOfLine(as);
        }
        continue;
      case CH_PUNCT:
        if (c == '\n') return endOfLine(as);
        if (as.pos == 0 && (c == '*' || c == ';')) {
          skipToEnd(as);
          return endOfLine(as);
        }
        if (c == '=' && (!as.mnemonicSeen || as.machine->equAnywhere)) {
          ++as.pos;
          as.mnemonicSeen = true;
          as.currentClass = CLASS_EQU;
          return TOK_CLASS + CLASS_EQU;
        }
        ++as.pos;
        return static_cast<unsigned char>(c);
      default:
        // The caret stands under the offending character.
        reportError(as, "Bad character in line.");
        ++as.pos;
        return TOK_ERROR;
    }
  }
}
