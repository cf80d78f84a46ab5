/*
 * Tells tokenised Applesoft programs from listings and converts each form into the other. Both
 * directions use one keyword table, in which a keyword's position plus 0x80 is its token.
 * Tokenising writes each line with an empty link and fills it in once the line's end is known;
 * listing follows those links and spells the tokens out. Links are absolute addresses, so a
 * program has to be checked and listed with the start address it was tokenised for. Nothing is
 * kept between calls.
 */
#include "sixdisk/applesoft.h"

#include <cstring>

#include "platform/bytes.h"

namespace sixdisk {

namespace {

// The keywords from token 0x80 up, in the order Applesoft's parser tries them.
// clang-format off
constexpr const char* KEYWORDS[] = {
    "END",    "FOR",   "NEXT",    "DATA",   "INPUT",  "DEL",    "DIM",    "READ",   "GR",
    "TEXT",   "PR#",   "IN#",     "CALL",   "PLOT",   "HLIN",   "VLIN",   "HGR2",   "HGR",
    "HCOLOR=", "HPLOT", "DRAW",   "XDRAW",  "HTAB",   "HOME",   "ROT=",   "SCALE=", "SHLOAD",
    "TRACE",  "NOTRACE", "NORMAL", "INVERSE", "FLASH", "COLOR=", "POP",    "VTAB",   "HIMEM:",
    "LOMEM:", "ONERR", "RESUME",  "RECALL", "STORE",  "SPEED=", "LET",    "GOTO",   "RUN",
    "IF",     "RESTORE", "&",     "GOSUB",  "RETURN", "REM",    "STOP",   "ON",     "WAIT",
    "LOAD",   "SAVE",  "DEF",     "POKE",   "PRINT",  "CONT",   "LIST",   "CLEAR",  "GET",
    "NEW",    "TAB(",  "TO",      "FN",     "SPC(",   "THEN",   "AT",     "NOT",    "STEP",
    "+",      "-",     "*",       "/",      "^",      "AND",    "OR",     ">",      "=",
    "<",      "SGN",   "INT",     "ABS",    "USR",    "FRE",    "SCRN(",  "PDL",    "POS",
    "SQR",    "RND",   "LOG",     "EXP",    "COS",    "SIN",    "TAN",    "ATN",    "PEEK",
    "LEN",    "STR$",  "VAL",     "ASC",    "CHR$",   "LEFT$",  "RIGHT$", "MID$",
};
// clang-format on
constexpr int TOKEN_COUNT = static_cast<int>(sizeof KEYWORDS / sizeof KEYWORDS[0]);
// Guards the number of entries (107) but not their order: two entries swapped would still compile
// and give wrong tokens both ways.
static_assert(TOKEN_COUNT == 0xEA - 0x80 + 1, "the tokens run from 0x80 to 0xEA");

constexpr uint8_t TOKEN_DATA = 0x83, TOKEN_REM = 0xB2, TOKEN_PRINT = 0xBA, TOKEN_AT = 0xC5,
                  TOKEN_ATN = 0xE1;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// The length in the line of keyword `k` spelled from `at` with blanks anywhere inside it, or 0.
size_t matchKeyword(const std::string& line, size_t at, const char* k) {
  // Blanks are skipped before each letter and counted in the result, so the caller can step
  // straight past the spelling: "G O TO" matches GOTO with length 6.
  size_t i = at;
  for (const char* p = k; *p; ++p) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size() || upper(line[i]) != *p) return 0;
    ++i;
  }
  return i - at;
}

// The characters after which listProgram puts a blank before a keyword that starts with a letter.
bool isWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '%' || c == '.' ||
         c == '"' || c == ')';
}

}  // namespace

bool isTokenisedProgram(const std::vector<uint8_t>& program, uint16_t start) {
  size_t at = 0;
  for (;;) {
    if (at + 2 > program.size()) return false;
    unsigned link = platform::readWord(program.data() + at);
    if (link == 0) return true;
    // A link must lead past the line's 4-byte head and stay inside the bytes. It therefore moves
    // forward each time, which is what ends the loop.
    if (link < start || link - start <= at + 4 || link - start > program.size()) return false;
    size_t end = link - start - 1;  // where the line's 0x00 must be
    for (size_t i = at + 4; i < end; ++i)
      if (program[i] == 0) return false;
    if (program[end] != 0) return false;
    at = end + 1;
  }
}

