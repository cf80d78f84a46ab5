// Input files read whole into memory and then read as a stream: modules are visited with many
// short reads and seeks, which on the file itself would each cost a system call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "objfmt/source.h"
#include "platform/opened.h"
#include "platform/readahead.h"

namespace sixlink {

// Owns the open file or the bytes; closed when it goes.
struct InputFile {
  FILE* f = nullptr;  // open only for a file read from the disk as it stands
  std::vector<uint8_t> bytes;
  objfmt::ByteSource source;  // over `bytes`, or over `f`
  platform::FileId id;        // the file's device and inode when it was opened

  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();
};

// The input files the command line names, in its order, opened and read on other threads
// while pass one works through the files before them.
struct FilesAhead {
  std::unique_ptr<platform::ReadAhead> files;  // none for a short command line
  size_t next = 0;                             // the next name pass one is expected to meet
};
// Starts reading `names` ahead, on as many threads as the process may use (at most 4).
void startReadingAhead(FilesAhead& ahead, std::vector<std::string> names);

// Opens the file as platform::openInput finds it; false when it cannot be opened or read.
bool openInput(const std::string& name, InputFile& input);
// The same, taking the file from `ahead` when it is the one (or one of the next few) read
// there; a name the command line did not show is opened here.
bool openInput(const std::string& name, FilesAhead& ahead, InputFile& input);
// Reads bytes that pass one kept: no file is opened.
void reopenInput(std::vector<uint8_t>&& bytes, InputFile& input);
void closeInput(InputFile& input);

}  // namespace sixlink
