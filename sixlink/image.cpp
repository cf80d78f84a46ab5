/*
 * Builds the output program byte by byte, holding recently written pages in memory and the others
 * in the file. After openImage, putImageByte looks up the page of the current position in the page
 * table and calls getBuffer when no buffer holds it, which may push another page out. flushImage
 * writes what is still held and fills the gaps; closeImage or discardImage then lets go of the
 * file. A page entry and its buffer name each other, so both must change together.
 */
#include "sixlink/image.h"

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace sixlink {

namespace {

// Length a page has in the file: full pages, the remainder for the last one, and nothing past
// the end of the image (bytes a module writes there are not part of the file).
int pageLength(const Image& image, int page) {
  // A fileLength of 2500 gives lastPage 2: pages 0 and 1 have 1024 bytes, page 2 has 452. A
  // fileLength of 2048 also gives lastPage 2, but with 0 bytes in it.
  if (page < image.lastPage) return PAGE_SIZE;
  if (page == image.lastPage) return static_cast<int>(image.fileLength % PAGE_SIZE);
  return 0;
}

// Page layout in the file: page p holds file bytes p x 1024 .. p x 1024 + length - 1.
bool writeBack(Image& image, Messages& m, PageBuffer& b) {
  PageEntry& p = image.pages[b.page];
  if (b.length > 0) {
    if (std::fseek(image.output, static_cast<long>(b.page) * PAGE_SIZE, SEEK_SET) != 0 ||
        std::fwrite(b.data, 1, static_cast<size_t>(b.length), image.output) !=
            static_cast<size_t>(b.length)) {
      fatal(m, "Out of disk space!");
      return false;
    }
  }
  // Both links are cut, or putImageByte would go on storing into a buffer that has passed to
  // another page. The stamp stays, so a used buffer is found again by getBuffer's second scan, not
  // its first.
  p.buffer = -1;
  p.length = b.length;
  b.page = -1;
  return true;
}

int getBuffer(Image& image, Messages& m, int page) {
  if (page >= PAGE_COUNT) {
    fatal(m, "Attempt to initialize data in root.");
    return -1;
  }
  int chosen = -1;
  for (size_t i = 0; i < image.buffers.size(); ++i) {
    if (image.buffers[i].page < 0 && image.buffers[i].stamp == 0) {
      chosen = static_cast<int>(i);
      break;
    }
  }
  if (chosen < 0) {
    // Stamps come from a 64-bit clock, so the age order never wraps.
    uint64_t oldest = UINT64_MAX;
    for (size_t i = 0; i < image.buffers.size(); ++i) {
      if (image.buffers[i].page < 0) {  // emptied by a flush: free again
        chosen = static_cast<int>(i);
        break;
      }
      if (image.buffers[i].stamp < oldest) {
        oldest = image.buffers[i].stamp;
        chosen = static_cast<int>(i);
      }
    }
    if (image.buffers[chosen].page >= 0 && !writeBack(image, m, image.buffers[chosen])) return -1;
  }
  PageBuffer& b = image.buffers[chosen];
  PageEntry& p = image.pages[page];
  if (p.length == 0) {
    b.length = pageLength(image, page);
    std::memset(b.data, 0, PAGE_SIZE);
  } else {
    std::memset(b.data, 0, PAGE_SIZE);
    size_t n = 0;
    if (std::fseek(image.output, static_cast<long>(page) * PAGE_SIZE, SEEK_SET) == 0)
      n = std::fread(b.data, 1, static_cast<size_t>(p.length), image.output);
    // n is also 0 when the seek failed. The buffer has no page at this point, so a failure leaves
    // it free.
    if (n == 0 || std::ferror(image.output)) {
      fatal(m, "I/O error (%d) reading output file", errno);
      return -1;
    }
    b.length = static_cast<int>(n);
  }
  b.page = page;
  p.buffer = chosen;
  return chosen;
}

}  // namespace

Image::~Image() {
  if (output) discardImage(*this);
}

bool openImage(Image& image, Messages& m, const std::string& name, uint32_t length) {
  FILE* f = platform::createFile(name);  // read back as pages are written back
  if (!f) {
    fatal(m, "Cannot create output file: %s", name.c_str());
    return false;
  }
  image.output = f;
  image.buffers.resize(PAGE_BUFFERS);
  image.fileLength = length;
  image.lastPage = static_cast<int>(length / PAGE_SIZE);
  for (PageEntry& p : image.pages) p = PageEntry{};
  for (PageBuffer& b : image.buffers) {
    b.page = -1;
    b.stamp = 0;
  }
  image.clock = 0;
  // The file exists by now and output is set, so the destructor removes it after this failure.
  if (image.lastPage >= PAGE_COUNT) {
    fatal(m, "Program is too large to image.");
    return false;
  }
  return true;
}

bool putImageByte(Image& image, Messages& m, uint8_t v) {
  const int64_t pos = image.position;
  // Division rounds toward zero, so position -1 would fall in page 0; PAGE_COUNT makes getBuffer
  // refuse it instead.
  const int page = pos < 0 ? PAGE_COUNT : static_cast<int>(pos / PAGE_SIZE);
  int buffer = page < PAGE_COUNT ? image.pages[page].buffer : -1;
  if (buffer < 0 && (buffer = getBuffer(image, m, page)) < 0) return false;
  PageBuffer& b = image.buffers[buffer];
  b.data[pos % PAGE_SIZE] = v;
  // Incrementing first makes the earliest stamp 1, since 0 marks a buffer not yet written to.
  b.stamp = ++image.clock;
  ++image.position;
  return true;
}

bool flushImage(Image& image, Messages& m) {
  if (!image.buffers.empty() && image.buffers[0].page >= 0 &&
      !writeBack(image, m, image.buffers[0]))
    return false;
  static const uint8_t zeros[PAGE_SIZE] = {};
  for (int page = 0; page <= image.lastPage && page < PAGE_COUNT; ++page) {
    PageEntry& p = image.pages[page];
    if (p.buffer >= 0) {
      if (!writeBack(image, m, image.buffers[p.buffer])) return false;
    } else if (p.length == 0) {
      const int length = pageLength(image, page);
      // Only the last page can have length 0 here, when fileLength is a multiple of 1024.
      if (length == 0) break;
      if (std::fseek(image.output, static_cast<long>(page) * PAGE_SIZE, SEEK_SET) != 0 ||
          std::fwrite(zeros, 1, static_cast<size_t>(length), image.output) !=
              static_cast<size_t>(length)) {
        fatal(m, "Out of disk space!");
        return false;
      }
      p.length = length;
    }
  }
  if (std::fflush(image.output) != 0) {
    fatal(m, "Out of disk space!");
    return false;
  }
  return true;
}

bool closeImage(Image& image) {
  const bool ok = platform::closeWritten(image.output, true) == 0;
  // Cleared even when the close failed, so that the destructor does not touch the stream again.
  image.output = nullptr;
  return ok;
}

void discardImage(Image& image) {
  platform::discardFile(image.output);
  image.output = nullptr;
}

}  // namespace sixlink
