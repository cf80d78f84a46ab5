#include "sixlink/input.h"

#include "platform/files.h"

namespace {
// Files of the sizes links meet are read whole (a library's members begin below block 0xFFFF,
// about 8 MiB); a larger file is read from the disk as it stands, so that a huge input costs
// neither memory nor time.
constexpr long IN_MEMORY_LIMIT = 16L << 20;
}  // namespace

bool openInput(const std::string& name, InputFile& input) {
  closeInput(input);
  FILE* f = openRead(name);
  if (!f) return false;
  const long length = fileLength(f);
  if (length <= 0 || length > IN_MEMORY_LIMIT) {  // empty, unsized or large: read it as it is
    input.f = f;
    input.source = ByteSource::ofFile(f);
    return true;
  }
  input.bytes.resize(static_cast<size_t>(length));
  const size_t n = std::fread(input.bytes.data(), 1, input.bytes.size(), f);
  std::fclose(f);
  input.bytes.resize(n);
  if (n == 0) {  // nothing could be read: hand the file itself to the reader
    input.f = openRead(name);
    input.source = ByteSource::ofFile(input.f);
    return input.f != nullptr;
  }
  input.source = ByteSource::ofBytes(input.bytes.data(), input.bytes.size());
  return true;
}

void reopenInput(std::vector<uint8_t>&& bytes, InputFile& input) {
  closeInput(input);
  input.bytes = std::move(bytes);
  input.source = ByteSource::ofBytes(input.bytes.data(), input.bytes.size());
}

void closeInput(InputFile& input) {
  if (input.f) std::fclose(input.f);
  input.f = nullptr;
  input.bytes.clear();
  input.source = ByteSource{};
}
