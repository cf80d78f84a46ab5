// Runs sixasm on a command line of arbitrary bytes, in a private directory beside a few sources:
// the first line is INCL65, every further line is one argument (empty ones too). Standard input
// is empty.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/files.h"
#include "sixasm/opcodes.h"

namespace {

FILE* setUp() {
  // Set-up once per process: the working directory and a sink for what the run prints.
  static FILE* sink = [] {
    if (chdir(fuzzScratchPath(".").c_str()) != 0) std::abort();
    if (!std::freopen("/dev/null", "rb", stdin)) std::abort();
    mkdir("inc", 0777);
    return std::fopen("/dev/null", "w");
  }();
  return sink;
}

void writeText(const char* name, const char* text) {
  writeFuzzInput(name, reinterpret_cast<const uint8_t*>(text), std::string(text).size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = setUp();
  // Names stay inside the working directory.
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '/' || data[i] == '\\' || data[i] == 0) return 0;
  // Written every time: -ZAP deletes a source, -O may name one.
  writeText("a.a", "\tinstxt\t\"b.a\"\n\tnop\nhere\tlda\t#1\n");
  writeText("b.a", "\trts\n");
  writeText("inc/c.a", "\tinstxt\t<b.a>\n");
  writeText("a.lst", "old listing\n");
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(static_cast<char>(data[i]));
  }
  setenv("INCL65", lines[0].c_str(), 1);
  std::vector<std::string> args(lines.begin() + 1, lines.end());
  asmcore::MachineState state;
  asmcore::runAssembler(sixasm::sixasmMachine, args, &state, sink, sink);
  // Whatever the run created goes, so that the directory stays small.
  for (const std::string& name : platform::listMatches("*"))
    if (name != "inc") platform::deleteFile(name);
  return 0;
}
