#include "platform/wholefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace platform {

namespace {

// Opens `name` as both readers do: a pipe, FIFO, device or /dev/stdin as it is named, anything else
// as openRead finds it. nullptr, with the reason in `result`, when it cannot be opened.
FILE* openWhole(const std::string& name, bool& stream, WholeReadResult& result) {
  errno = 0;
  stream = name == "/dev/stdin" || isSpecialFile(name);
  FILE* f = stream ? std::fopen(hostPath(name).c_str(), "rb") : openRead(name);
  if (!f) {
    result.outcome = WholeRead::CannotOpen;
    result.error = stream ? (errno ? errno : EACCES) : openReadError(name);
  }
  return f;
}

// Reads on to the end of the file or until `bytes` would pass `limit` bytes: TooLarge then when
// `refuseMore`, else `bytes` stops at the limit. Closes the file; `bytes` is empty on failure.
void readOn(FILE* f, size_t limit, bool refuseMore, std::vector<uint8_t>& bytes,
            WholeReadResult& result) {
  uint8_t chunk[65536];
  for (;;) {
    // Taking the limit at its word, a reader of the start asks for no byte beyond it.
    const size_t want = refuseMore ? sizeof chunk : std::min(sizeof chunk, limit - bytes.size());
    if (want == 0) break;
    const size_t got = std::fread(chunk, 1, want, f);
    if (got == 0) break;
    if (bytes.size() + got > limit) {
      std::fclose(f);
      bytes.clear();
      result.outcome = WholeRead::TooLarge;
      return;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(f)) {
    result.outcome = WholeRead::ReadFailed;
    result.error = errno ? errno : EIO;
    bytes.clear();
  }
  std::fclose(f);
}

}  // namespace

WholeReadResult readWholeFile(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
  WholeReadResult result;
  bytes.clear();
  bool stream = false;
  FILE* f = openWhole(name, stream, result);
  if (!f) return result;
  if (!stream) {
    const long length = fileLength(f);
    if (length > static_cast<long>(limit)) {
      std::fclose(f);
      result.outcome = WholeRead::TooLarge;
      result.sizeKnown = true;
      result.size = static_cast<uint64_t>(length);
      return result;
    }
  }
  readOn(f, limit, true, bytes, result);
  return result;
}

WholeReadResult readFileStart(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
  WholeReadResult result;
  bytes.clear();
  bool stream = false;
  FILE* f = openWhole(name, stream, result);
  if (!f) return result;
  readOn(f, limit, false, bytes, result);
  return result;
}

}  // namespace platform
