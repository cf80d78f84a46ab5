#include "packagers/package.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"

namespace packagers {

std::string cutPictureName(const std::string& name) {
  size_t end = 0;
  while (end < name.size() && static_cast<unsigned char>(name[end]) >= 32) ++end;
  return name.substr(0, end);
}

// A '.' starts the 160-row form; a B after it makes 192 rows, and an I after that B goes back to
// raw, so NAME.BIN and names without '.' are raw screens. The walk covers the file's own name
// only: the dots of "../TITLE" or "ART.D/TITLE" would otherwise read a raw screen as rows.
int pictureRowCount(const std::string& name) {
  std::string cut = cutPictureName(name);
  size_t slash = cut.find_last_of("/\\");
  int rows = 0;
  for (char c : cut.substr(slash == std::string::npos ? 0 : slash + 1)) {
    if (c == '.') rows = 160;
    if (rows == 160 && (c == 'B' || c == 'b')) rows = 192;
    if (rows == 192 && (c == 'I' || c == 'i')) rows = 0;
  }
  return rows;
}

// Picture files:
//   raw:       up to 8192 bytes, copied to the buffer as they stand
//   row forms: 2 header bytes (bytes per row, height; not used for placing), then 192 or 160
//              rows of 40 bytes, top row first, each placed at its hi-res row offset
PictureLoad loadPicture(FILE* f, int rows, std::span<uint8_t, PICTURE_SIZE> buffer) {
  std::fill(buffer.begin(), buffer.end(), 0);
  PictureLoad load;
  load.rows = rows;
  if (rows <= 0) {
    load.size = static_cast<long>(std::fread(buffer.data(), 1, buffer.size(), f));
    load.needed = RAW_PICTURE_MINIMUM;
    load.complete = load.size >= load.needed;
    return load;
  }
  uint8_t header[2];
  load.needed = 2 + 40L * rows;
  load.size = static_cast<long>(std::fread(header, 1, sizeof header, f));
  if (load.size == 2) {
    for (int y = 0; y < rows && y < 192; ++y) {
      const size_t n = std::fread(buffer.subspan(apple::hiresRowOffset(y), 40).data(), 1, 40, f);
      load.size += static_cast<long>(n);
      if (n != 40) break;
    }
    // A full-width raster whose header states fewer rows is complete with those rows.
    if (header[0] == 40 && header[1] > 0 && header[1] < rows) load.needed = 2 + 40L * header[1];
  }
  load.complete = load.size >= load.needed;
  return load;
}

PictureResult readPicture(const std::string& name, std::span<uint8_t, PICTURE_SIZE> buffer) {
  PictureResult result;
  std::string cut = cutPictureName(name);
  errno = 0;
  FILE* f = platform::openRead(cut);
  if (!f) {
    result.error = platform::openReadError(cut);
    return result;
  }
  result.load = loadPicture(f, pictureRowCount(cut), buffer);
  std::fclose(f);
  result.status = result.load.complete ? PictureStatus::Read : PictureStatus::TooShort;
  return result;
}

// Input: the linker's default format, a 4-byte header (load address, image size) and then the
// image from the load address up. Output: the image alone.
PackageStatus packageProgram(const std::string& input, const std::string& output,
                             std::optional<std::span<const uint8_t, PICTURE_SIZE>> picture,
                             PackageReport& report) {
  report = PackageReport();
  errno = 0;
  // Read once, whole: a link is at most its header and 64 KiB, and a pipe or <(...) cannot be
  // asked for its length or read twice.
  FILE* in = platform::openReadOnce(input);
  if (!in) {
    report.error = platform::openReadError(input);
    return PackageStatus::NoInput;
  }
  const long stated = platform::fileLength(in);
  std::vector<uint8_t> bytes(PROGRAM_HEADER_SIZE + 0x10000 + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), in);
  const bool readFailed = std::ferror(in) != 0;
  const int readErrno = errno;
  std::fclose(in);
  if (readFailed) {
    report.error = readErrno ? readErrno : EIO;
    return PackageStatus::ReadError;
  }
  bytes.resize(got);
  const long length = stated >= 0 ? stated : static_cast<long>(got);
  report.length = length;
  if (length < PROGRAM_HEADER_SIZE || static_cast<long>(got) != length ||
      platform::readWord(bytes.data() + 2) + PROGRAM_HEADER_SIZE != length) {
    // A link cut short (a full disk, a killed linker) or a file that is no link at all.
    report.declared = got >= PROGRAM_HEADER_SIZE ? platform::readWord(bytes.data() + 2) : -1;
    return PackageStatus::BadHeader;
  }
  report.base = platform::readWord(bytes.data());
  FILE* out = platform::createFile(output);
  if (!out) {
    report.error = errno;
    return PackageStatus::NoOutput;
  }
  PackageStatus result = PackageStatus::Written;
  std::vector<uint8_t> image(bytes.begin() + PROGRAM_HEADER_SIZE, bytes.end());
  if (picture) {
    for (size_t i = 0; i < image.size(); ++i) {
      const long at = static_cast<long>(i);
      if (at >= PICTURE_IMAGE_OFFSET &&
          at < PICTURE_IMAGE_OFFSET + static_cast<long>(PICTURE_SIZE)) {
        const uint8_t laid = (*picture)[static_cast<size_t>(at - PICTURE_IMAGE_OFFSET)];
        if (image[i] != 0 && image[i] != laid) {
          ++report.replaced;
          if (report.firstReplaced < 0) report.firstReplaced = at;
          report.lastReplaced = at;
        }
        image[i] = laid;
      }
    }
  }
  if (!image.empty() && std::fwrite(image.data(), 1, image.size(), out) != image.size()) {
    report.error = errno;
    result = PackageStatus::WriteError;
  }
  if (platform::closeWritten(out, result == PackageStatus::Written) != 0 &&
      result == PackageStatus::Written) {
    report.error = errno;
    result = PackageStatus::WriteError;
  }
  return result;
}

}  // namespace packagers
