#include "sixlink/image.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace {

// Length a page has in the file: full pages, the remainder for the last one, and nothing past
// the end of the image (bytes a module writes there are not part of the file).
int pageLength(const Link& link, int page) {
  if (page < link.lastPage) return PAGE_SIZE;
  if (page == link.lastPage) return static_cast<int>(link.fileLength % PAGE_SIZE);
  return 0;
}

// Page layout in the file: page p holds file bytes p x 1024 .. p x 1024 + length - 1.
bool writeBack(Link& link, PageBuffer& b) {
  PageEntry& p = link.pages[b.page];
  if (b.length > 0) {
    if (std::fseek(link.output, static_cast<long>(b.page) * PAGE_SIZE, SEEK_SET) != 0 ||
        std::fwrite(b.data, 1, static_cast<size_t>(b.length), link.output) !=
            static_cast<size_t>(b.length)) {
      fatal(link, "Out of disk space!");
      return false;
    }
  }
  p.buffer = -1;
  p.length = b.length;
  b.page = -1;
  return true;
}

int getBuffer(Link& link, int page) {
  if (page >= PAGE_COUNT) {
    fatal(link, "Attempt to initialize data in root.");
    return -1;
  }
  int chosen = -1;
  for (size_t i = 0; i < link.buffers.size(); ++i) {
    if (link.buffers[i].page < 0 && link.buffers[i].stamp == 0) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  if (chosen < 0) {
    // Stamps come from a 64-bit clock, so the age order never wraps.
    uint64_t oldest = UINT64_MAX;
    for (size_t i = 0; i < link.buffers.size(); ++i) {
      if (link.buffers[i].page < 0) {  // emptied by a flush: free again
        chosen = static_cast<int>(i);
        break;
      }
      if (link.buffers[i].stamp < oldest) {
        oldest = link.buffers[i].stamp;
        chosen = static_cast<int>(i);
      }
    }
    if (link.buffers[chosen].page >= 0 && !writeBack(link, link.buffers[chosen])) return -1;
  }
  PageBuffer& b = link.buffers[chosen];
  PageEntry& p = link.pages[page];
  if (p.length == 0) {
    b.length = pageLength(link, page);
    std::memset(b.data, 0, PAGE_SIZE);
  } else {
    std::memset(b.data, 0, PAGE_SIZE);
    size_t n = 0;
    if (std::fseek(link.output, static_cast<long>(page) * PAGE_SIZE, SEEK_SET) == 0)
      n = std::fread(b.data, 1, static_cast<size_t>(p.length), link.output);
    if (n == 0 || std::ferror(link.output)) {
      fatal(link, "I/O error (%d) reading output file", errno);
      return -1;
    }
    b.length = static_cast<int>(n);
  }
  b.page = page;
  p.buffer = chosen;
  return chosen;
}

}  // namespace

bool openImage(Link& link, uint32_t length) {
  FILE* f = platform::createFile(link.outputName);  // read back as pages are written back
  if (!f) {
    fatal(link, "Cannot create output file: %s", link.outputName.c_str());
    return false;
  }
  link.output = f;
  link.fileLength = length;
  link.lastPage = static_cast<int>(length / PAGE_SIZE);
  for (PageEntry& p : link.pages) p = PageEntry{};
  for (PageBuffer& b : link.buffers) {
    b.page = -1;
    b.stamp = 0;
  }
  link.clock = 0;
  if (link.lastPage >= PAGE_COUNT) {
    fatal(link, "Program is too large to link.");
    return false;
  }
  return true;
}

bool putImageByte(Link& link, uint8_t v) {
  const int64_t pos = link.position;
  const int page = pos < 0 ? PAGE_COUNT : static_cast<int>(pos / PAGE_SIZE);
  int buffer = page < PAGE_COUNT ? link.pages[page].buffer : -1;
  if (buffer < 0 && (buffer = getBuffer(link, page)) < 0) return false;
  PageBuffer& b = link.buffers[buffer];
  b.data[pos % PAGE_SIZE] = v;
  b.stamp = ++link.clock;
  ++link.position;
  return true;
}

bool flushImage(Link& link) {
  if (!link.buffers.empty() && link.buffers[0].page >= 0 && !writeBack(link, link.buffers[0]))
    return false;
  static const uint8_t zeros[PAGE_SIZE] = {};
  for (int page = 0; page <= link.lastPage && page < PAGE_COUNT; ++page) {
    PageEntry& p = link.pages[page];
    if (p.buffer >= 0) {
      if (!writeBack(link, link.buffers[p.buffer])) return false;
    } else if (p.length == 0) {
      const int length = pageLength(link, page);
      if (length == 0) break;
      if (std::fseek(link.output, static_cast<long>(page) * PAGE_SIZE, SEEK_SET) != 0 ||
          std::fwrite(zeros, 1, static_cast<size_t>(length), link.output) !=
              static_cast<size_t>(length)) {
        fatal(link, "Out of disk space!");
        return false;
      }
      p.length = length;
    }
  }
  if (std::fflush(link.output) != 0) {
    fatal(link, "Out of disk space!");
    return false;
  }
  return true;
}

bool closeImage(Link& link) {
  const bool ok = platform::closeWritten(link.output, true) == 0;
  link.output = nullptr;
  return ok;
}

void discardImage(Link& link) {
  platform::discardFile(link.output);
  link.output = nullptr;
}
