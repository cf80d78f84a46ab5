#include "sixlink/input.h"

#include "platform/cpus.h"

namespace sixlink {

namespace {
// Files of the sizes links meet are read whole (a library's members begin below block 0xFFFF,
// about 8 MiB); a larger file is read from the disk as it stands, so that a huge input costs
// neither memory nor time.
constexpr size_t IN_MEMORY_LIMIT = size_t{16} << 20;

// Threads pay off only over many files; a name a command file or an option's value turned out
// to be is looked for only this far ahead of the expected one.
constexpr size_t FILES_FOR_THREADS = 16;
constexpr int MOST_THREADS = 4;
constexpr size_t LOOK_AHEAD = 8;

// The file as opened: in memory, or the stream of a file too large to hold.
bool takeOpened(platform::OpenOutcome outcome, platform::OpenedFile& opened, InputFile& input) {
  switch (outcome) {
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

}  // namespace

void startReadingAhead(FilesAhead& ahead, std::vector<std::string> names) {
  ahead.next = 0;
  const int cpus = platform::usableProcessors();
  const int threads = names.size() < FILES_FOR_THREADS ? 0
                      : cpus < MOST_THREADS            ? cpus
                                                       : MOST_THREADS;
  ahead.files = std::make_unique<platform::ReadAhead>(std::move(names), IN_MEMORY_LIMIT, threads);
}

bool openInput(const std::string& name, FilesAhead& ahead, InputFile& input) {
  if (!ahead.files) return openInput(name, input);
  const std::vector<std::string>& names = ahead.files->names();
  for (size_t i = ahead.next; i < names.size() && i < ahead.next + LOOK_AHEAD; ++i) {
    if (names[i] != name) continue;
    closeInput(input);
    ahead.next = i + 1;
    platform::OpenedFile opened;
    // A file that could not be opened there is tried once more, now that pass one meets it.
    return takeOpened(ahead.files->take(i, opened), opened, input) || openInput(name, input);
  }
  return openInput(name, input);
}

InputFile::~InputFile() { closeInput(*this); }

bool openInput(const std::string& name, InputFile& input) {
  closeInput(input);
  platform::OpenedFile opened;
  return takeOpened(platform::openInput(name, IN_MEMORY_LIMIT, opened), opened, input);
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
