// Macros, conditional assembly and binary includes.
//
//   NAME    macro   NAME [PARAM,PARAM...]   lines up to endm are kept, not assembled
//           endm
//           NAME    ARG,ARG...              the kept lines, \1..\9 and \PARAM replaced by the
//                                           arguments, \@ by a number unique to the expansion
//           if EXPR / ifdef NAME / ifndef NAME, else, endif   nested, on absolute values
//           incbin  "FILE"[,OFFSET[,LENGTH]]  the file's bytes, searched for as instxt does
//
// All of them stand in the mnemonic position only, where no older source could have used them.
#include "asmcore/macros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "asmcore/emit.h"
#include "asmcore/expression.h"
#include "asmcore/lexer.h"
#include "asmcore/report.h"
#include "objfmt/module.h"

namespace asmcore {
namespace {

inline bool nameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_';
}
inline bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9'); }
inline bool blank(char c) { return c == ' ' || c == '\t'; }

inline char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The name in the mnemonic position of a line, in lower case ("" when the line has none: a
// comment, an empty line). `after` is where it ends.
std::string lineMnemonic(const AsmState& as, const char* line, int* after = nullptr) {
  int i = 0;
  if (line[0] == '*' || line[0] == ';') return "";
  if (nameStart(line[0])) {
    while (nameChar(line[i])) ++i;
    if (as.machine->colonLabels && line[i] == ':') ++i;
  }
  if (!blank(line[i])) return "";
  while (blank(line[i])) ++i;
  std::string name;
  if (!nameStart(line[i])) return "";
  while (nameChar(line[i])) name.push_back(lowerChar(line[i++]));
  if (after) *after = i;
  return name;
}

inline void skipRest(AsmState& as) {
  as.pos = as.lineLength;
  as.pushedToken = TOK_NONE;
}

// A line error that ends the statement without "SYNTAX ERROR" as well.
inline bool fail(AsmState& as, const std::string& message) {
  reportError(as, message.c_str());
  skipRest(as);
  return true;
}

bool isReserved(AsmState& as, const std::string& lower) {
  char buf[LOWER_NAME_SIZE + 8] = {};
  if (lower.size() > NAME_MAX_CHARS) return false;
  std::memcpy(buf, lower.data(), lower.size());
  const void* row = nullptr;
  return as.machine->lookupOpcode(buf, static_cast<int>(lower.size()), &row) >= 0;
}

// macro NAME [PARAM,...]: the lines up to endm become its body.
bool defineMacro(AsmState& as) {
  const char* line = as.line;
  int p = as.pos;
  while (blank(line[p])) ++p;
  if (!nameStart(line[p])) return fail(as, "macro needs a name");
  std::string name;
  while (nameChar(line[p])) name.push_back(lowerChar(line[p++]));
  if (isReserved(as, name))
    return fail(as, name + " is an instruction or directive, not a macro name");
  std::vector<std::string> params;
  while (blank(line[p])) ++p;
  if (line[p] != '\n' && line[p] != ';' && line[p] != '*') {
    for (;;) {
      if (!nameStart(line[p])) return fail(as, "macro parameters are names separated by commas");
      std::string param;
      while (nameChar(line[p])) param.push_back(line[p++]);
      if (std::find(params.begin(), params.end(), param) != params.end())
        return fail(as, "macro parameter " + param + " is named twice");
      params.push_back(param);
      if (params.size() > MACRO_PARAMS_MAX) return fail(as, "a macro takes at most 9 parameters");
      if (line[p] != ',') break;
      ++p;
    }
    if (line[p] != '\n' && !blank(line[p]))
      return fail(as, "macro parameters are names separated by commas");
  }
  skipRest(as);
  MacroDef* m = as.macros.find(name.data(), static_cast<int>(name.size()));
  if (m && m->pass == as.pass) return fail(as, "Multiply defined macro.");
  if (!m) {
    as.macros.defs.push_back(std::make_unique<MacroDef>());
    m = as.macros.defs.back().get();
    m->name = name;
    as.macros.byName[name] = m;
  }
  // A later pass defines it again from the same lines.
  m->params = std::move(params);
  m->body.clear();
  m->place = currentPlace(as);
  m->pass = as.pass;
  as.macros.defining = m;
  return true;
}

// A macro's name in the mnemonic position: its arguments are the operand field split at commas
// that stand outside double quotes and are not a character constant (',').
bool callMacro(AsmState& as) {
  const MacroDef* m = static_cast<const MacroDef*>(as.token.row);
  const char* line = as.line;
  int p = as.pos;
  while (blank(line[p])) ++p;
  std::vector<std::string> args;
  if (line[p] != '\n' && line[p] != ';') {
    std::string arg;
    bool quoted = false;
    for (char c; (c = line[p]) != '\n'; ++p) {
      if (!quoted && blank(c)) break;  // the rest is a comment
      if (c == '"') quoted = !quoted;
      if (!quoted && c == '\'' && line[p + 1] != '\n') {
        arg.push_back(c);
        arg.push_back(line[++p]);
        continue;
      }
      if (!quoted && c == ',') {
        args.push_back(arg);
        arg.clear();
        continue;
      }
      arg.push_back(c);
    }
    args.push_back(arg);
  }
  as.pos = p;
  if (args.size() > MACRO_PARAMS_MAX) return fail(as, "a macro takes at most 9 arguments");
  if (as.macros.expansions.size() >= MACRO_DEPTH_MAX) {
    // Every open expansion would fail the same way: the pass stops here.
    fail(as, "macros nested too deep (a macro that calls itself without end?)");
    as.macros.expansions.clear();
    as.endFlag = true;
    return true;
  }
  skipRest(as);
  as.macros.expansions.push_back(
      {m, 0, std::move(args), ++as.macros.serial, as.sources.files.size()});
  return true;
}

// The decision of an if line: taken from the first pass in later ones.
bool decide(AsmState& as, bool value) {
  if (as.pass > 1 && as.macros.decisionsUsed < as.macros.decisions.size())
    return as.macros.decisions[as.macros.decisionsUsed++];
  as.macros.decisions.push_back(value);
  ++as.macros.decisionsUsed;
  return value;
}

void openConditional(AsmState& as, bool value) {
  as.macros.conditionals.push_back({value, true, value, false, currentPlace(as)});
}

bool directiveIf(AsmState& as) {
  int end = parseExpression(as);
  if (end != TOK_EOL) {
    openConditional(as, decide(as, false));  // its else and endif still pair with it
    return false;
  }
  bool value = false;
  if (!exprIsAbsolute(as))
    reportError(as, "if needs an absolute value");
  else
    value = exprValue(as) != 0;
  openConditional(as, decide(as, value));
  return true;
}

bool directiveIfdef(AsmState& as, bool wanted) {
  int t = nextToken(as);
  if (t != TOK_SYMBOL || !endsStatement(nextToken(as))) {
    openConditional(as, decide(as, false));
    return false;
  }
  bool defined = as.token.symbol->kind != objfmt::SYM_UNDEFINED;
  openConditional(as, decide(as, defined == wanted));
  return true;
}

bool directiveElse(AsmState& as) {
  if (as.macros.conditionals.empty()) return fail(as, "else without if");
  Conditional& c = as.macros.conditionals.back();
  if (c.elseSeen) return fail(as, "else after else");
  c.elseSeen = true;
  c.taking = false;  // the if's lines were taken
  return endsStatement(nextToken(as));
}

bool directiveEndif(AsmState& as) {
  if (as.macros.conditionals.empty()) return fail(as, "endif without if");
  as.macros.conditionals.pop_back();
  return endsStatement(nextToken(as));
}

// incbin "FILE"[,OFFSET[,LENGTH]]: the bytes of a file, from OFFSET on (0), LENGTH of them (to
// the end of the file).
bool directiveIncbin(AsmState& as) {
  as.stringMode = true;
  if (nextToken(as) != TOK_STRING) return false;
  if (!as.token.closed || as.token.textLength == 0)
    return fail(as, "incbin needs a file name between quotes");
  std::string name(as.token.text, as.token.textLength);
  bool currentFirst = as.token.delimiter != '<';
  uint32_t offset = 0, length = 0;
  bool lengthGiven = false;
  int t = nextToken(as);
  if (t == ',') {
    int end = parseExpression(as);
    if (end != TOK_EOL && end != ',') return false;
    if (!exprIsAbsolute(as)) return fail(as, "incbin needs an absolute offset and length");
    offset = exprValue(as);
    if (end == ',') {
      if (parseExpression(as) != TOK_EOL) return false;
      if (!exprIsAbsolute(as)) return fail(as, "incbin needs an absolute offset and length");
      length = exprValue(as);
      lengthGiven = true;
    }
  } else if (!endsStatement(t)) {
    return false;
  }
  OwnedFile file = as.sources.openInserted(name, currentFirst);
  FILE* f = file.get();
  if (!f) return fail(as, "cannot open incbin file \"" + name + "\"");
  noteDependency(as, name);
  // A segment holds at most 64 KiB: more than that past the offset can never be taken.
  std::vector<uint8_t> data;
  uint8_t chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && data.size() <= offset + 0x10000u)
    data.insert(data.end(), chunk, chunk + got);
  bool readFailed = std::ferror(f) != 0;
  file.reset();
  if (readFailed) return fail(as, "cannot read incbin file \"" + name + "\"");
  if (offset > data.size()) {
    char message[64];
    std::snprintf(message, sizeof message, " (%zu bytes)", data.size());
    return fail(as, "incbin offset is past the end of \"" + name + "\"" + message);
  }
  if (!lengthGiven) length = static_cast<uint32_t>(data.size() - offset);
  if (offset + length > data.size()) {
    char message[96];
    std::snprintf(message, sizeof message, " (%zu bytes)", data.size());
    return fail(as, "incbin offset and length pass the end of \"" + name + "\"" + message);
  }
  for (uint32_t i = 0; i < length; ++i) emitByte(as, data[offset + i]);
  return true;
}

// \1..\9, \NAME and \@ of a body line replaced.
void expandLine(AsmState& as, const Expansion& e, const std::string& text) {
  std::string out;
  const MacroDef& m = *e.macro;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      continue;
    }
    char n = text[i + 1];
    if (n >= '1' && n <= '9') {
      size_t k = static_cast<size_t>(n - '1');
      if (k < e.args.size()) out += e.args[k];
      ++i;
    } else if (n == '@') {
      out += "__" + std::to_string(e.serial);
      ++i;
    } else if (nameStart(n)) {
      size_t j = i + 1;
      while (j < text.size() && nameChar(text[j])) ++j;
      std::string word = text.substr(i + 1, j - i - 1);
      auto at = std::find(m.params.begin(), m.params.end(), word);
      if (at == m.params.end()) {
        out.push_back(c);  // not a parameter: kept as written
        continue;
      }
      size_t k = static_cast<size_t>(at - m.params.begin());
      if (k < e.args.size()) out += e.args[k];
      i = j - 1;
    } else {
      out.push_back(c);
    }
  }
  // The body line keeps its newline at the end; a line grown past the limit is cut as a long
  // source line is.
  if (!out.empty() && out.back() == '\n') out.pop_back();
  bool cut = out.size() > static_cast<size_t>(LINE_MAX_CHARS);
  if (cut) out.resize(LINE_MAX_CHARS);
  std::memcpy(as.line, out.data(), out.size());
  as.line[out.size()] = '\n';
  as.line[out.size() + 1] = 0;
  as.lineLength = static_cast<int>(out.size());
  if (cut) {
    as.pos = 0;
    reportWarning(as, "the expanded line is longer than 118 characters; the rest is dropped");
  }
}

}  // namespace

