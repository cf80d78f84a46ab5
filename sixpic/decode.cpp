#include "sixpic/decode.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/bytes.h"

PictureKind sniffPicture(const uint8_t* data, size_t size) {
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return KIND_PNG;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return KIND_JPEG;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return KIND_BMP;
  if (size >= 4 && std::memcmp(data, "GIF8", 4) == 0) return KIND_GIF;
  return KIND_UNKNOWN;
}

static bool tooLarge(uint64_t width, uint64_t height, const DecodeOptions& options) {
  return width == 0 || height == 0 || width * height > options.maxPixels;
}

static void report(const DecodeOptions& options, double done) {
  if (options.progress) options.progress(options.progressContext, done);
}

// ---- PNG ------------------------------------------------------------------------------------

namespace {

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
  char message[200];
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > src->size - src->at) png_error(png, "the file ends early");
  std::memcpy(out, src->data + src->at, length);
  src->at += length;
}

void pngError(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  std::snprintf(src->message, sizeof src->message, "%s", message);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Chunks after the 8-byte signature: length (32, big-endian), type (4 bytes), data, CRC (32).
// libpng takes memory for a chunk's data before reading it, so a length that runs past the end
// of the file is caught here first.
bool pngChunksFit(const uint8_t* data, size_t size) {
  size_t at = 8;
  while (size - at >= 12) {
    const uint32_t length = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                            (uint32_t{data[at + 2]} << 8) | data[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + static_cast<size_t>(length);
  }
  return true;  // what is cut short libpng finds for itself
}

}  // namespace

int decodePng(const uint8_t* data, size_t size, const DecodeOptions& options, RgbPicture& out,
              std::string& reason) {
  out = RgbPicture{};
  if (sniffPicture(data, size) != KIND_PNG) {
    reason = "not a PNG file";
    return DECODE_UNSUPPORTED;
  }
  if (!pngChunksFit(data, size)) {
    reason = "damaged PNG: a chunk runs past the end of the file";
    return DECODE_BAD;
  }
  PngSource src{data, size, 0, ""};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, pngError, pngWarning);
  if (!png) {
    reason = "out of memory";
    return DECODE_BAD;
  }
  png_infop info = png_create_info_struct(png);
  // What a jump back from libpng would skip is made before setjmp: rows kept between the passes
  // of an interlaced picture, else one row.
  std::vector<uint8_t> rows;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    reason = std::string("damaged PNG: ") + src.message;
    out = RgbPicture{};
    return DECODE_BAD;
  }
  png_set_read_fn(png, &src, pngRead);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 64u << 20);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (tooLarge(width, height, options)) {
    png_destroy_read_struct(&png, &info, nullptr);
    reason = "the picture is too large";
    return DECODE_TOO_LARGE;
  }
  png_set_expand(png);  // palette, grey below 8 bits and tRNS to full samples with alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "odd row layout");

  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  // Interlaced pictures need every row kept between passes; others go row by row.
  rows.resize(static_cast<size_t>(width) * (passes > 1 ? height : 1) * 4);
  out.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      uint8_t* target = rows.data() + (passes > 1 ? static_cast<size_t>(width) * 4 * y : 0);
      png_read_row(png, target, nullptr);
      if (pass == passes - 1) {
        uint8_t* o = out.pixels.data() + static_cast<size_t>(width) * 3 * y;
        for (png_uint_32 x = 0; x < width; ++x) {
          const uint8_t* p = target + 4 * x;
          // Over black: a sample weighed by its alpha, in the file's own (sRGB) values.
          for (int c = 0; c < 3; ++c) o[3 * x + c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
        }
        if ((y & 63) == 0) report(options, (pass + static_cast<double>(y) / height) / passes);
      }
    }
  png_destroy_read_struct(&png, &info, nullptr);
  return DECODE_OK;
}

// ---- JPEG -----------------------------------------------------------------------------------

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, e->message);
  std::longjmp(e->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

}  // namespace

int decodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options, RgbPicture& out,
               std::string& reason) {
  out = RgbPicture{};
  if (sniffPicture(data, size) != KIND_JPEG) {
    reason = "not a JPEG file";
    return DECODE_UNSUPPORTED;
  }
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegQuiet;
  error.message[0] = 0;
  std::vector<uint8_t> row;  // CMYK samples of one row; made before setjmp like everything a jump skips
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    reason = std::string("damaged JPEG: ") + error.message;
    out = RgbPicture{};
    return DECODE_BAD;
  }
  jpeg_create_decompress(&cinfo);
  // Progressive files keep every coefficient; cap what the library may take.
  cinfo.mem->max_memory_to_use = 512L << 20;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (tooLarge(cinfo.image_width, cinfo.image_height, options)) {
    jpeg_destroy_decompress(&cinfo);
    reason = "the picture is too large";
    return DECODE_TOO_LARGE;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  for (unsigned denom = 8; denom > 1; denom /= 2)
    if (options.keepWidth > 0 && options.keepHeight > 0 &&
        cinfo.image_width / denom >= static_cast<unsigned>(options.keepWidth) &&
        cinfo.image_height / denom >= static_cast<unsigned>(options.keepHeight)) {
      cinfo.scale_num = 1;
      cinfo.scale_denom = denom;
      break;
    }
  jpeg_start_decompress(&cinfo);
  const unsigned width = cinfo.output_width, height = cinfo.output_height;
  const int components = cinfo.output_components;
  if ((components != 3 && components != 4) || width == 0 || height == 0) {
    jpeg_destroy_decompress(&cinfo);
    reason = "unsupported JPEG colour layout";
    return DECODE_UNSUPPORTED;
  }
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.pixels.resize(static_cast<size_t>(width) * height * 3);
  row.resize(static_cast<size_t>(width) * components);
  while (cinfo.output_scanline < height) {
    const unsigned y = cinfo.output_scanline;
    uint8_t* target = components == 3 ? out.pixels.data() + static_cast<size_t>(width) * 3 * y
                                      : row.data();
    JSAMPROW rows[1] = {target};
    jpeg_read_scanlines(&cinfo, rows, 1);
    if (components == 4) {
      // Adobe's CMYK files store the inks inverted: each sample is 255 - ink.
      uint8_t* o = out.pixels.data() + static_cast<size_t>(width) * 3 * y;
      for (unsigned x = 0; x < width; ++x) {
        const uint8_t* p = target + 4 * x;
        for (int c = 0; c < 3; ++c) o[3 * x + c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
      }
    }
    if ((y & 63) == 0) report(options, static_cast<double>(y) / height);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return DECODE_OK;
}

// ---- BMP ------------------------------------------------------------------------------------
//
// File header, 14 bytes: "BM", file size (32), reserved (2 x 16), pixel data offset (32).
// Information header at 14, its size first (32):
//   12 (OS/2 core):  width (16), height (16), planes (16), bits per pixel (16)
//   40 and longer:   width (32, signed), height (32, signed; negative: top row first), planes
//                    (16), bits per pixel (16), compression (32), image size, resolutions,
//                    colours used (32 at 46), colours important;
//                    52+ (V2, V3, V4 108, V5 124): red, green, blue masks at 54, 58, 62
// Bit-field masks of a 40-byte header with compression 3 follow it (12 bytes). The palette
// follows the headers: 4 bytes per entry (blue, green, red, 0), 3 for the core header; as
// many as "colours used" says, else 2^bits. Rows are padded to 4 bytes, bottom row first
// unless the height is negative. Compression 1 and 2 are run-length coded 8- and 4-bit rows.

namespace {

struct BmpLayout {
  int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  uint32_t compression = 0;
  uint32_t masks[3] = {0, 0, 0};
  uint8_t palette[256][3] = {};
  int paletteSize = 0;
  size_t pixelOffset = 0;
};

// The shift and width of a bit-field mask.
void maskShape(uint32_t mask, int& shift, int& width) {
  shift = 0;
  width = 0;
  if (!mask) return;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++width;
  }
}

uint8_t maskValue(uint32_t pixel, uint32_t mask, int shift, int width) {
  if (width == 0) return 0;
  uint32_t v = (pixel & mask) >> shift;
  uint32_t max = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  return static_cast<uint8_t>((static_cast<uint64_t>(v) * 255 + max / 2) / max);
}

int readBmpLayout(const uint8_t* data, size_t size, BmpLayout& l, std::string& reason) {
  if (size < 18) {
    reason = "damaged BMP: the headers are cut short";
    return DECODE_BAD;
  }
  const uint32_t headerSize = readDword(data + 14);
  if (headerSize != 12 && headerSize < 40) {
    reason = "unsupported BMP header size " + std::to_string(headerSize);
    return DECODE_UNSUPPORTED;
  }
  if (size < 14 + static_cast<size_t>(headerSize) || headerSize > size) {
    reason = "damaged BMP: the headers are cut short";
    return DECODE_BAD;
  }
  const uint8_t* h = data + 14;
  int planes;
  if (headerSize == 12) {
    l.width = readWord(h + 4);
    l.height = readWord(h + 6);
    planes = readWord(h + 8);
    l.bits = readWord(h + 10);
  } else {
    l.width = static_cast<int32_t>(readDword(h + 4));
    l.height = static_cast<int32_t>(readDword(h + 8));
    planes = readWord(h + 12);
    l.bits = readWord(h + 14);
    l.compression = readDword(h + 16);
  }
  (void)planes;  // some writers leave it 0; nothing depends on it
  if (l.height < 0) {
    l.topDown = true;
    l.height = -l.height;
  }
  if (l.width <= 0 || l.height <= 0) {
    reason = "damaged BMP: no pixels";
    return DECODE_BAD;
  }
  const bool fields = l.compression == 3 || l.compression == 6;
  if (l.compression == 4 || l.compression == 5) {
    reason = "unsupported BMP (embedded JPEG or PNG)";
    return DECODE_UNSUPPORTED;
  }
  if (l.compression > 6 || (l.compression == 1 && l.bits != 8) ||
      (l.compression == 2 && l.bits != 4) || (fields && l.bits != 16 && l.bits != 32)) {
    reason = "unsupported BMP compression " + std::to_string(l.compression) + " with " +
             std::to_string(l.bits) + " bits";
    return DECODE_UNSUPPORTED;
  }
  if (l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 &&
      l.bits != 32) {
    reason = "unsupported BMP with " + std::to_string(l.bits) + " bits per pixel";
    return DECODE_UNSUPPORTED;
  }
  size_t after = 14 + headerSize;
  if (l.bits == 16) {
    l.masks[0] = 0x7C00;
    l.masks[1] = 0x03E0;
    l.masks[2] = 0x001F;
  } else if (l.bits == 32) {
    l.masks[0] = 0xFF0000;
    l.masks[1] = 0x00FF00;
    l.masks[2] = 0x0000FF;
  }
  if (fields) {
    const uint8_t* m = nullptr;
    if (headerSize >= 52) {
      m = h + 40;
    } else if (size >= after + 12) {
      m = data + after;
      after += l.compression == 6 ? 16 : 12;
    } else {
      reason = "damaged BMP: the bit-field masks are missing";
      return DECODE_BAD;
    }
    for (int c = 0; c < 3; ++c) l.masks[c] = readDword(m + 4 * c);
  }
  if (l.bits <= 8) {
    const int entryBytes = headerSize == 12 ? 3 : 4;
    uint32_t count = headerSize >= 40 ? readDword(h + 32) : 0;
    if (count == 0 || count > (1u << l.bits)) count = 1u << l.bits;
    // A palette the file cannot hold is cut to what is there; missing entries stay black.
    size_t room = size > after ? (size - after) / entryBytes : 0;
    l.paletteSize = static_cast<int>(count < room ? count : room);
    for (int i = 0; i < l.paletteSize; ++i) {
      const uint8_t* e = data + after + static_cast<size_t>(entryBytes) * i;
      l.palette[i][0] = e[2];
      l.palette[i][1] = e[1];
      l.palette[i][2] = e[0];
    }
  }
  l.pixelOffset = readDword(data + 10);
  if (l.pixelOffset < 14 + static_cast<size_t>(headerSize) || l.pixelOffset >= size) {
    reason = "damaged BMP: the pixel data offset is outside the file";
    return DECODE_BAD;
  }
  return DECODE_OK;
}

// Run-length coded pixels into palette indices, rows bottom first as stored; what the codes do
// not reach stays index 0. Codes that run past the picture are cut there.
void decodeRle(const uint8_t* p, const uint8_t* end, const BmpLayout& l,
               std::vector<uint8_t>& indices) {
  const int64_t w = l.width, h = l.height;
  int64_t x = 0, y = 0;
  auto put = [&](int v) {
    if (x < w && y < h) indices[static_cast<size_t>(y * w + x)] = static_cast<uint8_t>(v);
    ++x;
  };
  const bool four = l.compression == 2;
  while (end - p >= 2 && y < h) {
    int count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (end - p < 2) break;
      x += p[0];
      y += p[1];
      p += 2;
    } else {
      const int64_t bytes = four ? (value + 1) / 2 : value;
      const int64_t padded = (bytes + 1) & ~int64_t{1};
      if (end - p < bytes) break;
      for (int i = 0; i < value; ++i) put(four ? (i & 1 ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
      p += padded <= end - p ? padded : end - p;
    }
  }
}

}  // namespace

int decodeBmp(const uint8_t* data, size_t size, const DecodeOptions& options, RgbPicture& out,
              std::string& reason) {
  out = RgbPicture{};
  if (sniffPicture(data, size) != KIND_BMP) {
    reason = "not a BMP file";
    return DECODE_UNSUPPORTED;
  }
  BmpLayout l;
  int result = readBmpLayout(data, size, l, reason);
  if (result != DECODE_OK) return result;
  if (tooLarge(static_cast<uint64_t>(l.width), static_cast<uint64_t>(l.height), options)) {
    reason = "the picture is too large";
    return DECODE_TOO_LARGE;
  }
  const size_t w = static_cast<size_t>(l.width), h = static_cast<size_t>(l.height);
  const uint8_t* pixels = data + l.pixelOffset;
  const size_t available = size - l.pixelOffset;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.pixels.assign(w * h * 3, 0);

  std::vector<uint8_t> indices;
  if (l.compression == 1 || l.compression == 2) {
    indices.assign(w * h, 0);
    decodeRle(pixels, pixels + available, l, indices);
  }
  const size_t stride = ((w * static_cast<size_t>(l.bits) + 31) / 32) * 4;
  // A file cut short keeps the rows that are there, the rest black; not even one row is damage.
  if (indices.empty() && (w * static_cast<size_t>(l.bits) + 7) / 8 > available) {
    reason = "damaged BMP: the pixel data is cut short";
    out = RgbPicture{};
    return DECODE_BAD;
  }
  int shift[3], width[3];
  for (int c = 0; c < 3; ++c) maskShape(l.masks[c], shift[c], width[c]);
  for (size_t row = 0; row < h; ++row) {
    const size_t y = l.topDown ? row : h - 1 - row;  // the screen row that stored row fills
    uint8_t* o = out.pixels.data() + w * 3 * y;
    if (!indices.empty()) {
      for (size_t x = 0; x < w; ++x) {
        int i = indices[row * w + x];
        if (i < l.paletteSize) std::memcpy(o + 3 * x, l.palette[i], 3);
      }
      continue;
    }
    if (stride * row >= available) break;
    const uint8_t* p = pixels + stride * row;
    const size_t have = available - stride * row;
    for (size_t x = 0; x < w; ++x) {
      const size_t bit = x * static_cast<size_t>(l.bits);
      if ((bit + l.bits + 7) / 8 > have) break;
      if (l.bits <= 8) {
        const int v = (p[bit / 8] >> (8 - l.bits - bit % 8)) & ((1 << l.bits) - 1);
        if (v < l.paletteSize) std::memcpy(o + 3 * x, l.palette[v], 3);
      } else if (l.bits == 24) {
        o[3 * x] = p[3 * x + 2];
        o[3 * x + 1] = p[3 * x + 1];
        o[3 * x + 2] = p[3 * x];
      } else {
        const uint32_t v = l.bits == 16 ? readWord(p + 2 * x) : readDword(p + 4 * x);
        for (int c = 0; c < 3; ++c) o[3 * x + c] = maskValue(v, l.masks[c], shift[c], width[c]);
      }
    }
    if ((row & 255) == 0) report(options, static_cast<double>(row) / h);
  }
  return DECODE_OK;
}

int decodePicture(const uint8_t* data, size_t size, const DecodeOptions& options,
                  RgbPicture& out, std::string& reason) {
  switch (sniffPicture(data, size)) {
    case KIND_PNG: return decodePng(data, size, options, out, reason);
    case KIND_JPEG: return decodeJpeg(data, size, options, out, reason);
    case KIND_BMP: return decodeBmp(data, size, options, out, reason);
    case KIND_GIF:
      reason = "GIF pictures are not read; convert the picture to PNG first";
      return DECODE_UNSUPPORTED;
    default:
      out = RgbPicture{};
      reason = "not a PNG, JPEG or BMP picture";
      return DECODE_UNSUPPORTED;
  }
}
