#include <cctype>
#include <memory>
#include <string_view>

#include "objfmt/filename.h"
#include "platform/cli.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "sixlink/link.h"
#include "sixlink/pass1.h"
#include "sixlink/pass2.h"
#include "sixlink/run.h"
#include "sixlink/symfiles.h"

namespace sixlink {

namespace {

// Where words come from: the command line, and for a while a command file.
struct Words {
  const std::vector<std::string>& args;
  size_t next = 0;
  FILE* file = nullptr;
  std::string fileName;
  bool fileEnded = false;
  std::string pending;  // a word looked at ahead (peekWord) and not yet taken
  bool havePending = false;
  ~Words() {
    if (file) std::fclose(file);
  }
};

// A word of a command file: separated by spaces, tabs and line ends; bytes are taken 7-bit,
// CR and NUL dropped, Ctrl-Z ends the file. false when the file has no more words.
// Words, the output and first input names, the library prefix and built library names are
// taken at any length: cutting a name would only open or write some other file.
bool commandFileWord(Words& w, std::string& word) {
  word.clear();
  while (!w.fileEnded) {
    int c = std::getc(w.file);
    if (c == EOF) {
      w.fileEnded = true;
      break;
    }
    c &= 0x7F;
    if (c == 0x1A) {
      w.fileEnded = true;
      break;
    }
    if (c == '\r' || c == 0) continue;
    if (c == ' ' || c == '\t' || c == '\n') {
      if (!word.empty()) return true;
      continue;
    }
    word.push_back(static_cast<char>(c));
  }
  return !word.empty();
}

void closeCommandFile(Words& w) {
  if (w.file) std::fclose(w.file);
  w.file = nullptr;
}

// A plain word: false when the words are over.
bool nextWord(Words& w, std::string& word) {
  if (w.havePending) {
    word = std::move(w.pending);
    w.havePending = false;
    return true;
  }
  if (w.file) {
    if (commandFileWord(w, word)) return true;
    closeCommandFile(w);
  }
  if (w.next >= w.args.size()) return false;
  word = w.args[w.next++];
  return true;
}

// The next plain word without taking it: false when the words are over.
bool peekWord(Words& w, std::string& word) {
  if (!w.havePending && !nextWord(w, w.pending)) return false;
  w.havePending = true;
  word = w.pending;
  return true;
}

// An option's value: false after a fatal message.
bool valueWord(Link& link, Words& w, std::string& word) {
  if (w.havePending) return nextWord(w, word);
  if (w.file) {
    if (commandFileWord(w, word)) return true;
    closeCommandFile(w);
    fatal(link.msg, "too few arguments in -f file: %s", w.fileName.c_str());
    return false;
  }
  if (w.next >= w.args.size()) {
    fatal(link.msg, "too few arguments in command line.");
    return false;
  }
  word = w.args[w.next++];
  return true;
}

// Hex digits up to the first other character, low 16 bits kept; no digits give 0.
uint16_t parseHex(const std::string& s, size_t& used) {
  uint32_t v = 0;
  used = 0;
  while (used < s.size() && std::isxdigit(static_cast<unsigned char>(s[used]))) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[used])));
    v = ((v << 4) | static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10)) & 0xFFFF;
    ++used;
  }
  return static_cast<uint16_t>(v);
}

uint16_t parseHex(const std::string& s) {
  size_t used;
  return parseHex(s, used);
}

bool hexOption(Link& link, Words& w, uint16_t& value, bool& given, const char* name) {
  std::string word;
  if (!valueWord(link, w, word)) return false;
  if (given) warning(link.msg, "Multiple %s options.", name);
  value = parseHex(word);
  given = true;
  return true;
}

// The code start as it stands while options are read, for turning holes into offsets.
uint16_t codeStartNow(const Link& link) {
  if (link.opt.codeGiven) return link.opt.codeStart;
  return static_cast<uint16_t>((link.opt.baseGiven ? link.opt.base : 0x800) + 3);
}

bool holeOption(Link& link, Words& w) {
  std::string word;
  if (!valueWord(link, w, word)) return false;
  size_t used;
  const uint16_t start = parseHex(word, used);
  const size_t comma = word.find(',');
  if (comma == std::string::npos) {
    fatal(link.msg, "Must be ',' between start and end of hole");
    return false;
  }
  const uint16_t end = parseHex(word.substr(comma + 1));
  if (link.opt.holes == MAX_HOLES) {
    // The area table has room for four holes; ignoring a fifth could place code inside it.
    fatal(link.msg, "More than %d holes.", MAX_HOLES);
    return false;
  }
  ++link.opt.holes;
  const uint16_t c = codeStartNow(link);
  return addHole(link, static_cast<uint16_t>(start - c), static_cast<uint16_t>(end - c));
}

