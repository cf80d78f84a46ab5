/*
 * Reads the command line into an Options and refuses combinations that cannot work. One pass over
 * the arguments stores each option and collects everything else as positional. The checks that
 * involve several options come after that pass, so the order of the arguments does not matter to
 * them. The first fault ends the parse with a message and the usage text.
 */
#include "sixrun/options.h"

#include <algorithm>
#include <cstring>

#include "sixrun/program.h"

namespace sixrun {

const char* const SIXRUN_USAGE =
    "usage: sixrun PROGRAM [options]        sixlink's output (4-byte header: load address, "
    "length)\n"
    "       sixrun IMAGE -a ADDRESS [options]   a bare image loaded at ADDRESS\n"
    "       sixrun DISK.dsk NAME [options]  the B file NAME of a DOS 3.3 disk image\n"
    "  -g ADDRESS          start there instead of at the load address\n"
    "  -c                  a 65C02 instead of the NMOS 6502\n"
    "  --machine iie|bare  an enhanced Apple IIe with our own firmware (default), or 64 KB of RAM\n"
    "  --sym FILE.sym      sixlink's symbol table: labels in messages and the trace\n"
    "  --text              print the text screen at the end\n"
    "  --screen FILE.png   save the screen at the end (560 x 384); with --screen-at or \\s in\n"
    "                      the keys also FILE-1.png, FILE-2.png, ... at those points\n"
    "  --screen-at CYCLES  save a screen when the run reaches CYCLES (more than once allowed)\n"
    "  --mono              show double hi-res as a monochrome monitor does\n"
    "  --keys TEXT         keys to type (\\r Return, \\e Esc, \\t Tab, \\\\, \\xNN, \\s a screen)\n"
    "  --keys-file FILE    the same from a file, each line end a Return\n"
    "  --cycles N          stop after N cycles (exit 5)\n"
    "  --trace[=FILE]      one line an instruction, to FILE or standard error\n"
    "  --sound FILE.wav    the speaker's clicks at 44.1 kHz\n"
    "  --window            show the screen live in a window, the keyboard as the Apple II's\n"
    "exit: 0 returned or exited, 3 BRK, 4 a jump to itself, 5 cycle limit,\n"
    "      6 undocumented opcode or missing ROM, 1 unreadable or refused input, 2 bad command "
    "line\n";

namespace {

// Returns false in every case, so that parseOptions can report and give up in one statement.
bool fail(FILE* err, const std::string& message) {
  std::fprintf(err, "sixrun: %s\n%s", message.c_str(), SIXRUN_USAGE);
  return false;
}

// Accepts decimal digits alone: no sign, space or suffix, and not an empty text. `value` is
// written only on success.
bool parseCount(const char* text, uint64_t& value) {
  if (!*text) return false;
  uint64_t v = 0;
  for (const char* p = text; *p; ++p) {
    // The bound is tested before multiplying, so v * 10 + 9 cannot wrap. It refuses a little
    // early: the largest count taken is 18446744073709551609, six below UINT64_MAX.
    if (*p < '0' || *p > '9' || v > (UINT64_MAX - 9) / 10) return false;
    v = v * 10 + static_cast<unsigned>(*p - '0');
  }
  value = v;
  return true;
}

}  // namespace

// Fields whose options are absent keep the values `o` came in with, so the caller passes a default
// Options. When an option that holds one value is repeated, the last one wins. After a fault `o`
// may be partly filled.
bool parseOptions(int argc, char** argv, Options& o, FILE* err) {
  std::vector<std::string> positional;
  bool ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves the loop's index past it. The value
    // is not inspected, so in "--keys -c" the keys are "-c" and the 65C02 is not chosen.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    // A lone "-" and an empty argument count as positional, and so does everything after "--",
    // which lets a program's name begin with a dash.
    if (ended || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
    } else if (arg == "--") {
      ended = true;
    } else if (arg == "-a" || arg == "-g") {
      if (!value(v)) return fail(err, arg + " needs an address");
      unsigned address = 0;
      bool pastTop = false;
      // parseAddress leaves pastTop false for text that is no number, which picks between the two
      // messages.
      if (!parseAddress(v, address, pastTop))
        return fail(err, pastTop ? arg + " " + v + ": the address is past 0xFFFF"
                                 : arg + " " + v + ": not an address (0x0800, $0800 or 2048)");
      if (arg == "-a") {
        o.bare = true;
        o.loadAddress = address;
      } else {
        o.hasStart = true;
        o.start = address;
      }
    } else if (arg == "-c") {
      o.cmos = true;
    } else if (arg == "--machine") {
      if (!value(v) || (v != "iie" && v != "bare")) return fail(err, "--machine takes iie or bare");
      o.iie = v == "iie";
    } else if (arg == "--sym") {
      if (!value(o.symFile)) return fail(err, "--sym needs a file");
    } else if (arg == "--text") {
      o.text = true;
    } else if (arg == "--screen") {
      if (!value(o.screenFile)) return fail(err, "--screen needs a file name");
    } else if (arg == "--screen-at") {
      uint64_t at = 0;
      if (!value(v) || !parseCount(v.c_str(), at))
        return fail(err, "--screen-at needs a cycle count");
      o.screenAt.push_back(at);
    } else if (arg == "--mono") {
      o.mono = true;
    } else if (arg == "--keys") {
      // --keys and --keys-file share hasKeys, and the later of the two sets keysFromFile and so
      // decides the source.
      if (!value(o.keys)) return fail(err, "--keys needs the keys to type");
      o.hasKeys = true;
      o.keysFromFile = false;
    } else if (arg == "--keys-file") {
      if (!value(o.keysFile)) return fail(err, "--keys-file needs a file");
      o.hasKeys = true;
      o.keysFromFile = true;
    } else if (arg == "--cycles") {
      // Zero is refused because a cycleLimit of 0 stands for no limit.
      if (!value(v) || !parseCount(v.c_str(), o.cycleLimit) || o.cycleLimit == 0)
        return fail(err, "--cycles needs a count above 0");
    } else if (arg == "--trace") {
      // The file name must be joined with "=": in "--trace FILE" the second word is a positional
      // argument. Clearing the name lets a later plain --trace go back to standard error.
      o.trace = true;
      o.traceFile.clear();
    } else if (arg.rfind("--trace=", 0) == 0) {
      o.trace = true;
      // 8 is the length of "--trace=".
      o.traceFile = arg.substr(8);
      if (o.traceFile.empty()) return fail(err, "--trace= needs a file name");
    } else if (arg == "--sound") {
      if (!value(o.soundFile)) return fail(err, "--sound needs a file name");
    } else if (arg == "--window") {
      o.window = true;
    } else {
      return fail(err, "unknown option " + arg);
    }
  }
  if (positional.empty()) return fail(err, "no program to run");
  if (positional.size() > 2) return fail(err, "one program (or a disk image and a name) at a time");
  o.program = positional[0];
  // Two names mean a disk image and a file on it. That file brings its load address in its own
  // header, so -a has no place here.
  if (positional.size() == 2) {
    if (o.bare) return fail(err, "-a is for a bare image, not a file on a disk");
    o.diskName = positional[1];
  }
  if (!o.screenAt.empty() && o.screenFile.empty())
    return fail(err, "--screen-at needs --screen FILE.png");
  // These options need the IIe's screen, keyboard or speaker. A symbol table, a trace, a cycle
  // limit and the 65C02 remain available on bare RAM.
  if (!o.iie &&
      (o.text || !o.screenFile.empty() || o.hasKeys || !o.soundFile.empty() || o.window || o.mono))
    return fail(err, "--machine bare has no screen, keyboard or speaker");
  // Options promises ascending cycle counts, while the command line may give them in any order.
  // Equal counts are kept.
  std::sort(o.screenAt.begin(), o.screenAt.end());
  return true;
}

}  // namespace sixrun
