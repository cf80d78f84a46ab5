// Input files read whole into memory and then read as a stream: modules are visited with many
// short reads and seeks, which on the file itself would each cost a system call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "objfmt/source.h"
#include "platform/opened.h"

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

// Opens the file as platform::openInput finds it; false when it cannot be opened or read.
bool openInput(const std::string& name, InputFile& input);
// Reads bytes that pass one kept: no file is opened.
void reopenInput(std::vector<uint8_t>&& bytes, InputFile& input);
void closeInput(InputFile& input);

}  // namespace sixlink
