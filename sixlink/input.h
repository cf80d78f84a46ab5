// Input files read whole into memory and then read as a stream: modules are visited with many
// short reads and seeks, which on the file itself would each cost a system call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct InputFile {
  FILE* f = nullptr;
  std::vector<uint8_t> bytes;
};

// Opens the file found as openRead finds it; false when it cannot be opened or read.
bool openInput(const std::string& name, InputFile& input);
void closeInput(InputFile& input);