void noteDependency(AsmState& as, const std::string& name) {
  if (!as.options.dependencyFile) return;
  if (std::find(as.options.dependencies.begin(), as.options.dependencies.end(), name) ==
      as.options.dependencies.end())
    as.options.dependencies.push_back(name);
}

bool assembleMacroDirective(AsmState& as, int cls) {
  switch (cls) {
    case CLASS_MACRO: return defineMacro(as);
    case CLASS_ENDM: return fail(as, "endm without macro");
    case CLASS_MACROCALL: return callMacro(as);
    case CLASS_IF: return directiveIf(as);
    case CLASS_IFDEF: return directiveIfdef(as, true);
    case CLASS_IFNDEF: return directiveIfdef(as, false);
    case CLASS_ELSE: return directiveElse(as);
    case CLASS_ENDIF: return directiveEndif(as);
    case CLASS_INCBIN: return directiveIncbin(as);
    default: return false;
  }
}

HeldLine interceptLine(AsmState& as) {
  if (as.macros.defining) {
    std::string name = lineMnemonic(as, as.line);
    if (name == "endm") {
      as.macros.defining = nullptr;
      return HeldLine::Kept;
    }
    if (as.atSourceEnd)
      return HeldLine::Assembled;  // the end of the source is assembled; the macro is reported
    if (name == "macro") {
      reportError(as, "macro inside a macro definition");
      return HeldLine::Kept;
    }
    as.macros.defining->body.push_back(as.line);
    return HeldLine::Kept;
  }
  if (as.macros.conditionals.empty() || as.macros.conditionals.back().taking)
    return HeldLine::Assembled;
  if (as.atSourceEnd) return HeldLine::Assembled;
  std::string name = lineMnemonic(as, as.line);
  Conditional& c = as.macros.conditionals.back();
  bool shown = c.parentTaking;  // the else and endif of an if whose lines are assembled are listed
  if (name == "if" || name == "ifdef" || name == "ifndef") {
    as.macros.conditionals.push_back({false, false, true, false, currentPlace(as)});
    return HeldLine::Skipped;
  }
  if (name == "else") {
    if (c.elseSeen) {
      if (c.parentTaking) reportError(as, "else after else");
    } else {
      c.elseSeen = true;
      c.taking = c.parentTaking && !c.done;
      c.done = true;
    }
    return shown ? HeldLine::Kept : HeldLine::Skipped;
  }
  if (name == "endif") {
    as.macros.conditionals.pop_back();
    return shown ? HeldLine::Kept : HeldLine::Skipped;
  }
  return HeldLine::Skipped;
}

