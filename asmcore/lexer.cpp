// The lexer: characters of a source line to tokens.
#include "asmcore/lexer.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "asmcore/report.h"
#include "objfmt/module.h"

namespace asmcore {
namespace {

// Character classes (the low bits of a table entry).
constexpr uint8_t CH_BAD = 0;
constexpr uint8_t CH_NAME = 1;
constexpr uint8_t CH_DIGIT = 2;
constexpr uint8_t CH_NUMBER_START = 3;
constexpr uint8_t CH_BLANK = 4;
constexpr uint8_t CH_PUNCT = 5;
constexpr uint8_t CH_CLASS = 0x0F;
constexpr uint8_t CH_IN_NAME = 0x80;  // letters, digits, '.' and '_': characters of a name

// Every character's class and whether names hold it, in one look-up. Bytes with the high bit
// set (never in a line) are taken as the character without it.
struct CharTable {
  uint8_t cls[256];
  constexpr CharTable() : cls() {
    uint8_t low[128] = {};
    for (int c = 'A'; c <= 'Z'; ++c) low[c] = CH_NAME | CH_IN_NAME;
    for (int c = 'a'; c <= 'z'; ++c) low[c] = CH_NAME | CH_IN_NAME;
    low[static_cast<int>('.')] = CH_NAME | CH_IN_NAME;
    low[static_cast<int>('_')] = CH_NAME | CH_IN_NAME;
    for (int c = '0'; c <= '9'; ++c) low[c] = CH_DIGIT | CH_IN_NAME;
    for (const char* p = "$&@%'"; *p; ++p) low[static_cast<int>(*p)] = CH_NUMBER_START;
    low[static_cast<int>(' ')] = CH_BLANK;
    low[static_cast<int>('\t')] = CH_BLANK;
    for (const char* p = "\n!\"#()*+,-/:;<=>?[\\]^`{|}~"; *p; ++p)
      low[static_cast<int>(*p)] = CH_PUNCT;
    low[127] = CH_PUNCT;
    for (int c = 0; c < 256; ++c) cls[c] = low[c & 0x7F];
  }
};
constexpr CharTable CHARS;
static_assert(CH_BAD == 0 && CHARS.cls[static_cast<int>('_')] == (CH_NAME | CH_IN_NAME) &&
              CHARS.cls[0x80] == CH_BAD);

inline uint8_t charClass(char c) { return CHARS.cls[static_cast<unsigned char>(c)] & CH_CLASS; }
inline bool isNameChar(char c) { return CHARS.cls[static_cast<unsigned char>(c)] & CH_IN_NAME; }

// Where the name starting at `pos` ends: the first character that no name holds.
inline int nameEnd(const char* line, int pos) {
  while (isNameChar(line[pos])) ++pos;
  return pos;
}

// The line's only newline is its last character.
inline void skipToEnd(AsmState& as) { as.scan.pos = as.scan.lineLength; }

// The value of each character as a digit; 99 for none.
struct DigitValues {
  uint8_t value[128];
  constexpr DigitValues() : value() {
    for (int c = 0; c < 128; ++c) value[c] = 99;
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<uint8_t>(c - 'A' + 10);
  }
};
constexpr DigitValues DIGITS;

// Digits of a radix from the scan position; stops at the first character that is none.
[[gnu::noinline, gnu::cold]] void warnNumberTooLarge(AsmState& as, unsigned value) {
  char message[64];
  std::snprintf(message, sizeof message, "number does not fit in 16 bits; $%04X is used", value);
  reportWarning(as, message);
}

// A number past 16 bits keeps its low 16 bits, with a warning.
inline uint16_t readDigits(AsmState& as, int radix) {
  unsigned value = 0, over = 0;
  int pos = as.scan.pos;
  for (;;) {
    unsigned d = DIGITS.value[static_cast<unsigned char>(as.scan.line[pos]) & 0x7F];
    if (d >= static_cast<unsigned>(radix)) break;
    value = value * radix + d;
    over |= value >> 16;
    value &= 0xFFFF;
    ++pos;
  }
  as.scan.pos = pos;
  if (over) [[unlikely]]
    warnNumberTooLarge(as, value);
  return static_cast<uint16_t>(value);
}

// Names and numbers are read out of line, so that the other tokens cost no more than a look-up.
[[gnu::noinline]] int readNumber(AsmState& as) {
  char c = as.scan.line[as.scan.pos];
  int radix = 0;
  switch (c) {
    case '$': radix = 16; break;
    case '&': radix = 10; break;
    case '@': radix = 8; break;
    case '%': radix = 2; break;
    case '\'': {
      char ch = as.scan.line[as.scan.pos + 1];
      if (ch == '\n') {
        ++as.scan.pos;
        return TOK_ERROR;
      }
      as.token.value = static_cast<uint8_t>(ch);
      as.scan.pos += 2;
      if (as.scan.line[as.scan.pos] == '\'') ++as.scan.pos;
      return TOK_NUMBER;
    }
    default: break;
  }
  if (radix) {
    ++as.scan.pos;
    as.token.value = readDigits(as, radix);
    return TOK_NUMBER;
  }
  // Starts with a digit: the last character of the run of name characters picks the radix.
  int end = as.scan.pos;
  while (isNameChar(as.scan.line[end])) ++end;
  char last = static_cast<char>(as.scan.line[end - 1] | 0x20);
  bool suffix = true;
  switch (last) {
    case 'b': radix = 2; break;
    case 'h': radix = 16; break;
    case 'o':
    case 'q': radix = 8; break;
    default:
      radix = 10;
      suffix = false;
      break;
  }
  as.token.value = readDigits(as, radix);
  if (suffix) ++as.scan.pos;  // within the run, so never past the newline
  return TOK_NUMBER;
}

// A name directly followed by '#' is declared global on the spot.
inline void takeHash(AsmState& as, AsmSymbol* symbol) {
  if (as.scan.line[as.scan.pos] != '#') return;
  ++as.scan.pos;
  if (as.machine->hashTakesNext && as.scan.line[as.scan.pos] != '\n') ++as.scan.pos;
  symbol->flags = objfmt::SYMF_GLOBAL;
  as.symbols.numberNamed(symbol);
}

// Eight 7-bit characters at once: each of 'A' to 'Z' gets bit 0x20 added. A byte at or above
// 0x80 may carry into the bytes above it, never into those below.
inline uint64_t lowerEight(uint64_t x) {
  constexpr uint64_t ONES = 0x0101010101010101u, HIGH = ONES * 0x80;
  uint64_t fromA = x + ONES * (0x80 - 'A');      // high bit: at least 'A'
  uint64_t pastZ = x + ONES * (0x80 - 'Z' - 1);  // high bit: above 'Z'
  return x | ((fromA & ~pastZ & HIGH) >> 2);
}

// The lower-case copy of a name of the line, zero-terminated, 8 characters at a time where
// bytes are little-endian (the line's storage reaches 8 bytes past any name in it).
void lowerName(const char* name, int length, char* lower) {
  if constexpr (std::endian::native == std::endian::little) {
    if (length < 8) {
      // One store of the word with its terminator: the opcode look-up reads the same 8 bytes
      // back at once, which a later single-byte store of the zero would keep from being
      // forwarded (a stall of a dozen cycles on every line).
      uint64_t x;
      std::memcpy(&x, name, 8);
      x = lowerEight(x) & ((uint64_t{1} << (8 * length)) - 1);
      std::memcpy(lower, &x, 8);
      return;
    }
    for (int i = 0; i < length; i += 8) {
      uint64_t x;
      std::memcpy(&x, name + i, 8);
      x = lowerEight(x);
      std::memcpy(lower + i, &x, 8);
    }
  } else {
    for (int i = 0; i < length; ++i) {
      char c = name[i];
      lower[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
  }
  lower[length] = 0;
}

// A symbol named before it is defined: where, so that an undefined one can be reported there.
[[gnu::noinline]] void noteFirstUse(AsmState& as, const AsmSymbol* symbol, int start) {
  SourcePlace place = currentPlace(as);
  place.column = start;
  as.checks.firstUses.emplace(symbol, std::move(place));
}

// Symbol storage ran out and the run stops: the rest of the line is not read, the statement
// fails (and says nothing, as nothing is reported after the stop).
int storageExhausted(AsmState& as) {
  skipToEnd(as);
  return TOK_ERROR;
}

[[gnu::noinline]] int readName(AsmState& as) {
  int start = as.scan.pos;
  bool firstColumn = start == 0;
  int end = nameEnd(as.scan.line, start + 1);  // the first character is one of a name
  as.scan.pos = end;
  int length = end - start;
  if (length > NAME_MAX_CHARS) length = NAME_MAX_CHARS;  // the rest is dropped
  const AsmMachine& m = *as.machine;
  if (m.colonLabels && as.scan.line[as.scan.pos] == ':') ++as.scan.pos;
  const char* name = as.scan.line + start;
  if (firstColumn) {
    if (m.registers && length == 1) {
      char r = static_cast<char>(name[0] | 0x20);
      if (r == 'a' || r == 'x' || r == 'y') [[unlikely]] {
        char message[64];
        std::snprintf(message, sizeof message, "%c is a register name and cannot be a symbol",
                      name[0]);
        int at = as.scan.pos;
        as.scan.pos = start;
        reportWarning(as, message);
        as.scan.pos = at;
      }
    }
    AsmSymbol* symbol = symbolOf(as, name, length);
    if (!symbol) [[unlikely]]
      return storageExhausted(as);
    takeHash(as, symbol);
    return TOK_LABEL;
  }
  if (as.scan.mnemonicSeen) {
    if (m.registers && length == 1) {
      char r = static_cast<char>(name[0] | 0x20);
      if (r == 'a' || r == 'x' || r == 'y') {
        as.token.reg = r == 'a' ? 0 : r == 'x' ? 1 : 2;
        return TOK_REGISTER;
      }
    }
    uint32_t known = as.symbols.count();
    AsmSymbol* symbol = symbolOf(as, name, length);
    if (!symbol) [[unlikely]]
      return storageExhausted(as);
    if (as.reports.gnu && as.symbols.count() != known) [[unlikely]]
      noteFirstUse(as, symbol, start);
    takeHash(as, symbol);
    return TOK_SYMBOL;
  }
  char lower[LOWER_NAME_SIZE];
  lowerName(name, length, lower);
  const void* row = nullptr;
  int cls = m.lookupOpcode(lower, length, &row);
  if (cls == CLASS_NONE) [[unlikely]] {
    if (MacroDef* macro = as.macros.find(lower, length)) {
      as.scan.mnemonicSeen = true;
      as.token.row = macro;
      as.token.cls = CLASS_MACROCALL;
      return TOK_CLASS + CLASS_MACROCALL;
    }
    reportError(as, "Need opcode or pseudop.");
    return TOK_ERROR;
  }
  as.scan.mnemonicSeen = true;
  as.token.row = row;
  as.token.cls = cls;
  return TOK_CLASS + cls;
}

int readString(AsmState& as) {
  while (as.scan.line[as.scan.pos] == ' ' || as.scan.line[as.scan.pos] == '\t') ++as.scan.pos;
  char open = as.scan.line[as.scan.pos];
  as.token.textLength = 0;
  as.token.delimiter = open;
  as.token.closed = false;
  if (open != '\n') {
    ++as.scan.pos;
    char close = open == '<' ? '>' : open;
    while (as.scan.line[as.scan.pos] != close && as.scan.line[as.scan.pos] != '\n')
      as.token.text[as.token.textLength++] = as.scan.line[as.scan.pos++];
    if (as.scan.line[as.scan.pos] == close) {
      ++as.scan.pos;
      as.token.closed = true;
    }
  }
  as.token.text[as.token.textLength] = 0;
  as.scan.operandStarted = true;
  return TOK_STRING;
}

}  // namespace

void resetLine(AsmState& as) {
  as.scan.mnemonicSeen = false;
  as.scan.operandStarted = false;
  as.scan.stringMode = false;
  as.scan.pushedToken = TOK_NONE;
}

// At the end of a line the scan stays at its newline (a comment is skipped up to it), so every
// further token of the line is the end again.
int nextToken(AsmState& as) {
  if (as.scan.stringMode) [[unlikely]] {
    as.scan.stringMode = false;
    return readString(as);
  }
  if (as.scan.pushedToken != TOK_NONE) {
    int t = as.scan.pushedToken;
    as.scan.pushedToken = TOK_NONE;
    return t;
  }
  for (;;) {
    char c = as.scan.line[as.scan.pos];
    switch (charClass(c)) {
      case CH_NAME: return readName(as);
      case CH_DIGIT:
      case CH_NUMBER_START: return readNumber(as);
      case CH_BLANK:
        while (as.scan.line[as.scan.pos] == ' ' || as.scan.line[as.scan.pos] == '\t') ++as.scan.pos;
        if (as.scan.mnemonicSeen) {
          if (as.scan.operandStarted) {
            skipToEnd(as);
            return TOK_EOL;
          }
          as.scan.operandStarted = true;
        } else if (as.scan.line[as.scan.pos] == '*' || as.scan.line[as.scan.pos] == ';') {
          skipToEnd(as);
          return TOK_EOL;
        }
        continue;
      case CH_PUNCT:
        if (c == '\n') return TOK_EOL;
        if (as.scan.pos == 0 && (c == '*' || c == ';')) {
          skipToEnd(as);
          return TOK_EOL;
        }
        if (c == '=' && (!as.scan.mnemonicSeen || as.machine->equAnywhere)) {
          ++as.scan.pos;
          as.scan.mnemonicSeen = true;
          as.token.cls = CLASS_EQU;
          return TOK_CLASS + CLASS_EQU;
        }
        ++as.scan.pos;
        return static_cast<unsigned char>(c);
      default:
        // The caret stands under the offending character.
        reportError(as, "Bad character in line.");
        ++as.scan.pos;
        return TOK_ERROR;
    }
  }
}

}  // namespace asmcore
