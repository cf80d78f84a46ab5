#include "machine/miniasm.h"

#include <cctype>
#include <cstring>
#include <map>
#include <vector>

namespace sixkit::machine {

namespace {

enum Form { IMP, IMM, ZP, ZPX, ZPY, ABS, ABX, ABY, IND, IZX, IZY, REL, FORMS };
constexpr uint8_t NO = 0xFF;  // 0xFF is no NMOS opcode, so it marks a missing form

struct Row {
  const char* name;
  uint8_t op[FORMS];
};

// IMP (also the accumulator form), IMM, ZP, ZP,X, ZP,Y, ABS, ABS,X, ABS,Y, (ABS), (ZP,X), (ZP),Y,
// REL.
constexpr Row ROWS[] = {
    {"adc", {NO, 0x69, 0x65, 0x75, NO, 0x6D, 0x7D, 0x79, NO, 0x61, 0x71, NO}},
    {"and", {NO, 0x29, 0x25, 0x35, NO, 0x2D, 0x3D, 0x39, NO, 0x21, 0x31, NO}},
    {"asl", {0x0A, NO, 0x06, 0x16, NO, 0x0E, 0x1E, NO, NO, NO, NO, NO}},
    {"bcc", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0x90}},
    {"bcs", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0xB0}},
    {"beq", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0xF0}},
    {"bit", {NO, NO, 0x24, NO, NO, 0x2C, NO, NO, NO, NO, NO, NO}},
    {"bmi", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0x30}},
    {"bne", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0xD0}},
    {"bpl", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0x10}},
    {"brk", {0x00, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"bvc", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0x50}},
    {"bvs", {NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, 0x70}},
    {"clc", {0x18, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"cld", {0xD8, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"cli", {0x58, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"clv", {0xB8, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"cmp", {NO, 0xC9, 0xC5, 0xD5, NO, 0xCD, 0xDD, 0xD9, NO, 0xC1, 0xD1, NO}},
    {"cpx", {NO, 0xE0, 0xE4, NO, NO, 0xEC, NO, NO, NO, NO, NO, NO}},
    {"cpy", {NO, 0xC0, 0xC4, NO, NO, 0xCC, NO, NO, NO, NO, NO, NO}},
    {"dec", {NO, NO, 0xC6, 0xD6, NO, 0xCE, 0xDE, NO, NO, NO, NO, NO}},
    {"dex", {0xCA, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"dey", {0x88, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"eor", {NO, 0x49, 0x45, 0x55, NO, 0x4D, 0x5D, 0x59, NO, 0x41, 0x51, NO}},
    {"inc", {NO, NO, 0xE6, 0xF6, NO, 0xEE, 0xFE, NO, NO, NO, NO, NO}},
    {"inx", {0xE8, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"iny", {0xC8, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"jmp", {NO, NO, NO, NO, NO, 0x4C, NO, NO, 0x6C, NO, NO, NO}},
    {"jsr", {NO, NO, NO, NO, NO, 0x20, NO, NO, NO, NO, NO, NO}},
    {"lda", {NO, 0xA9, 0xA5, 0xB5, NO, 0xAD, 0xBD, 0xB9, NO, 0xA1, 0xB1, NO}},
    {"ldx", {NO, 0xA2, 0xA6, NO, 0xB6, 0xAE, NO, 0xBE, NO, NO, NO, NO}},
    {"ldy", {NO, 0xA0, 0xA4, 0xB4, NO, 0xAC, 0xBC, NO, NO, NO, NO, NO}},
    {"lsr", {0x4A, NO, 0x46, 0x56, NO, 0x4E, 0x5E, NO, NO, NO, NO, NO}},
    {"nop", {0xEA, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"ora", {NO, 0x09, 0x05, 0x15, NO, 0x0D, 0x1D, 0x19, NO, 0x01, 0x11, NO}},
    {"pha", {0x48, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"php", {0x08, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"pla", {0x68, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"plp", {0x28, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"rol", {0x2A, NO, 0x26, 0x36, NO, 0x2E, 0x3E, NO, NO, NO, NO, NO}},
    {"ror", {0x6A, NO, 0x66, 0x76, NO, 0x6E, 0x7E, NO, NO, NO, NO, NO}},
    {"rti", {0x40, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"rts", {0x60, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"sbc", {NO, 0xE9, 0xE5, 0xF5, NO, 0xED, 0xFD, 0xF9, NO, 0xE1, 0xF1, NO}},
    {"sec", {0x38, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"sed", {0xF8, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"sei", {0x78, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"sta", {NO, NO, 0x85, 0x95, NO, 0x8D, 0x9D, 0x99, NO, 0x81, 0x91, NO}},
    {"stx", {NO, NO, 0x86, NO, 0x96, 0x8E, NO, NO, NO, NO, NO, NO}},
    {"sty", {NO, NO, 0x84, 0x94, NO, 0x8C, NO, NO, NO, NO, NO, NO}},
    {"tax", {0xAA, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"tay", {0xA8, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"tsx", {0xBA, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"txa", {0x8A, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"txs", {0x9A, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
    {"tya", {0x98, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO, NO}},
};

const Row* findRow(const std::string& name) {
  for (const Row& r : ROWS)
    if (name == r.name) return &r;
  return nullptr;
}

struct Assembler {
  uint8_t* image = nullptr;
  uint16_t base = 0;
  uint32_t size = 0;
  std::map<std::string, int> symbols;
  std::vector<bool> placed;
  int pass = 1;
  uint32_t pc = 0;
  int lineNo = 0;
  std::vector<bool> wide;  // pass 1's size decision for each instruction, by order
  size_t wideIndex = 0;
  std::string error;

  bool fail(const std::string& what) {
    if (error.empty()) error = "line " + std::to_string(lineNo) + ": " + what;
    return false;
  }

  bool emit(uint8_t v) {
    if (pass == 2) {
      if (pc < base || pc >= uint32_t{base} + size) return fail("byte outside the image");
      uint32_t at = pc - base;
      if (placed[at]) return fail("byte placed twice");
      placed[at] = true;
      image[at] = v;
    }
    ++pc;
    return true;
  }

  // An expression; known is false when it names a label not yet defined (pass 1).
  bool expr(const char*& s, int& value, bool& known) {
    int part = 0;  // 1: low byte, 2: high byte
    while (*s == ' ') ++s;
    if (*s == '<') part = 1, ++s;
    else if (*s == '>') part = 2, ++s;
    value = 0;
    known = true;
    int sign = 1;
    for (;;) {
      while (*s == ' ') ++s;
      int term = 0;
      if (*s == '$') {
        ++s;
        if (!std::isxdigit(static_cast<unsigned char>(*s))) return fail("bad hex number");
        while (std::isxdigit(static_cast<unsigned char>(*s)))
          term = term * 16 + (std::isdigit(static_cast<unsigned char>(*s)) ? *s - '0' : (std::tolower(*s) - 'a' + 10)), ++s;
      } else if (std::isdigit(static_cast<unsigned char>(*s))) {
        while (std::isdigit(static_cast<unsigned char>(*s))) term = term * 10 + (*s++ - '0');
      } else if (*s == '\'') {
        if (!s[1] || s[2] != '\'') return fail("bad character constant");
        term = static_cast<unsigned char>(s[1]) | 0x80;
        s += 3;
      } else if (std::isalpha(static_cast<unsigned char>(*s)) || *s == '_') {
        std::string name;
        while (std::isalnum(static_cast<unsigned char>(*s)) || *s == '_') name += *s++;
        auto it = symbols.find(name);
        if (it == symbols.end()) {
          if (pass == 2) return fail("unknown name " + name);
          known = false;
        } else {
          term = it->second;
        }
      } else {
        return fail("expression expected");
      }
      value += sign * term;
      while (*s == ' ') ++s;
      if (*s == '+') sign = 1, ++s;
      else if (*s == '-') sign = -1, ++s;
      else break;
    }
    if (part == 1) value &= 0xFF;
    if (part == 2) value = (value >> 8) & 0xFF;
    return true;
  }

  bool instruction(const Row& row, const char* s) {
    while (*s == ' ') ++s;
    Form form;
    int value = 0;
    bool known = true;
    if (!*s) {
      form = IMP;
    } else if (*s == '#') {
      ++s;
      if (!expr(s, value, known)) return false;
      form = IMM;
    } else if (*s == '(') {
      ++s;
      if (!expr(s, value, known)) return false;
      if (std::strncmp(s, ",x)", 3) == 0) form = IZX, s += 3;
      else if (std::strncmp(s, "),y", 3) == 0) form = IZY, s += 3;
      else if (*s == ')') form = IND, ++s;
      else return fail("bad indirect operand");
    } else {
      if (!expr(s, value, known)) return false;
      if (row.op[REL] != NO) {
        form = REL;
      } else {
        int index = 0;
        if (std::strncmp(s, ",x", 2) == 0) index = 1, s += 2;
        else if (std::strncmp(s, ",y", 2) == 0) index = 2, s += 2;
        bool isWide;
        if (pass == 1) {
          static constexpr Form ZP_FORMS[] = {ZP, ZPX, ZPY};
          isWide = !known || value > 0xFF || row.op[ZP_FORMS[index]] == NO;
          wide.push_back(isWide);
        } else {
          isWide = wide.at(wideIndex++);
        }
        static constexpr Form FORMS_BY[2][3] = {{ZP, ZPX, ZPY}, {ABS, ABX, ABY}};
        form = FORMS_BY[isWide][index];
      }
    }
    while (*s == ' ') ++s;
    if (*s) return fail("unexpected text after the operand");
    uint8_t op = row.op[form];
    if (op == NO) return fail(std::string("no such form of ") + row.name);
    if (!emit(op)) return false;
    switch (form) {
      case IMP: return true;
      case IMM: case ZP: case ZPX: case ZPY: case IZX: case IZY:
        if (pass == 2 && (value < -128 || value > 0xFF)) return fail("value out of range");
        return emit(static_cast<uint8_t>(value));
      case REL: {
        int offset = value - static_cast<int>(pc + 1);
        if (pass == 2 && (offset < -128 || offset > 127)) return fail("branch out of range");
        return emit(static_cast<uint8_t>(offset));
      }
      default:
        return emit(static_cast<uint8_t>(value)) && emit(static_cast<uint8_t>(value >> 8));
    }
  }

  bool data(const char* s, bool words) {
    for (;;) {
      while (*s == ' ') ++s;
      if (*s == '"' && !words) {
        for (++s; *s && *s != '"'; ++s)
          if (!emit(static_cast<uint8_t>(*s | 0x80))) return false;
        if (*s++ != '"') return fail("unterminated string");
      } else {
        int value;
        bool known;
        if (!expr(s, value, known)) return false;
        if (!emit(static_cast<uint8_t>(value))) return false;
        if (words && !emit(static_cast<uint8_t>(value >> 8))) return false;
      }
      while (*s == ' ') ++s;
      if (!*s) return true;
      if (*s++ != ',') return fail("',' expected");
    }
  }

  bool line(std::string text) {
    size_t semi = text.find(';');
    if (semi != std::string::npos) text.erase(semi);
    for (char& c : text)
      if (c == '\t') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const char* s = text.c_str();
    while (*s == ' ') ++s;
    if (!*s) return true;
    // label: or NAME = value
    const char* p = s;
    std::string name;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') name += *p++;
    const char* after = p;
    while (*after == ' ') ++after;
    if (!name.empty() && *after == '=') {
      ++after;
      int value;
      bool known;
      if (!expr(after, value, known)) return false;
      if (!known) return fail("an equate must name known values");
      symbols[name] = value;
      return true;
    }
    if (!name.empty() && *p == ':') {
      if (pass == 1) {
        if (symbols.count(name)) return fail("label defined twice: " + name);
        symbols[name] = static_cast<int>(pc);
      } else if (symbols[name] != static_cast<int>(pc)) {
        return fail("label moved between the passes: " + name);
      }
      s = p + 1;
      while (*s == ' ') ++s;
      if (!*s) return true;
    }
    std::string word;
    while (*s && *s != ' ') word += static_cast<char>(std::tolower(static_cast<unsigned char>(*s++)));
    if (word == ".org") {
      int value;
      bool known;
      if (!expr(s, value, known)) return false;
      if (!known) return fail(".org needs a known value");
      pc = static_cast<uint32_t>(value);
      return true;
    }
    if (word == ".byte") return data(s, false);
    if (word == ".word") return data(s, true);
    const Row* row = findRow(word);
    if (!row) return fail("unknown instruction " + word);
    return instruction(*row, s);
  }

  bool run(const std::string& source) {
    for (pass = 1; pass <= 2; ++pass) {
      pc = base;
      lineNo = 0;
      wideIndex = 0;
      size_t at = 0;
      while (at <= source.size()) {
        size_t end = source.find('\n', at);
        if (end == std::string::npos) end = source.size();
        ++lineNo;
        if (!line(source.substr(at, end - at))) return false;
        at = end + 1;
      }
    }
    return true;
  }
};

}  // namespace

MiniAsmResult miniAssemble(const std::string& source, uint8_t* image, uint16_t base, uint32_t size) {
  Assembler a;
  a.image = image;
  a.base = base;
  a.size = size;
  a.placed.assign(size, false);
  MiniAsmResult result;
  result.ok = a.run(source);
  result.error = a.error;
  if (result.ok) result.labels = a.symbols;
  return result;
}

}  // namespace sixkit::machine
