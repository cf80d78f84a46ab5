#include "apple/lores_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace apple {

static int sourceColour(LoresPixelSource source, const void* context, int x, int y) {
  int colour = source(context, x, y);
  return colour >= 0 && colour <= 15 ? colour : 0;
}

static FILE* createLoresFile(const std::string& baseName, const char* extension) {
  std::string name = baseName + "." + extension;
  if (name.size() >= platform::NAME_BUFFER_SIZE) return nullptr;
  return platform::createFile(name);
}

// Linear file: byte 0 the row length (80 double, 40 single), byte 1 the text rows (24, or 20
// for mixed mode), then each text row: 40 auxiliary bytes and 40 main bytes, or for single
// lo-res the 40 main bytes only.
// How a written file is closed: closeWritten gives it its name at once, closeHeld keeps it for
// commitHeld, so that a set of files replaces the old set only when all of it is written.
using CloseFile = int (*)(FILE* f, bool writesOk);

static int writeLinearFile(const std::string& baseName, LoresPixelSource source,
                           const void* context, const LoresOptions& options, CloseFile close) {
  const char* extension =
      options.low ? (options.top ? "STO" : "SLO") : (options.top ? "DTO" : "DLO");
  FILE* f = createLoresFile(baseName, extension);
  if (!f) return -1;

  apple::LoresRowImage rows;
  std::memset(rows.bytes, 0, sizeof rows.bytes);
  const int pixelRows = options.top ? 40 : apple::LORES_HEIGHT;
  for (int y = 0; y < pixelRows; ++y)
    for (int j = 0; j < apple::LORES_BYTE_COLUMNS; ++j) {
      apple::setLoresNibble(rows.bytes, apple::auxColour[sourceColour(source, context, 2 * j, y)],
                            j, y, apple::LoresLayout::Linear);
      apple::setLoresNibble(rows.bytes, sourceColour(source, context, 2 * j + 1, y),
                            apple::LORES_BYTE_COLUMNS + j, y, apple::LoresLayout::Linear);
    }

  const int textRows = pixelRows / 2;
  const uint8_t header[2] = {static_cast<uint8_t>(options.low ? 40 : 80),
                             static_cast<uint8_t>(textRows)};
  bool written = std::fwrite(header, 1, 2, f) == 2;
  if (options.low) {
    for (int r = 0; r < textRows; ++r)
      written = written &&
                std::fwrite(rows.bytes + apple::LORES_ROW_BYTES * r + apple::LORES_BYTE_COLUMNS, 1,
                            apple::LORES_BYTE_COLUMNS, f) == apple::LORES_BYTE_COLUMNS;
  } else {
    const size_t size = static_cast<size_t>(apple::LORES_ROW_BYTES * textRows);
    written = written && std::fwrite(rows.bytes, 1, size, f) == size;
  }
  return close(f, written);
}

// Page file: the 1016 bytes of memory 0x400..0x7F7 of one bank, screen holes zero. The
// auxiliary page holds the even columns through auxColour, the main page the odd columns.
static int writePageFile(const std::string& baseName, const char* extension, bool auxiliary,
                         LoresPixelSource source, const void* context, CloseFile close) {
  FILE* f = createLoresFile(baseName, extension);
  if (!f) return -1;
  apple::LoresPageImage page;
  std::memset(page.bytes, 0, sizeof page.bytes);
  for (int y = 0; y < apple::LORES_HEIGHT; ++y)
    for (int j = 0; j < apple::LORES_BYTE_COLUMNS; ++j) {
      int colour = auxiliary ? apple::auxColour[sourceColour(source, context, 2 * j, y)]
                             : sourceColour(source, context, 2 * j + 1, y);
      apple::setLoresNibble(page.bytes, colour, j, y, apple::LoresLayout::Page);
    }
  return close(f, std::fwrite(page.bytes, 1, sizeof page.bytes, f) == sizeof page.bytes);
}

static int writeFileSet(const std::string& baseName, LoresPixelSource source, const void* context,
                        const LoresOptions& options, CloseFile close) {
  if (writeLinearFile(baseName, source, context, options, close) != 0) return -1;
  if (!options.low && writePageFile(baseName, "DL1", true, source, context, close) != 0) return -1;
  return writePageFile(baseName, options.low ? "SL2" : "DL2", false, source, context, close);
}

// The files are one set: each is held under its temporary name until all are complete.
int writeLoresFiles(const std::string& baseName, LoresPixelSource source, const void* context,
                    const LoresOptions& options) {
  if (writeFileSet(baseName, source, context, options, platform::closeHeld) != 0) {
    platform::discardHeld();
    return -1;
  }
  return platform::commitHeld();
}

static int imagePixel(const void* context, int x, int y) {
  return apple::getLoresPixel(*static_cast<const apple::LoresImage*>(context), x, y);
}

int writeLoresFilesHeld(const std::string& baseName, const apple::LoresImage& image,
                        const LoresOptions& options) {
  return writeFileSet(baseName, imagePixel, &image, options, platform::closeHeld);
}

int writeLoresFiles(const std::string& baseName, const apple::LoresImage& image,
                    const LoresOptions& options) {
  return writeLoresFiles(baseName, imagePixel, &image, options);
}