bool endsWithMap(const std::string& word) {
  return word.size() > 4 && word.compare(0, 1, "-") != 0 && word.compare(0, 1, "+") != 0 &&
         std::tolower(static_cast<unsigned char>(word[word.size() - 1])) == 'p' &&
         std::tolower(static_cast<unsigned char>(word[word.size() - 2])) == 'a' &&
         std::tolower(static_cast<unsigned char>(word[word.size() - 3])) == 'm' &&
         word[word.size() - 4] == '.';
}

// The message layout that the environment and the --diagnostics words ask for; false after a
// fatal message for a value that is neither gnu nor classic.
bool chooseLayout(Link& link, const std::vector<std::string>& words) {
  platform::DiagnosticsLayout layout;
  std::string bad;
  if (!platform::chooseDiagnostics(words, layout, bad)) {
    fatal(link.msg, "unknown --diagnostics value %s (gnu or classic)", bad.c_str());
    return false;
  }
  link.msg.gnu = layout == platform::DiagnosticsLayout::Gnu;
  return true;
}

// Words that begin with "--": the options of this linker's own, each a whole word.
bool longOption(Link& link, Words& w, const std::string& word) {
  // Already applied from the command line; one from a command file takes effect here.
  if (platform::isDiagnosticsOption(word)) return chooseLayout(link, {word});
  if (word.compare(0, 6, "--map=") == 0) {
    link.opt.mapName = word.substr(6);
    return true;
  }
  if (word == "--map") return valueWord(link, w, link.opt.mapName);
  // Taken letter by letter, "--verbose" would set -v, -r and -b and eat two words.
  fatal(link.msg,
        "unknown option %s (options are single letters after - or +; sixlink --help "
        "lists them)",
        word.c_str());
  return false;
}

bool minusGroup(Link& link, Words& w, const std::string& group) {
  uint16_t x = 0;
  bool xGiven = false;
  for (size_t i = 1; i < group.size(); ++i) {
    const char typed = group[i];
    switch (std::tolower(static_cast<unsigned char>(typed))) {
      case 'b':
        if (!hexOption(link, w, link.opt.base, link.opt.baseGiven, "-B")) return false;
        break;
      case 'c':
        if (!hexOption(link, w, link.opt.codeStart, link.opt.codeGiven, "-C")) return false;
        break;
      case 'd':
        if (!hexOption(link, w, link.opt.dataStart, link.opt.dataGiven, "-D")) return false;
        break;
      case 'u':
        if (!hexOption(link, w, link.opt.udataStart, link.opt.udataGiven, "-U")) return false;
        break;
      case 's':
        if (!hexOption(link, w, link.opt.stackTop, link.opt.stackGiven, "-S")) return false;
        break;
      case 'x':
        xGiven = link.opt.xNonZero;
        if (!hexOption(link, w, x, xGiven, "-X")) return false;
        if (x != 0) link.opt.xNonZero = true;
        break;
      case 'o': {
        std::string word;
        if (!valueWord(link, w, word)) return false;
        link.opt.outputName = word;
        break;
      }
      case 'f': {
        if (w.file) {
          fatal(link.msg, "Cannot have nested -f options.");
          return false;
        }
        std::string word;
        if (!valueWord(link, w, word)) return false;
        w.file = platform::openRead(word);
        if (!w.file) {
          fatal(link.msg, "Cannot open -f file: %s", word.c_str());
          return false;
        }
        w.fileName = word;
        w.fileEnded = false;
        if (platform::FileId id; platform::fileIdOf(w.file, id)) {
          link.inputs.ids.emplace(id, static_cast<uint32_t>(link.inputs.names.size()));
          link.inputs.names.push_back(word);
        }
        break;
      }
      case 'l': return readInputFile(link, link.opt.libraryPrefix + group.substr(i + 1) + ".lib");
      case 't': link.opt.writeSym = true; break;
      case 'r': link.opt.writeRsm = true; break;
      case 'v': link.msg.verbose = true; break;
      case 'm': {
        // "-m NAME.map" (the next word ends in .map) asks for a map; before any other word, or
        // when it is not the last letter of its group, -m keeps its meaning: no common-block
        // warnings.
        std::string next;
        if (i + 1 == group.size() && peekWord(w, next) && endsWithMap(next)) {
          (void)nextWord(w, link.opt.mapName);
          break;
        }
        link.opt.quietCommons = true;
        break;
      }
      case 'n': link.opt.linkDespiteErrors = true; break;
      default: warning(link.msg, "unknown - option '%c'", typed); break;
    }
  }
  return true;
}