bool nextExpansionLine(AsmState& as) {
  while (!as.macros.expansions.empty()) {
    Expansion& e = as.macros.expansions.back();
    if (as.sources.files.size() != e.fileDepth)
      return false;  // a file the expansion inserted comes first
    if (e.next == e.macro->body.size()) {
      as.macros.expansions.pop_back();
      continue;
    }
    if (++as.macros.expandedLines > EXPANDED_LINES_MAX) {
      char message[96];
      std::snprintf(message, sizeof message, "macro expansions passed %u lines",
                    EXPANDED_LINES_MAX);
      reportRunError(as, message);
      ++as.errorCount;
      as.macros.expansions.clear();
      as.endFlag = true;  // the run fails; nothing after this could be trusted
      return false;
    }
    const std::string& text = e.macro->body[e.next++];
    expandLine(as, e, text);
    return true;
  }
  return false;
}

void closeOpenBlocks(AsmState& as) {
  if (as.macros.defining) {
    reportErrorAt(as, as.macros.defining->place,
                  ("macro " + as.macros.defining->name + " has no endm").c_str());
    as.macros.defining = nullptr;
  }
  for (const Conditional& c : as.macros.conditionals)
    reportErrorAt(as, c.place, "if without endif");
  as.macros.conditionals.clear();
  as.macros.expansions.clear();
}

void resetMacroPass(AsmState& as) {
  as.macros.defining = nullptr;
  as.macros.expansions.clear();
  as.macros.conditionals.clear();
  as.macros.serial = 0;
  as.macros.expandedLines = 0;
  as.macros.decisionsUsed = 0;
  as.lineFromExpansion = false;
  as.atSourceEnd = false;
}

}  // namespace asmcore
