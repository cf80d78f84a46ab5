#include "sixlink/input.h"

namespace sixlink {

namespace {
// Files of the sizes links meet are read whole (a library's members begin below block 0xFFFF,
// about 8 MiB); a larger file is read from the disk as it stands, so that a huge input costs
// neither memory nor time.
constexpr size_t IN_MEMORY_LIMIT = size_t{16} << 20;
}  // namespace

InputFile::~InputFile() { closeInput(*this); }

bool openInput(const std::string& name, InputFile& input) {
  closeInput(input);
  platform::OpenedFile opened;
  switch (platform::openInput(name, IN_MEMORY_LIMIT, opened)) {
    case platform::OpenOutcome::Failed: return false;
    case platform::OpenOutcome::Read:
      input.bytes = std::move(opened.bytes);
      input.source = objfmt::ByteSource::ofBytes(input.bytes.data(), input.bytes.size());
      break;
    case platform::OpenOutcome::LeftOpen:  // empty, unsized or large: read it as it is
      input.f = opened.file;
      input.source = objfmt::ByteSource::ofFile(input.f);
      break;
  }
  input.id = opened.id;
  return true;
}

void reopenInput(std::vector<uint8_t>&& bytes, InputFile& input) {
  closeInput(input);
  input.bytes = std::move(bytes);
  input.source = objfmt::ByteSource::ofBytes(input.bytes.data(), input.bytes.size());
}

void closeInput(InputFile& input) {
  if (input.f) std::fclose(input.f);
  input.f = nullptr;
  input.bytes.clear();
  input.source = objfmt::ByteSource{};
}

}  // namespace sixlink
