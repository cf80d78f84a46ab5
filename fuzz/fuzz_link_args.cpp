// Runs the linker on a command line of arbitrary words with ORVLIB65 set: the input is the
// library prefix, then the words, separated by NUL bytes. Beside it lie a module, libraries in
// the directory and in libs/, and a command file that the words may name.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_link_workdir.h"
#include "objfmt/library.h"
#include "objfmt/module.h"
#include "sixlink/run.h"

namespace {

// Names stay inside the working directory: no absolute names and no way up.
bool staysInside(const std::string& word) {
  if (!word.empty() && (word[0] == '/' || word[0] == '\\')) return false;
  return word.find("..") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* sink = enterFuzzWorkDir();
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (words.size() == 64) break;
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  for (const std::string& w : words)
    if (!staysInside(w)) return 0;
  // Written every time: the words may name these files as outputs.
  const std::vector<uint8_t> m =
      fuzzModule(3, {0x12, 0xA9, 0x01, 0x60, 0x00},
                 {{objfmt::SYM_CODE, "start"}, {objfmt::SYM_UNDEFINED, "lib"}});
  writeFuzzInput("a.r", m.data(), m.size());
  const std::vector<uint8_t> lib = objfmt::buildLibrary(
      {{fuzzModule(1, {0x10, 0x60, 0x00}, {{objfmt::SYM_CODE, "lib"}}), {"lib"}}});
  writeFuzzInput("c.lib", lib.data(), lib.size());
  std::error_code ec;
  std::filesystem::create_directory("libs", ec);
  writeFuzzInput("libs/c.lib", lib.data(), lib.size());
  const char cmd[] = "-v a.r -lc";
  writeFuzzInput("cmd", reinterpret_cast<const uint8_t*>(cmd), sizeof cmd - 1);
  setenv("ORVLIB65", words[0].c_str(), 1);
  sixlink::runLink(std::vector<std::string>(words.begin() + 1, words.end()), sink);
  return 0;
}
