// The paged output image: the output file written through at most 30 buffers of 1024 bytes,
// the least recently written one given back to the file first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sixlink/messages.h"

namespace sixlink {

constexpr int PAGE_SIZE = 1024;
constexpr int PAGE_COUNT = 1024;  // files up to 1 MiB
constexpr int PAGE_BUFFERS = 30;

struct PageBuffer {
  int page = -1;  // -1: never held a page
  int length = 0;
  uint64_t stamp = 0;
  uint8_t data[PAGE_SIZE];
};

struct PageEntry {
  int buffer = -1;  // -1: none
  int length = 0;   // 0: never written to the file
};

// Owns the output file while it is written: one not closed by closeImage is removed when the
// image goes, so that no half-written program is left to be taken for a linked one.
struct Image {
  std::vector<PageBuffer> buffers;
  PageEntry pages[PAGE_COUNT];
  uint64_t clock = 0;
  uint32_t fileLength = 0;
  int lastPage = 0;
  int64_t position = 0;      // where the next byte goes in the file
  int64_t offsetOfZero = 0;  // file offset of address 0
  FILE* output = nullptr;

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image();
};

// Creates the output file `name` and sets up the page table for a file of `length` bytes.
bool openImage(Image& image, Messages& m, const std::string& name, uint32_t length);
// Writes one byte at the current file position and advances it.
bool putImageByte(Image& image, Messages& m, uint8_t b);
// Writes every page (gaps as zero bytes) and flushes the file.
bool flushImage(Image& image, Messages& m);
// Gives the complete image its final name; false when the close failed (a full disk).
bool closeImage(Image& image);
// Removes an image this run could not complete; an earlier file of the name stays.
void discardImage(Image& image);

}  // namespace sixlink