std::vector<std::string> loresFileNames(const std::string& baseName, const LoresOptions& options) {
  const char* linear =
      options.low ? (options.top ? ".STO" : ".SLO") : (options.top ? ".DTO" : ".DLO");
  if (options.low) return {baseName + linear, baseName + ".SL2"};
  return {baseName + linear, baseName + ".DL1", baseName + ".DL2"};
}

std::string loresFileList(const std::string& baseName, const LoresOptions& options) {
  if (options.low) return baseName + ".SL2 and " + baseName + (options.top ? ".STO" : ".SLO");
  return baseName + ".DL1 & .DL2 and " + baseName + (options.top ? ".DTO" : ".DLO");
}

// Reads up to `size` bytes into a zeroed buffer: a short file leaves the rest of the picture at
// colour 0.
static void readAll(FILE* f, uint8_t* buffer, size_t size) {
  std::memset(buffer, 0, size);
  (void)std::fread(buffer, 1, size, f);
}

// Linear file, read back: byte 0 the row length w, byte 1 the text rows h, then h rows of w
// bytes. w = 80: 40 auxiliary bytes (even columns, through mainColour) then 40 main bytes (odd
// columns). w = 40: the 40 main bytes of a single lo-res row, each nibble filling both columns
// of its pair. h = 24 gives pixel rows 0..47, h = 20 rows 0..39. -1 for any other header.
static int readLinearFile(FILE* f, apple::LoresImage& image) {
  uint8_t header[2] = {0, 0};
  if (std::fread(header, 1, 2, f) != 2 || (header[0] != 80 && header[0] != 40) ||
      (header[1] != 24 && header[1] != 20))
    return -1;
  const int rowBytes = header[0];
  const int pixelRows = header[1] * 2;
  apple::LoresRowImage rows;
  readAll(f, rows.bytes, static_cast<size_t>(rowBytes) * apple::LORES_TEXT_ROWS);
  for (int y = 0; y < pixelRows; ++y)
    for (int j = 0; j < apple::LORES_BYTE_COLUMNS; ++j) {
      if (rowBytes == apple::LORES_ROW_BYTES) {
        uint8_t aux = apple::getLoresNibble(rows.bytes, j, y, apple::LoresLayout::Linear, rowBytes);
        apple::setLoresPixel(image, 2 * j, y, apple::mainColour[aux]);
        apple::setLoresPixel(image, 2 * j + 1, y,
                             apple::getLoresNibble(rows.bytes, apple::LORES_BYTE_COLUMNS + j, y,
                                                   apple::LoresLayout::Linear, rowBytes));
      } else {
        uint8_t colour =
            apple::getLoresNibble(rows.bytes, j, y, apple::LoresLayout::Linear, rowBytes);
        apple::setLoresPixel(image, 2 * j, y, colour);
        apple::setLoresPixel(image, 2 * j + 1, y, colour);
      }
    }
  return 0;
}

int readNativeLores(const std::string& typedName, const std::string& baseName,
                    apple::LoresImage& image) {
  const size_t n = typedName.size();
  if (n <= 4 || typedName[n - 4] != '.') return -1;
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(typedName[n - 3])));
  const char shape = static_cast<char>(std::toupper(static_cast<unsigned char>(typedName[n - 2])));
  const char third = static_cast<char>(std::toupper(static_cast<unsigned char>(typedName[n - 1])));
  if ((kind != 'D' && kind != 'S') || (shape != 'L' && shape != 'T')) return -1;
  std::memset(image.pixels, 0, sizeof image.pixels);

  if (third == 'O') {
    const char extension[] = {'.', kind, shape, 'O', '\0'};
    if (platform::InputFile f = platform::openInputFile(baseName + extension))
      return readLinearFile(f.get(), image);
  }

  // The page files: .DL1 (auxiliary) and .DL2 (main) as a pair, or .SL2 alone.
  platform::InputFile aux;
  if (kind == 'D' && !(aux = platform::openInputFile(baseName + ".DL1"))) return -1;
  platform::InputFile mainFile =
      platform::openInputFile(baseName + (kind == 'D' ? ".DL2" : ".SL2"));
  if (!mainFile) return -1;
  apple::LoresPageImage page;
  if (aux) {
    readAll(aux.get(), page.bytes, sizeof page.bytes);
    for (int y = 0; y < apple::LORES_HEIGHT; ++y)
      for (int j = 0; j < apple::LORES_BYTE_COLUMNS; ++j)
        apple::setLoresPixel(image, 2 * j, y,
                             apple::mainColour[apple::getLoresNibble(page.bytes, j, y,
                                                                     apple::LoresLayout::Page, 0)]);
  }
  readAll(mainFile.get(), page.bytes, sizeof page.bytes);
  for (int y = 0; y < apple::LORES_HEIGHT; ++y)
    for (int j = 0; j < apple::LORES_BYTE_COLUMNS; ++j) {
      uint8_t colour = apple::getLoresNibble(page.bytes, j, y, apple::LoresLayout::Page, 0);
      apple::setLoresPixel(image, 2 * j + 1, y, colour);
      if (!aux) apple::setLoresPixel(image, 2 * j, y, colour);
    }
  return 0;
}

}  // namespace apple
