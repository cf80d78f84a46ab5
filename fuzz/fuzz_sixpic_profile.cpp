// sixpic's colour management on arbitrary colour profiles: the input after its first byte is
// the profile, put into a small picture made here (a PNG's iCCP chunk with a good CRC, or a
// JPEG's APP2 pieces), so that every run reaches the profile reader and the transform instead
// of stopping at a checksum. The first byte picks the picture: PNG of 8-bit RGB, 16-bit RGB or
// 16-bit grey, or JPEG of RGB, grey or CMYK.
#include <cstddef>
#include <cstdio>

// jpeglib.h takes size_t and FILE from the headers before it.
#include <jpeglib.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_sixpic_decoder.h"

namespace {

constexpr int SIDE = 8;

void put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (24 - 8 * i));
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                         static_cast<uInt>(body.size()))));
}

std::string deflated(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  if (compress(reinterpret_cast<Bytef*>(z.data()), &size,
               reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())) != Z_OK)
    std::abort();
  z.resize(size);
  return z;
}

// An 8 x 8 PNG of a ramp (colour type 2 or 0, 8 or 16 bits) carrying the profile.
std::string pngWith(const uint8_t* profile, size_t size, bool grey, int depth) {
  std::string out("\x89PNG\r\n\x1a\n", 8), ihdr;
  put32(ihdr, SIDE);
  put32(ihdr, SIDE);
  ihdr += static_cast<char>(depth);
  ihdr += static_cast<char>(grey ? 0 : 2);
  ihdr += std::string(3, '\0');
  chunk(out, "IHDR", ihdr);
  const std::string icc(reinterpret_cast<const char*>(profile), size);
  chunk(out, "iCCP", std::string("fuzz\0\0", 6) + deflated(icc));
  std::string raw;
  const int samples = SIDE * (grey ? 1 : 3) * depth / 8;
  for (int y = 0; y < SIDE; ++y) {
    raw += '\0';
    for (int i = 0; i < samples; ++i) raw += static_cast<char>(37 * y + 11 * i);
  }
  chunk(out, "IDAT", deflated(raw));
  chunk(out, "IEND", "");
  return out;
}

// An 8 x 8 JPEG (RGB, grey or CMYK samples) carrying the profile.
std::string jpegWith(const uint8_t* profile, size_t size, int components) {
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&c, &out, &outSize);
  c.image_width = SIDE;
  c.image_height = SIDE;
  c.input_components = components;
  c.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  jpeg_write_icc_profile(&c, profile, static_cast<unsigned>(size));
  std::vector<uint8_t> row(static_cast<size_t>(SIDE) * components);
  while (c.next_scanline < c.image_height) {
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = static_cast<uint8_t>(29 * c.next_scanline + 13 * i);
    JSAMPROW one[1] = {row.data()};
    jpeg_write_scanlines(&c, one, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), outSize);
  std::free(out);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Profiles up to a megabyte: larger ones only make the runs slower.
  if (size < 2 || size > 1 + (1u << 20)) return 0;
  const int kind = data[0] % 6;
  const std::string picture = kind == 0   ? pngWith(data + 1, size - 1, false, 8)
                              : kind == 1 ? pngWith(data + 1, size - 1, false, 16)
                              : kind == 2 ? pngWith(data + 1, size - 1, true, 16)
                                          : jpegWith(data + 1, size - 1,
                                                     kind == 3   ? 3
                                                     : kind == 4 ? 1
                                                                 : 4);
  const auto* bytes = reinterpret_cast<const uint8_t*>(picture.data());
  fuzzSixpicDecoder(kind < 3 ? sixpic::decodePng : sixpic::decodeJpeg, bytes, picture.size());
  return 0;
}
