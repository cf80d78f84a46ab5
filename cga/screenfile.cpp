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
  writeWord(header.data() + 1, segment);
  writeWord(header.data() + 3, offset);
  writeWord(header.data() + 5, length);
}

ScreenLoad loadCgaScreen(const std::string& name) {
  FILE* f = openRead(name);
  if (!f) return ScreenLoad::CannotOpen;
  uint8_t header[BSAVE_HEADER_BYTES];
  bool ok = std::fread(header, 1, sizeof header, f) == sizeof header && header[0] == 0xFD;
  // Read aside first, so a file that is no screen leaves the screen as it was.
  std::vector<uint8_t> bytes(CGA_MEMORY_SIZE);
  size_t got = ok ? std::fread(bytes.data(), 1, bytes.size(), f) : 0;
  std::fclose(f);
  if (!ok) return ScreenLoad::NotBsave;
  if (got == 0) return ScreenLoad::NoScreenBytes;
  uint8_t* memory = cgaMemory();
  for (size_t i = 0; i < got; ++i) memory[i] = bytes[i];
  return ScreenLoad::Loaded;
}

int saveCgaScreen(const std::string& name) {
  FILE* f = createFile(name);
  if (!f) return -1;
  uint8_t header[BSAVE_HEADER_BYTES];
  writeBsaveHeader(header, 0xB800, 0, CGA_MEMORY_SIZE);
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(cgaMemory(), 1, CGA_MEMORY_SIZE, f) == CGA_MEMORY_SIZE;
  return closeWritten(f, ok);
}

}  // namespace cga
