#include "machine/miniasm.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "isa/opcodes.h"

namespace machine {

namespace {

// The forms of the firmware's syntax; Row::op holds an opcode for each, in this order.
enum class Form : uint8_t {
  Implied,
  Immediate,
  ZeroPage,
  ZeroPageX,
  ZeroPageY,
  Absolute,
  AbsoluteX,
  AbsoluteY,
  Indirect,
  IndexedIndirect,
  IndirectIndexed,
  Relative,
};
constexpr size_t FORM_COUNT = static_cast<size_t>(Form::Relative) + 1;
constexpr uint8_t NO = 0xFF;  // 0xFF is no NMOS opcode, so it marks a missing form

struct Row {
  std::string name;
  uint8_t op[FORM_COUNT];
  uint8_t& of(Form form) { return op[static_cast<size_t>(form)]; }
  uint8_t of(Form form) const { return op[static_cast<size_t>(form)]; }
};

// The form the firmware's syntax writes for an addressing mode of the shared table; none for
// the 65C02's own modes, which the firmware does not use.
std::optional<Form> formOf(isa::Mode mode) {
  switch (mode) {
    case isa::Mode::Implied:
    case isa::Mode::Accumulator: return Form::Implied;
    case isa::Mode::Immediate: return Form::Immediate;
    case isa::Mode::ZeroPage: return Form::ZeroPage;
    case isa::Mode::ZeroPageX: return Form::ZeroPageX;
    case isa::Mode::ZeroPageY: return Form::ZeroPageY;
    case isa::Mode::Absolute: return Form::Absolute;
    case isa::Mode::AbsoluteX: return Form::AbsoluteX;
    case isa::Mode::AbsoluteY: return Form::AbsoluteY;
    case isa::Mode::Indirect: return Form::Indirect;
    case isa::Mode::IndexedIndirect: return Form::IndexedIndirect;
    case isa::Mode::IndirectIndexed: return Form::IndirectIndexed;
    case isa::Mode::Relative: return Form::Relative;
    default: return std::nullopt;
  }
}

// The opcodes of a mnemonic in each form, from the one instruction table the assembler and the
// disassembler read too, NMOS forms only, so that the firmware runs on both cores. False for a
// name the 6502 does not have.
bool findRow(const std::string& name, Row& row) {
  bool found = false;
  row.name = name;
  for (uint8_t& op : row.op) op = NO;
  for (int op = 0; op < 256; ++op) {
    const isa::Decoded& d = isa::decodeOpcode(static_cast<uint8_t>(op));
    if (!d.mnemonic || d.cmosOnly || name != d.mnemonic) continue;
    const std::optional<Form> form = formOf(d.mode);
    if (!form) continue;
    row.of(*form) = static_cast<uint8_t>(op);
    found = true;
  }
  return found;
}

struct Assembler {
  std::span<uint8_t> image;
  uint16_t base = 0;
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
      if (pc < base || pc >= uint32_t{base} + image.size()) return fail("byte outside the image");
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
    if (*s == '<')
      part = 1, ++s;
    else if (*s == '>')
      part = 2, ++s;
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
          term = term * 16 + (std::isdigit(static_cast<unsigned char>(*s))
                                  ? *s - '0'
                                  : (std::tolower(*s) - 'a' + 10)),
          ++s;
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
      if (*s == '+')
        sign = 1, ++s;
      else if (*s == '-')
        sign = -1, ++s;
      else
        break;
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
      form = Form::Implied;
    } else if (*s == '#') {
      ++s;
      if (!expr(s, value, known)) return false;
      form = Form::Immediate;
    } else if (*s == '(') {
      ++s;
      if (!expr(s, value, known)) return false;
      if (std::strncmp(s, ",x)", 3) == 0)
        form = Form::IndexedIndirect, s += 3;
      else if (std::strncmp(s, "),y", 3) == 0)
        form = Form::IndirectIndexed, s += 3;
      else if (*s == ')')
        form = Form::Indirect, ++s;
      else
        return fail("bad indirect operand");
    } else {
      if (!expr(s, value, known)) return false;
      if (row.of(Form::Relative) != NO) {
        form = Form::Relative;
      } else {
        int index = 0;
        if (std::strncmp(s, ",x", 2) == 0)
          index = 1, s += 2;
        else if (std::strncmp(s, ",y", 2) == 0)
          index = 2, s += 2;
        bool isWide;
        if (pass == 1) {
          static constexpr Form ZP_FORMS[] = {Form::ZeroPage, Form::ZeroPageX, Form::ZeroPageY};
          isWide = !known || value > 0xFF || row.of(ZP_FORMS[index]) == NO;
          wide.push_back(isWide);
        } else {
          isWide = wide.at(wideIndex++);
        }
        static constexpr Form FORMS_BY[2][3] = {{Form::ZeroPage, Form::ZeroPageX, Form::ZeroPageY},
                                                {Form::Absolute, Form::AbsoluteX, Form::AbsoluteY}};
        form = FORMS_BY[isWide][index];
      }
    }
    while (*s == ' ') ++s;
    if (*s) return fail("unexpected text after the operand");
    uint8_t op = row.of(form);
    if (op == NO) return fail(std::string("no such form of ") + row.name);
    if (!emit(op)) return false;
    switch (form) {
      case Form::Implied: return true;
      case Form::Immediate:
      case Form::ZeroPage:
      case Form::ZeroPageX:
      case Form::ZeroPageY:
      case Form::IndexedIndirect:
      case Form::IndirectIndexed:
        if (pass == 2 && (value < -128 || value > 0xFF)) return fail("value out of range");
        return emit(static_cast<uint8_t>(value));
      case Form::Relative: {
        int offset = value - static_cast<int>(pc + 1);
        if (pass == 2 && (offset < -128 || offset > 127)) return fail("branch out of range");
        return emit(static_cast<uint8_t>(offset));
      }
      default: return emit(static_cast<uint8_t>(value)) && emit(static_cast<uint8_t>(value >> 8));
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
    while (*s && *s != ' ')
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(*s++)));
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
    Row row;
    if (!findRow(word, row)) return fail("unknown instruction " + word);
    return instruction(row, s);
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

MiniAsmResult miniAssemble(const std::string& source, std::span<uint8_t> image, uint16_t base) {
  Assembler a;
  a.image = image;
  a.base = base;
  a.placed.assign(image.size(), false);
  MiniAsmResult result;
  result.ok = a.run(source);
  result.error = a.error;
  if (result.ok) result.labels = a.symbols;
  return result;
}

}  // namespace machine
