#include "platform/wholefile.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"

namespace platform {

WholeReadResult readWholeFile(const std::string& name, size_t limit, std::vector<uint8_t>& bytes) {
  WholeReadResult result;
  bytes.clear();
  errno = 0;
  const bool stream = name == "/dev/stdin" || isSpecialFile(name);
  FILE* f = stream ? std::fopen(hostPath(name).c_str(), "rb") : openRead(name);
  if (!f) {
    result.outcome = WholeRead::CannotOpen;
    result.error = stream ? (errno ? errno : EACCES) : openReadError(name);
    return result;
  }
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
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (bytes.size() + got > limit) {
      std::fclose(f);
      bytes.clear();
      result.outcome = WholeRead::TooLarge;
      return result;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(f)) {
    result.outcome = WholeRead::ReadFailed;
    result.error = errno ? errno : EIO;
    bytes.clear();
  }
  std::fclose(f);
  return result;
}

}  // namespace platform