bool isListing(const std::vector<uint8_t>& text) {
  bool lineStart = true, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = text[i];
    if (c == '\n' || c == '\r') {
      lineStart = true;
      continue;
    }
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    if (lineStart && c != ' ' && c != '\t') {
      if (c < '0' || c > '9') return false;
      lineStart = false;
      any = true;
    }
  }
  // Empty or wholly blank text has no numbered line, so it is no listing.
  return any;
}

// On failure `program` is left with an unfinished chain that must not be used; `result` then names
// the line at fault.
TokeniseResult tokeniseListing(const std::vector<uint8_t>& text, std::vector<uint8_t>& program,
                               uint16_t start) {
  program.clear();
  TokeniseResult result;
  std::vector<std::string> lines(1);
  for (uint8_t c : text) {
    if (c == '\n' || c == '\r')
      lines.emplace_back();
    else
      lines.back() += c == '\t' ? ' ' : static_cast<char>(c);
  }
  // Below every line number, so that a first line numbered 0 passes the order check.
  long previous = -1;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) continue;  // blank lines between lines
    result.line = n + 1;
    unsigned number = 0;
    bool digits = false;
    while (i < line.size() && ((line[i] >= '0' && line[i] <= '9') || line[i] == ' ')) {
      if (line[i] != ' ') {
        digits = true;
        number = number * 10 + static_cast<unsigned>(line[i] - '0');
        // Tested after each digit, so the number cannot grow past 639999 and overflow, however
        // many digits are typed.
        if (number > APPLESOFT_MAX_LINE) {
          result.status = TokeniseStatus::LineNumberTooLarge;
          return result;
        }
      }
      ++i;
    }
    result.number = number;
    if (!digits) {
      result.status = TokeniseStatus::NoLineNumber;
      return result;
    }
    if (static_cast<long>(number) <= previous) {
      result.status = TokeniseStatus::LineOutOfOrder;
      return result;
    }
    previous = number;
    // Remembers where the link goes; it is written as 0 now because the line's length is not known
    // yet.
    size_t lineStart = program.size();
    program.insert(program.end(),
                   {0, 0, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)});
    bool inData = false;
    while (i < line.size()) {
      char c = line[i];
      // Comes before the DATA test, so a colon inside quotes does not end the DATA items.
      if (c == '"') {  // a string, kept as typed up to its closing quote or the line's end
        program.push_back('"');
        for (++i; i < line.size(); ++i) {
          program.push_back(static_cast<uint8_t>(line[i]));
          if (line[i] == '"') {
            ++i;
            break;
          }
        }
        continue;
      }
      if (inData) {  // DATA's items as typed, up to a colon outside quotes
        if (c == ':') inData = false;
        program.push_back(static_cast<uint8_t>(c));
        ++i;
        continue;
      }
      if (c == ' ') {
        ++i;
        continue;
      }
      if (c == '?') {
        program.push_back(TOKEN_PRINT);
        ++i;
        continue;
      }
      // The first match in table order wins, so HGR2 has to stand before HGR; otherwise "HGR2"
      // would become HGR and a 2.
      int token = -1;
      size_t length = 0;
      for (int t = 0; t < TOKEN_COUNT && token < 0; ++t)
        if ((length = matchKeyword(line, i, KEYWORDS[t])) > 0) token = 0x80 + t;
      // AT is found before ATN and would also swallow the T of TO. "ATN" therefore becomes one
      // token of length 3, while in "ATO9" the A is kept as a letter and TO is found on the next
      // pass.
      if (token == TOKEN_AT) {
        size_t j = i + length;
        while (j < line.size() && line[j] == ' ') ++j;
        if (j < line.size() && upper(line[j]) == 'N') {
          token = TOKEN_ATN;
          length = j + 1 - i;
        } else if (j < line.size() && upper(line[j]) == 'O') {
          token = -1;  // A, then TO
        }
      }
      if (token < 0) {
        program.push_back(static_cast<uint8_t>(upper(c)));
        ++i;
        continue;
      }
      program.push_back(static_cast<uint8_t>(token));
      i += length;
      if (token == TOKEN_REM) {
        program.insert(program.end(), line.begin() + static_cast<long>(i), line.end());
        i = line.size();
      }
      if (token == TOKEN_DATA) inData = true;
    }
    program.push_back(0);
    size_t next = start + program.size();
    if (next > 0xFFFF) {
      result.status = TokeniseStatus::TooLong;
      return result;
    }
    platform::writeWord(program.data() + lineStart, static_cast<uint16_t>(next));
  }
  program.insert(program.end(), {0, 0});
  result.line = 0;
  result.number = 0;
  return result;
}

