// sixrun's command line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sixrun {

struct Options {
  std::string program;   // the program file, or the disk image with diskName
  std::string diskName;  // the file on the disk ("" for a program file)
  bool bare = false;     // -a: a bare image
  unsigned loadAddress = 0;
  bool hasStart = false;  // -g
  unsigned start = 0;
  bool cmos = false;               // -c: the 65C02
  bool iie = true;                 // --machine iie (bare: false)
  std::string symFile;             // --sym
  bool text = false;               // --text
  std::string screenFile;          // --screen
  std::vector<uint64_t> screenAt;  // --screen-at, ascending
  bool mono = false;               // --mono
  bool hasKeys = false;
  std::string keys;           // --keys TEXT, or the key file's bytes
  bool keysFromFile = false;  // --keys-file
  std::string keysFile;
  uint64_t cycleLimit = 0;  // --cycles (0: none)
  bool trace = false;
  std::string traceFile;  // "" with trace: standard error
  std::string soundFile;  // --sound
  bool window = false;    // --window
};

// Parses argv; on a fault writes "sixrun: ..." and the usage line to `err` and returns false.
[[nodiscard]] bool parseOptions(int argc, char** argv, Options& options, FILE* err);

extern const char* const SIXRUN_USAGE;

}  // namespace sixrun
