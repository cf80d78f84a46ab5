#include "sixlink/input.h"

#include "platform/files.h"

bool openInput(const std::string& name, InputFile& input) {
  closeInput(input);
  FILE* f = openRead(name);
  if (!f) return false;
  const long length = fileLength(f);
  if (length <= 0) {  // empty (or unsized): read it as it is
    input.f = f;
    return true;
  }
  input.bytes.resize(static_cast<size_t>(length));
  const size_t n = std::fread(input.bytes.data(), 1, input.bytes.size(), f);
  std::fclose(f);
  input.bytes.resize(n);
  if (n == 0) {  // nothing could be read: hand the file itself to the reader
    input.f = openRead(name);
    return input.f != nullptr;
  }
  input.f = fmemopen(input.bytes.data(), input.bytes.size(), "rb");
  return input.f != nullptr;
}

void closeInput(InputFile& input) {
  if (input.f) std::fclose(input.f);
  input.f = nullptr;
  input.bytes.clear();
}
