/*
 * Moves the mode 5 memory to and from a BSAVE file as one block. Loading tests only the marker
 * byte of the header and takes its count from what fread delivers, not from the length field.
 * Saving writes the header and then the memory straight from the screen.
 */
#include "cga/screenfile.h"

#include <cstdio>
#include <vector>

#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/video.h"

namespace cga {

void writeBsaveHeader(std::span<uint8_t, BSAVE_HEADER_BYTES> header, uint16_t segment,
                      uint16_t offset, uint16_t length) {
  header[0] = 0xFD;
  platform::writeWord(header.data() + 1, segment);
  platform::writeWord(header.data() + 3, offset);
  platform::writeWord(header.data() + 5, length);
}

ScreenLoad loadCgaScreen(const std::string& name) {
  platform::InputFile opened = platform::openInputFile(name);
  if (!opened) return ScreenLoad::CannotOpen;
  FILE* f = opened.get();
  uint8_t header[BSAVE_HEADER_BYTES];
  bool ok = std::fread(header, 1, sizeof header, f) == sizeof header && header[0] == 0xFD;
  // Read aside first, so a file that is no screen leaves the screen as it was.
  std::vector<uint8_t> bytes(platform::CGA_MEMORY_SIZE);
  size_t got = ok ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
  if (!ok) return ScreenLoad::NotBsave;
  if (got == 0) return ScreenLoad::NoScreenBytes;
  uint8_t* memory = platform::cgaMemory();
  // Copies only what was read: 8192 bytes after the header replace the even rows and leave the odd
  // rows standing.
  for (size_t i = 0; i < got; ++i) memory[i] = bytes[i];
  return ScreenLoad::Loaded;
}

int saveCgaScreen(const std::string& name) {
  FILE* f = platform::createFile(name);
  if (!f) return -1;
  uint8_t header[BSAVE_HEADER_BYTES];
  writeBsaveHeader(header, 0xB800, 0, platform::CGA_MEMORY_SIZE);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(platform::cgaMemory(), 1, platform::CGA_MEMORY_SIZE, f) ==
                platform::CGA_MEMORY_SIZE;
  // Reached after a failed write as well, so the file is closed on both paths and the outcome
  // passed along.
  return platform::closeWritten(f, ok);
}

}  // namespace cga