bool plusGroup(Link& link, Words& w, const std::string& group) {
  for (size_t i = 1; i < group.size(); ++i) {
    const char typed = group[i];
    std::string word;
    switch (std::tolower(static_cast<unsigned char>(typed))) {
      case 'b': break;
      case 'c':
        if (!valueWord(link, w, word)) return false;
        link.opt.memryCode = parseHex(word);
        break;
      case 'd':
        if (!valueWord(link, w, word)) return false;
        link.opt.memryData = parseHex(word);
        break;
      case 'h':
        if (!holeOption(link, w)) return false;
        break;
      case 's':
        if (link.opt.baseGiven) warning(link.msg, "Multiple %s options.", "-B");
        link.opt.base = 0x2000;
        link.opt.baseGiven = true;
        break;
      default: warning(link.msg, "unknown + option '%c'", typed); break;
    }
  }
  return true;
}

void closeWords(Words& w) { closeCommandFile(w); }

// The files the command line names, as the word loop will meet them: the inputs in order (the
// plain words and -lNAME's libraries, passing over the words options take as values) and the
// outputs it will write (the program, NAME.sym with -t, NAME.rsm with -r, a map). Words of a
// command file are not known yet; an -m whose next word ends in .map takes it. A guess that
// turns out wrong costs only time: pass one opens a file it meets that is not the one expected,
// and an output not guessed has its leftovers looked for when it is created.
struct NamedFiles {
  std::vector<std::string> inputs, outputs;
};

NamedFiles namedFiles(const std::vector<std::string>& args, const std::string& libraryPrefix) {
  NamedFiles named;
  std::string output, firstInput, mapName;
  bool sym = false, rsm = false;
  std::string takers;  // the letters whose values come next, in order ('o', 'm' keep theirs)
  for (size_t k = 0; k < args.size(); ++k) {
    const std::string& word = args[k];
    if (!takers.empty()) {
      if (takers[0] == 'o') output = word;
      if (takers[0] == 'm') mapName = word;
      takers.erase(0, 1);
      continue;
    }
    if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
      if (word == "--map") takers += 'm';
      if (word.compare(0, 6, "--map=") == 0) mapName = word.substr(6);
      continue;
    }
    if (word.empty() || (word[0] != '-' && word[0] != '+')) {
      if (firstInput.empty()) firstInput = word;
      named.inputs.push_back(word);
      continue;
    }
    for (size_t i = 1; i < word.size(); ++i) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i])));
      if (word[0] == '+') {
        if (c == 'c' || c == 'd' || c == 'h') takers += c;
      } else if (c == 'l') {
        named.inputs.push_back(libraryPrefix + word.substr(i + 1) + ".lib");
        break;
      } else if (std::string_view("bcdusxof").find(c) != std::string_view::npos) {
        takers += c;
      } else if (c == 'm' && i + 1 == word.size() && k + takers.size() + 1 < args.size() &&
                 endsWithMap(args[k + takers.size() + 1])) {
        takers += 'm';
      } else if (c == 't') {
        sym = true;
      } else if (c == 'r') {
        rsm = true;
      }
    }
  }
  // Without -o the program is named after the first input; an overlay's ".ovr" is known only
  // once its root module is read.
  if (output.empty() && !firstInput.empty()) output = objfmt::replaceExtension(firstInput, "");
  if (!output.empty()) {
    named.outputs.push_back(output);
    if (sym) named.outputs.push_back(objfmt::replaceExtension(output, ".sym"));
    if (rsm) named.outputs.push_back(objfmt::replaceExtension(output, ".rsm"));
  }
  if (!mapName.empty()) named.outputs.push_back(mapName);
  return named;
}

// An output replaces an existing file only under its exact name (outputs are created as built),
// so a file found only by a case-blind match is no danger. Its device and inode are looked up
// among those the inputs had when they were opened.
bool overwritesInput(Link& link, const std::string& output) {
  platform::FileId id;
  if (!platform::fileIdOf(output, id)) return false;
  const auto it = link.inputs.ids.find(id);
  if (it == link.inputs.ids.end()) return false;
  fatal(link.msg, "Output file %s would overwrite the input %s.", output.c_str(),
        link.inputs.names[it->second].c_str());
  return true;
}