// Does not refuse a damaged program: it lists what it can reach and stops where the chain breaks
// off.
std::string listProgram(const std::vector<uint8_t>& program, uint16_t start) {
  std::string out;
  size_t at = 0;
  while (at + 4 <= program.size()) {
    unsigned link = platform::readWord(program.data() + at);
    if (link == 0) break;
    out += std::to_string(platform::readWord(program.data() + at + 2)) + " ";
    size_t bodyStart = out.size();
    size_t i = at + 4;
    bool literal = false, inString = false;  // REM's rest; DATA's items up to a colon
    bool inData = false, afterName = false;  // the last byte a character outside strings
    for (; i < program.size() && program[i] != 0; ++i) {
      uint8_t b = program[i];
      if (literal || inString || inData || b < 0x80) {
        afterName = !literal && !inString && !inData;
        if (b == '"' && !literal) inString = !inString;
        if (b == ':' && inData && !inString) inData = false;
        out += static_cast<char>(b < 0x80 ? b : '?');
        continue;
      }
      if (b - 0x80 >= TOKEN_COUNT) {
        out += '?';
        continue;
      }
      const char* k = KEYWORDS[b - 0x80];
      // Right after a name's letters, PRINT spelled out could join them into another keyword
      // ("EX" + "PRINT" reads as EXP): there it is listed as "?", which tokenises to PRINT alone.
      size_t lastChar = out.find_last_not_of(' ');
      if (b == TOKEN_PRINT && lastChar != std::string::npos && lastChar >= bodyStart && afterName &&
          ((out[lastChar] >= 'A' && out[lastChar] <= 'Z') ||
           (out[lastChar] >= 'a' && out[lastChar] <= 'z'))) {
        out += '?';
        afterName = false;
        continue;
      }
      afterName = false;
      // Keywords made of signs need no blanks; words do. The bytes of 10FORI=1TO9 are listed as
      // "10 FOR I=1 TO 9": a blank after FOR because a name follows, and one on each side of TO
      // because of the digits.
      bool word = k[0] >= 'A' && k[0] <= 'Z';
      char last = k[std::strlen(k) - 1];
      if (word && out.size() > bodyStart && isWordChar(out.back())) out += ' ';
      out += k;
      if (b == TOKEN_REM) literal = true;
      if (b == TOKEN_DATA) inData = true;
      // A blank after a word ending in a letter when a name, a number, a string or another word
      // follows.
      uint8_t next = i + 1 < program.size() ? program[i + 1] : 0;
      bool nextIsWord = next >= 0x80
                            ? next - 0x80 < TOKEN_COUNT && KEYWORDS[next - 0x80][0] >= 'A' &&
                                  KEYWORDS[next - 0x80][0] <= 'Z'
                            : (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z') ||
                                  (next >= '0' && next <= '9') || next == '.' || next == '"';
      // REM and DATA are left out because their text is kept as typed: a blank added here would
      // become part of it when the listing is tokenised again.
      if (word && last >= 'A' && last <= 'Z' && nextIsWord && b != TOKEN_REM && b != TOKEN_DATA)
        out += ' ';
    }
    out += '\n';
    // A link that does not lead forward would repeat lines without end.
    if (link < start || link - start <= at) break;
    at = link - start;
  }
  return out;
}

}  // namespace sixdisk
