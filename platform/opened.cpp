#include "platform/opened.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace platform {

namespace {

FileId idOf(const struct stat& st) {
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The descriptor of a regular file opened under `path`, with its status; -1 otherwise. A FIFO
// opened without O_NONBLOCK would wait for a writer before fstat could refuse it; reads of a
// regular file are not changed by it.
int openRegular(const std::string& path, struct stat& st) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool readAll(int fd, uint8_t* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, data + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

OpenOutcome openInput(const std::string& name, size_t wholeLimit, OpenedFile& out) {
  out = OpenedFile{};
  struct stat st;
  // The name as given is what nearly every run names; the case-blind search of its directory
  // is only for a name that is not there as spelled.
  std::string path = name;
  int fd = name.empty() ? -1 : openRegular(path, st);
  if (fd < 0) {
    path = findFile(name);
    if (path.empty() || (fd = openRegular(path, st)) < 0) return OpenOutcome::Failed;
  }
  out.path = path;
  out.id = idOf(st);
  out.size = static_cast<uint64_t>(st.st_size);
  if (out.size <= wholeLimit && out.size > 0) {
    out.bytes.resize(out.size);
    const bool ok = readAll(fd, out.bytes.data(), out.bytes.size());
    close(fd);
    if (!ok) {
      out.bytes.clear();
      return OpenOutcome::Failed;
    }
    return OpenOutcome::Read;
  }
  // Large, or of no stated length (a file that reports 0 bytes may still have some): a stream.
  out.file = fdopen(fd, "rb");
  if (!out.file) {
    close(fd);
    return OpenOutcome::Failed;
  }
  return OpenOutcome::LeftOpen;
}

bool fileIdOf(const std::string& name, FileId& id) {
  struct stat st;
  if (name.empty() || stat(hostPath(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  id = idOf(st);
  return true;
}

bool fileIdOf(FILE* f, FileId& id) {
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0) return false;
  id = idOf(st);
  return true;
}

}  // namespace platform