// The program, NAME.sym and NAME.rsm are checked before any of them is created.
bool outputsSpareInputs(Link& link) {
  link.msg.fileCurrent = false;
  if (overwritesInput(link, link.opt.outputName)) return false;
  if (link.opt.writeSym &&
      overwritesInput(link, objfmt::replaceExtension(link.opt.outputName, ".sym")))
    return false;
  if (link.opt.writeRsm &&
      overwritesInput(link, objfmt::replaceExtension(link.opt.outputName, ".rsm")))
    return false;
  if (!link.opt.mapName.empty() && overwritesInput(link, link.opt.mapName)) return false;
  return true;
}

// A failed link in the image format that the output name's extension chose (the first input
// "my.game.r" gives the output "my.game"; "-o H.BIN") says why it was an image.
void explainImageFormat(Link& link) {
  if (link.format.kind != OutputFormat::Image) return;
  link.msg.fileCurrent = false;
  hint(link.msg,
       "The output %s is linked as a bare image (no header, base %04x) because its "
       "extension .%s names no output format; for a program with its 4-byte header, "
       "give a name without an extension with -o.",
       link.opt.outputName.c_str(), link.opt.base,
       objfmt::fileExtension(link.opt.outputName).c_str());
}

// The run after the words: pass one's end, the summary, the symbol files and pass two.
int finishLink(Link& link) {
  note(link.msg, "pass2 (%d)", PAGE_BUFFERS);
  if (link.opt.outputName.empty())
    link.opt.outputName =
        objfmt::replaceExtension(link.opt.firstInput, link.layout.defaultExtension);
  if (!outputsSpareInputs(link)) return EXIT_AFTER_FATAL;
  chooseFormat(link);
  finishPassOne(link);
  if (!checkAddresses(link)) return EXIT_AFTER_FATAL;
  if (link.opt.writeSym && !writeSymbolFile(link)) return EXIT_AFTER_FATAL;
  if (link.opt.writeRsm && !writeRootSymbolModule(link)) return EXIT_AFTER_FATAL;
  if (!link.opt.mapName.empty() && !writeMapFile(link)) return EXIT_AFTER_FATAL;
  if ((link.msg.errors == 0 || link.opt.linkDespiteErrors) && !runPassTwo(link))
    return EXIT_AFTER_FATAL;
  const unsigned errors = link.msg.errors;
  // A count whose low 8 bits are 0 must still not read as success.
  return errors == 0 ? 0 : (errors & 0xFF) ? static_cast<int>(errors & 0xFF) : 255;
}

// The run itself; runLink ends the leftover sweep it started whichever way it ends.
int linkWords(const std::vector<std::string>& args, FILE* out, FILE* err) {
  const auto owned = std::make_unique<Link>();  // large (page table and buffers): off the stack
  Link& link = *owned;
  link.msg.out = out;
  link.msg.err = err;
  if (!platform::quietRun()) std::fprintf(out, "Orvek C Linker v3.2a 6-30-86\n");
  // Read before the other words, so that every message is in the layout asked for.
  if (!chooseLayout(link, args)) return EXIT_AFTER_FATAL;
  startPassOne(link);
  link.opt.libraryPrefix = platform::getEnv("ORVLIB65");
  NamedFiles named = namedFiles(args, link.opt.libraryPrefix);
  // Reading the output's directory for a killed run's leftovers overlaps pass one.
  platform::clearLeftoversAhead(std::move(named.outputs));
  startReadingAhead(link.inputs.ahead, std::move(named.inputs));
  // Room for every file the command line names, and its two work records.
  const size_t files = link.inputs.ahead.files->names().size();
  link.inputs.names.reserve(files);
  link.inputs.ids.reserve(files);
  link.inputs.work.reserve(2 * files);
  Words w{args, 0, nullptr, std::string(), false, std::string(), false};
  std::string word;
  while (!link.msg.fatal && nextWord(w, word)) {
    if (word.size() > 2 && word[0] == '-' && word[1] == '-') {
      longOption(link, w, word);
      continue;
    }
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
      if (word[0] == '-')
        minusGroup(link, w, word);
      else
        plusGroup(link, w, word);
      continue;
    }
    if (link.opt.firstInput.empty()) link.opt.firstInput = word;
    readInputFile(link, word);
  }
  closeWords(w);
  if (link.msg.fatal) return EXIT_AFTER_FATAL;
  if (link.opt.firstInput.empty()) {
    fatal(link.msg, "No input given!");
    return EXIT_AFTER_FATAL;
  }
  const int code = finishLink(link);
  if (code != 0) explainImageFormat(link);
  return code;
}

}  // namespace

int runLink(const std::vector<std::string>& args, FILE* out, FILE* err) {
  const int code = linkWords(args, out, err);
  platform::finishLeftoverSweep();
  return code;
}

}  // namespace sixlink
