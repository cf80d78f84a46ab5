/*
 * Moves GET arrays between memory and .PUT files. Reading loads a bounded part of the file and
 * leaves every check of its contents to the in-memory parser, which fills the fragment only after
 * the last check has passed. Writing sends the header, the array and a closing zero byte.
 */
#include "fragments/put.h"

#include <cstdio>

#include "cga/getarray.h"
#include "cga/screenfile.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/video.h"

namespace fragments {

namespace {

// The largest array a screen gives, and so the most of a file that is ever read.
constexpr size_t LARGEST_ARRAY =
    cga::GET_HEADER_SIZE + platform::CGA_HEIGHT * platform::CGA_ROW_BYTES;

}  // namespace

PutResult parsePutFragment(std::span<const uint8_t> bytes, PutFragment& fragment) {
  // The size test comes first, so that the marker and the two array words can be read without
  // passing the end.
  if (bytes.size() < cga::BSAVE_HEADER_BYTES + cga::GET_HEADER_SIZE || bytes[0] != 0xFD)
    return PutResult::NotFragment;
  const std::span<const uint8_t> array = bytes.subspan(cga::BSAVE_HEADER_BYTES);
  unsigned bits = platform::readWord(array.data()), rows = platform::readWord(array.data() + 2);
  // Two bits make a pixel: a width word of 640 is 320 pixels and passes, 642 is 321 and does not.
  if (bits / 2 > platform::CGA_WIDTH || rows > platform::CGA_HEIGHT) return PutResult::TooLarge;
  size_t need = cga::getArraySize(bits, rows);
  if (array.size() < need) return PutResult::Short;
  fragment.segment = platform::readWord(bytes.data() + 1);
  fragment.offset = platform::readWord(bytes.data() + 3);
  fragment.length = platform::readWord(bytes.data() + 5);
  // Cutting at the computed size drops the closing byte and anything else after the last row.
  const std::span<const uint8_t> kept = array.first(need);
  fragment.array.assign(kept.begin(), kept.end());
  fragment.width = static_cast<int>(bits / 2);
  fragment.height = static_cast<int>(rows);
  return PutResult::Ok;
}

PutResult readPutFragment(const std::string& name, PutFragment& fragment) {
  platform::InputFile opened = platform::openInputFileOnce(name);
  if (!opened) return PutResult::CannotOpen;
  FILE* f = opened.get();
  std::vector<uint8_t> bytes(cga::BSAVE_HEADER_BYTES + LARGEST_ARRAY);
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  // A read error also gives a low count, so it is told apart here from a file that is merely
  // short.
  bool failed = std::ferror(f) != 0;
  if (failed) return PutResult::CannotOpen;
  return parsePutFragment(std::span<const uint8_t>(bytes).first(got), fragment);
}

int writePutFragment(const std::string& name, const std::vector<uint8_t>& array, uint16_t segment,
                     uint16_t offset) {
  FILE* f = platform::createFile(name);
  if (!f) return -1;
  uint8_t header[cga::BSAVE_HEADER_BYTES];
  // The length field counts the closing zero byte too, hence the one added.
  cga::writeBsaveHeader(header, segment, offset, static_cast<uint16_t>(array.size() + 1));
  const uint8_t pad = 0;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(array.data(), 1, array.size(), f) == array.size() &&
            std::fwrite(&pad, 1, 1, f) == 1;
  return platform::closeWritten(f, ok);
}

}  // namespace fragments
