#include "sixpic/decode.h"

#include <jerror.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/bmpheader.h"
#include "platform/bytes.h"

namespace sixpic {

PictureKind sniffPicture(const uint8_t* data, size_t size) {
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return PictureKind::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return PictureKind::Jpeg;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return PictureKind::Bmp;
  if (size >= 4 && std::memcmp(data, "GIF8", 4) == 0) return PictureKind::Gif;
  return PictureKind::Unknown;
}

namespace {

bool tooLarge(uint64_t width, uint64_t height, const DecodeOptions& options) {
  return width == 0 || height == 0 || width * height > options.maxPixels ||
         width > static_cast<uint64_t>(options.maxWidth);
}

void report(const DecodeOptions& options, double done) {
  if (options.progress) options.progress(options.progressContext, done);
}

// Up to n bytes at `at`; how many there were.
size_t readAt(const PictureSource& src, uint64_t at, uint8_t* out, size_t n) {
  if (at >= src.size) return 0;
  if (n > src.size - at) n = static_cast<size_t>(src.size - at);
  if (src.data) {
    std::memcpy(out, src.data + at, n);
    return n;
  }
  if (std::fseek(src.file, static_cast<long>(at), SEEK_SET) != 0) return 0;
  return std::fread(out, 1, n, src.file);
}

// Sequential reading through a buffer, for the formats read front to back.
struct Stream {
  const PictureSource* src;
  uint64_t at = 0;
  std::vector<uint8_t> buffer;
  size_t used = 0, filled = 0;
};

// Up to n bytes from the stream; how many there were.
size_t streamRead(Stream& s, uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    if (s.used == s.filled) {
      if (s.buffer.empty()) s.buffer.resize(64 * 1024);
      s.filled = readAt(*s.src, s.at, s.buffer.data(), s.buffer.size());
      s.at += s.filled;
      s.used = 0;
      if (s.filled == 0) break;
    }
    const size_t take = std::min(n - got, s.filled - s.used);
    std::memcpy(out + got, s.buffer.data() + s.used, take);
    s.used += take;
    got += take;
  }
  return got;
}

std::string sizeText(uint64_t width, uint64_t height) {
  char text[64];
  std::snprintf(text, sizeof text, "%llu x %llu", static_cast<unsigned long long>(width),
                static_cast<unsigned long long>(height));
  return text;
}

std::string tooLargeReason(uint64_t width, uint64_t height, const DecodeOptions& options) {
  if (width == 0 || height == 0) return "the picture has no pixels";
  return "the picture is too large: " + sizeText(width, height) + " (at most " +
         std::to_string(options.maxPixels) + " pixels and " + std::to_string(options.maxWidth) +
         " wide)";
}

// ---- colour management ----------------------------------------------------------------------
//
// A picture that says what its numbers mean (an ICC profile; for PNG also its gamma and
// primaries) is brought into sRGB by Little CMS's own transform, so that it comes out as a
// colour-managed viewer shows it. One that says nothing, or says sRGB, is taken as it is.

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct TransformCloser {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using ColourTransform = std::unique_ptr<void, TransformCloser>;

// The transform from `source` to 8-bit sRGB R G B for samples laid out as `format` (a Little
// CMS TYPE_*), or none when the profile does not fit the samples or cannot be used: the
// picture is then read as if it had none, as viewers do with a profile they cannot use.
// Perceptual intent: for the matrix profiles of cameras and screens it is the same as relative
// colorimetric, and for the table profiles of print (CMYK) it maps a gamut larger than sRGB's
// into it smoothly instead of clipping each colour outside to the edge. The finer tables of the
// precalculated transform keep the darks of a linear (gamma 1.0) picture, where sRGB's curve is
// steepest, within a step of the exact values; four-ink tables keep the usual grid, which is
// four times faster to make and within two steps. 16-bit samples go through such a table too:
// Little CMS otherwise works them out one by one, eight times slower (4 against 34 megapixels a
// second here).
ColourTransform transformToSrgb(const Profile& source, cmsUInt32Number format) {
  if (!source) return nullptr;
  const cmsColorSpaceSignature wanted = T_COLORSPACE(format) == PT_GRAY   ? cmsSigGrayData
                                        : T_COLORSPACE(format) == PT_CMYK ? cmsSigCmykData
                                                                          : cmsSigRgbData;
  const cmsProfileClassSignature kind = cmsGetDeviceClass(source.get());
  if (cmsGetColorSpace(source.get()) != wanted ||
      (kind != cmsSigInputClass && kind != cmsSigDisplayClass && kind != cmsSigOutputClass &&
       kind != cmsSigColorSpaceClass))
    return nullptr;
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return nullptr;
  cmsUInt32Number flags = T_CHANNELS(format) == 4 ? 0 : cmsFLAGS_HIGHRESPRECALC;
  if (T_BYTES(format) == 2) flags |= cmsFLAGS_FORCE_CLUT;
  return ColourTransform(
      cmsCreateTransform(source.get(), format, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, flags));
}

Profile profileFromBytes(const uint8_t* data, size_t size) {
  if (!data || size == 0 || size > 0xFFFFFFFFu) return nullptr;
  return Profile(cmsOpenProfileFromMem(data, static_cast<cmsUInt32Number>(size)));
}

}  // namespace

// ---- PNG ------------------------------------------------------------------------------------

namespace {

struct PngSource {
  Stream stream;
  char message[200];
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (streamRead(src->stream, out, length) != length) png_error(png, "the file ends early");
}

void pngError(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  std::snprintf(src->message, sizeof src->message, "%s", message);
  png_longjmp(png, 1);
}

// A warning about the image data (extra or missing compressed data in IDAT) means pixels that
// are wrong: an error. Warnings about other chunks (an odd colour profile, a text chunk's CRC)
// leave the pixels as they are.
void pngWarning(png_structp png, png_const_charp message) {
  constexpr png_uint_32 IDAT = 0x49444154u;
  if (png_get_io_chunk_type(png) == IDAT) png_error(png, message);
}

// What the chunks say before libpng reads them. Chunks after the 8-byte signature: length (32,
// big-endian), type (4 bytes), data, CRC (32); IHDR first: width (32), height (32), bit depth,
// colour type, compression, filter, interlace (a byte each).
struct PngLayout {
  bool fits = true;        // no chunk runs past the end of the file
  uint64_t idatBytes = 0;  // the compressed image data
  uint64_t rawBytes = 0;   // what the IHDR says it inflates to (filter bytes included)
  bool interlaced = false;
  bool srgb = false;  // an sRGB chunk
};

uint32_t bigEndian(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// libpng takes memory for a chunk's data before reading it, so a length that runs past the end
// of the file is caught here first.
PngLayout pngLayout(const PictureSource& src) {
  PngLayout l;
  uint8_t head[8 + 13];
  uint64_t at = 8;
  while (src.size - at >= 12) {
    const size_t got = readAt(src, at, head, sizeof head);
    if (got < 8) break;
    const uint32_t length = bigEndian(head);
    if (length > src.size - at - 12) {
      l.fits = false;
      return l;
    }
    if (std::memcmp(head + 4, "IHDR", 4) == 0 && length >= 13 && got == sizeof head) {
      const uint64_t width = bigEndian(head + 8), height = bigEndian(head + 12);
      const int depth = head[16], type = head[17];
      const int channels = type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 1;
      l.rawBytes = height * (1 + (width * channels * depth + 7) / 8);
      l.interlaced = head[20] != 0;
    }
    if (std::memcmp(head + 4, "IDAT", 4) == 0) l.idatBytes += length;
    if (std::memcmp(head + 4, "sRGB", 4) == 0) l.srgb = true;
    if (std::memcmp(head + 4, "IEND", 4) == 0) break;
    at += 12 + static_cast<uint64_t>(length);
  }
  return l;  // what is cut short libpng finds for itself
}

// What a PNG's colour chunks say its samples are, in the order the PNG rules give: an sRGB
// chunk means sRGB whatever else the file says (none); then an ICC profile (iCCP); then the gamma
// (gAMA) with the primaries and white (cHRM, else sRGB's). A gamma within libpng's own threshold
// of sRGB's (1/2.2, 5%) with sRGB's primaries is taken as sRGB, as such files are written to be;
// primaries without a gamma say too little to go on and are left alone.
Profile pngProfile(png_structp png, png_infop info, const PngLayout& layout) {
  if (layout.srgb) return nullptr;
  png_charp name = nullptr;
  int compression = 0;
  png_bytep icc = nullptr;
  png_uint_32 iccSize = 0;
  if (png_get_iCCP(png, info, &name, &compression, &icc, &iccSize) && icc) {
    Profile profile = profileFromBytes(icc, iccSize);
    if (profile) return profile;
  }
  double gamma = 0;
  if (!png_get_gAMA(png, info, &gamma) || !std::isfinite(gamma) || !(gamma > 0)) return nullptr;
  cmsCIExyY white = {0.3127, 0.3290, 1.0};
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  const cmsCIExyY srgbWhite = white;
  const cmsCIExyYTRIPLE srgbPrimaries = primaries;
  png_get_cHRM(png, info, &white.x, &white.y, &primaries.Red.x, &primaries.Red.y,
               &primaries.Green.x, &primaries.Green.y, &primaries.Blue.x, &primaries.Blue.y);
  auto near = [](const cmsCIExyY& a, const cmsCIExyY& b) {
    return std::fabs(a.x - b.x) < 0.001 && std::fabs(a.y - b.y) < 0.001;
  };
  const bool srgbPrimariesKept = near(white, srgbWhite) && near(primaries.Red, srgbPrimaries.Red) &&
                                 near(primaries.Green, srgbPrimaries.Green) &&
                                 near(primaries.Blue, srgbPrimaries.Blue);
  if (srgbPrimariesKept && std::fabs(gamma * 2.2 - 1) < 0.05) return nullptr;
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1 / gamma);
  if (!curve) return nullptr;
  cmsToneCurve* curves[3] = {curve, curve, curve};
  Profile profile(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  return profile;
}

// How a PNG's samples go to sRGB: through `transform` (none: they are sRGB already) from grey
// and alpha under a grey profile, else R G B A, of 16 bits when the file has them and a
// transform takes them, else 8.
struct PngColour {
  ColourTransform transform;
  bool grey = false;
  bool deep = false;
};

// Made apart from the decoding so that the profile is closed before libpng can jump out.
PngColour pngColour(png_structp png, png_infop info, const PngLayout& layout) {
  PngColour c;
  const Profile profile = pngProfile(png, info, layout);
  const bool greyFile = (png_get_color_type(png, info) & PNG_COLOR_MASK_COLOR) == 0;
  const bool greyProfile = profile && cmsGetColorSpace(profile.get()) == cmsSigGrayData;
  // A grey profile in a colour file does not fit it (libpng drops most such profiles itself).
  if (greyProfile && !greyFile) return c;
  c.grey = greyFile && greyProfile;
  // Interlaced rows are kept whole between the passes: those stay 8 bits, within that bound.
  c.deep = png_get_bit_depth(png, info) == 16 && !layout.interlaced;
  const cmsUInt32Number format =
      c.grey ? (c.deep ? TYPE_GRAYA_16 : TYPE_GRAYA_8) : (c.deep ? TYPE_RGBA_16 : TYPE_RGBA_8);
  c.transform = transformToSrgb(profile, format);
  return c;
}

// Transformed sRGB samples put over black by the alpha that is the last sample of each source
// pixel (8 or 16 bits, native order), as the files that say nothing of their colours are.
void overBlack(const uint8_t* source, size_t pixelBytes, size_t sampleBytes, size_t width,
               uint8_t* rgb) {
  for (size_t x = 0; x < width; ++x) {
    const uint8_t* a = source + pixelBytes * x + pixelBytes - sampleBytes;
    uint32_t alpha = a[0], full = 255;
    if (sampleBytes == 2) {
      uint16_t deep;
      std::memcpy(&deep, a, 2);
      alpha = deep;
      full = 65535;
    }
    if (alpha == full) continue;
    for (int c = 0; c < 3; ++c)
      rgb[3 * x + c] = static_cast<uint8_t>((rgb[3 * x + c] * alpha + full / 2) / full);
  }
}

// Deflate codes 258 bytes in 2 bits at best: a picture needs at least this much compressed data.
constexpr uint64_t DEFLATE_BEST_RATIO = 1032;

// Interlaced rows are kept whole between the passes: a picture whose rows would take more is
// refused (saved without interlacing it is read row by row at any size).
constexpr uint64_t INTERLACED_MAX_BYTES = 64u << 20;

DecodeResult decodePngRows(const PictureSource& source, const DecodeOptions& options,
                           const RowSink& sink, std::string& reason) {
  reason.clear();
  const PngLayout layout = pngLayout(source);
  if (!layout.fits) {
    reason = "damaged PNG: a chunk runs past the end of the file";
    return DecodeResult::Bad;
  }
  PngSource src{};
  src.stream.src = &source;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, pngError, pngWarning);
  if (!png) {
    reason = "out of memory";
    return DecodeResult::Bad;
  }
  png_infop info = png_create_info_struct(png);
  // What a jump back from libpng would skip is made before setjmp: rows kept between the passes
  // of an interlaced picture, else one row, and the row handed on.
  std::vector<uint8_t> rows, rgb;
  PngColour colour;
  volatile DecodeResult result = DecodeResult::Bad;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (result == DecodeResult::Bad && reason.empty())
      reason = std::string("damaged PNG: ") + src.message;
    return result;
  }
  png_set_read_fn(png, &src, pngRead);
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 64u << 20);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (layout.rawBytes / DEFLATE_BEST_RATIO > layout.idatBytes + 64) {
    reason = "damaged PNG: " + sizeText(width, height) + " pixels cannot fit in " +
             std::to_string(layout.idatBytes) + " bytes of image data";
    png_longjmp(png, 1);
  }
  if (tooLarge(width, height, options)) {
    reason = tooLargeReason(width, height, options);
    result = DecodeResult::TooLarge;
    png_longjmp(png, 1);
  }
  if (layout.interlaced && uint64_t{width} * height * 4 > INTERLACED_MAX_BYTES) {
    reason = "the picture is too large for an interlaced PNG: " + sizeText(width, height) +
             " (at most " + std::to_string(INTERLACED_MAX_BYTES / 4) +
             " pixels); save it without interlacing";
    result = DecodeResult::TooLarge;
    png_longjmp(png, 1);
  }
  colour = pngColour(png, info, layout);
  const bool deep = colour.transform && colour.deep;
  const bool grey = colour.transform && colour.grey;
  png_set_expand(png);  // palette, grey below 8 bits and tRNS to full samples with alpha
  if (!deep) png_set_strip_16(png);
  if constexpr (std::endian::native == std::endian::little)
    if (deep) png_set_swap(png);
  if (!grey) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t sampleBytes = deep ? 2 : 1;
  const size_t channels = grey ? 2 : 4;
  const size_t pixelBytes = sampleBytes * channels;
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * pixelBytes)
    png_error(png, "odd row layout");
  if (!sink.begin(sink.context, static_cast<int>(width), static_cast<int>(height), 1, reason)) {
    result = DecodeResult::TooLarge;
    png_longjmp(png, 1);
  }
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  rows.resize(rowBytes * (passes > 1 ? height : 1));
  rgb.resize(static_cast<size_t>(width) * 3);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      uint8_t* target = rows.data() + (passes > 1 ? rowBytes * y : 0);
      png_read_row(png, target, nullptr);
      if (pass == passes - 1) {
        if (colour.transform) {
          cmsDoTransform(colour.transform.get(), target, rgb.data(), width);
          overBlack(target, pixelBytes, sampleBytes, width, rgb.data());
        } else {
          for (png_uint_32 x = 0; x < width; ++x) {
            const uint8_t* p = target + 4 * x;
            // Over black: a sample weighed by its alpha, in the file's own (sRGB) values.
            for (int c = 0; c < 3; ++c)
              rgb[3 * x + c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
          }
        }
        sink.row(sink.context, static_cast<int>(y), rgb.data());
        if ((y & 63) == 0) report(options, (pass + static_cast<double>(y) / height) / passes);
      }
    }
  // The rest of the image data and the chunks after it: too much data, or a file cut before its
  // end, is damage.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return DecodeResult::Ok;
}

}  // namespace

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

// libjpeg goes on past damage with a warning, filling what it lost with grey: a file cut short,
// codes that make no sense, data where a marker should be. Those are errors here, as djpeg's exit
// status says. The warnings that leave every pixel as coded (an unknown JFIF revision, a damaged
// colour profile, stray bytes before a marker) and the trace messages are not.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level != -1) return;
  switch (cinfo->err->msg_code) {
    case JWRN_JFIF_MAJOR:
    case JWRN_ADOBE_XFORM:
    case JWRN_BOGUS_ICC:
    case JWRN_EXTRANEOUS_DATA: return;
    default: jpegFail(cinfo);
  }
}

// The orientation an EXIF block (APP1 "Exif\0\0", then a TIFF header: "II" or "MM", 42, the
// offset of IFD0; an IFD is a count and 12-byte entries of tag, type, count, value) gives in tag
// 0x0112, a SHORT of 1..8; 1 when there is none or it makes no sense.
int exifOrientation(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    const uint8_t* d = m->data;
    const size_t n = m->data_length;
    if (m->marker != JPEG_APP0 + 1 || n < 14 || std::memcmp(d, "Exif\0\0", 6) != 0) continue;
    const uint8_t* t = d + 6;
    const size_t size = n - 6;
    const bool little = t[0] == 'I' && t[1] == 'I';
    if (!little && !(t[0] == 'M' && t[1] == 'M')) continue;
    auto word = [&](size_t at) {
      return little ? static_cast<uint32_t>(t[at] | t[at + 1] << 8)
                    : static_cast<uint32_t>(t[at] << 8 | t[at + 1]);
    };
    auto dword = [&](size_t at) {
      return little ? word(at) | word(at + 2) << 16 : word(at) << 16 | word(at + 2);
    };
    if (word(2) != 42) continue;
    const uint32_t ifd = dword(4);
    if (ifd > size || size - ifd < 2) continue;
    const uint32_t entries = word(ifd);
    for (uint32_t i = 0; i < entries; ++i) {
      const size_t at = ifd + 2 + static_cast<size_t>(12) * i;
      if (at + 12 > size) break;
      if (word(at) == 0x0112 && word(at + 2) == 3) {
        const uint32_t v = word(at + 8);
        return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
      }
    }
  }
  return 1;
}

// The transform a JPEG's ICC profile (APP2 "ICC_PROFILE", in numbered pieces that libjpeg puts
// together) gives from the samples as they will be decoded, or none. A grey picture under a
// grey profile is decoded as grey for it; CMYK is taken as Adobe's files store it, inverted.
ColourTransform jpegColour(jpeg_decompress_struct& cinfo) {
  JOCTET* icc = nullptr;
  unsigned int size = 0;
  if (!jpeg_read_icc_profile(&cinfo, &icc, &size)) return nullptr;
  const std::unique_ptr<JOCTET, decltype(&std::free)> owned(icc, &std::free);
  const Profile profile = profileFromBytes(icc, size);
  if (!profile) return nullptr;
  if (cinfo.out_color_space == JCS_CMYK) return transformToSrgb(profile, TYPE_CMYK_8_REV);
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE &&
      cmsGetColorSpace(profile.get()) == cmsSigGrayData) {
    ColourTransform grey = transformToSrgb(profile, TYPE_GRAY_8);
    if (grey) cinfo.out_color_space = JCS_GRAYSCALE;
    return grey;
  }
  return transformToSrgb(profile, TYPE_RGB_8);
}

// The least a Huffman-coded block can take: one bit (a DC difference of 0; an EOB run covers
// the rest). A file holding fewer bits than blocks is cut short, whatever its header says.
uint64_t jpegBlocks(const jpeg_decompress_struct& cinfo) {
  uint64_t blocks = 0;
  for (int c = 0; c < cinfo.num_components; ++c)
    blocks += uint64_t{cinfo.comp_info[c].width_in_blocks} * cinfo.comp_info[c].height_in_blocks;
  return blocks;
}

// A progressive JPEG keeps every coefficient of the picture until its last scan: 128 bytes a
// block. More than this is refused before the library takes it.
constexpr uint64_t JPEG_COEFFICIENTS_MAX_BYTES = 64u << 20;

DecodeResult decodeJpegRows(const PictureSource& source, const DecodeOptions& options,
                            const RowSink& sink, std::string& reason) {
  reason.clear();
  jpeg_decompress_struct cinfo;
  JpegError error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegMessage;
  error.message[0] = 0;
  // Made before setjmp like everything a jump skips: the samples of one row, the row handed on.
  std::vector<uint8_t> row, rgb;
  ColourTransform transform;
  volatile DecodeResult result = DecodeResult::Bad;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (result == DecodeResult::Bad && reason.empty())
      reason = std::string("damaged JPEG: ") + error.message;
    return result;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = static_cast<long>(JPEG_COEFFICIENTS_MAX_BYTES + (16u << 20));
  if (source.data) {
    jpeg_mem_src(&cinfo, source.data, static_cast<unsigned long>(source.size));
  } else {
    std::rewind(source.file);
    jpeg_stdio_src(&cinfo, source.file);
  }
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);  // the ICC profile, in pieces
  jpeg_read_header(&cinfo, TRUE);
  const int orientation = exifOrientation(cinfo);
  const bool turned = orientation >= 5;
  // Refusals after the header return here, not through the jump: a jump would skip the
  // destruction of the reason's temporaries.
  auto refuse = [&](DecodeResult code, std::string why) {
    jpeg_destroy_decompress(&cinfo);
    reason = std::move(why);
    return code;
  };
  if (!cinfo.arith_code && source.size * 8 < jpegBlocks(cinfo))
    return refuse(DecodeResult::Bad,
                  "damaged JPEG: " + sizeText(cinfo.image_width, cinfo.image_height) +
                      " pixels cannot fit in " + std::to_string(source.size) + " bytes");
  if (tooLarge(cinfo.image_width, cinfo.image_height, options))
    return refuse(DecodeResult::TooLarge,
                  tooLargeReason(cinfo.image_width, cinfo.image_height, options));
  if (jpeg_has_multiple_scans(&cinfo) && jpegBlocks(cinfo) * 128 > JPEG_COEFFICIENTS_MAX_BYTES)
    return refuse(DecodeResult::TooLarge,
                  "the picture is too large for a progressive JPEG: " +
                      sizeText(cinfo.image_width, cinfo.image_height) + " (at most about " +
                      std::to_string(JPEG_COEFFICIENTS_MAX_BYTES / 128 * 64 / 3 / 1000000) +
                      " megapixels); save it as a baseline JPEG");
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  transform = jpegColour(cinfo);
  // The sizes to keep are the picture's as shown: across and down swap when it is turned.
  const unsigned keepAcross =
      static_cast<unsigned>(turned ? options.keepHeight : options.keepWidth);
  const unsigned keepDown = static_cast<unsigned>(turned ? options.keepWidth : options.keepHeight);
  for (unsigned denom = 8; denom > 1; denom /= 2)
    if (options.keepWidth > 0 && options.keepHeight > 0 &&
        cinfo.image_width / denom >= keepAcross && cinfo.image_height / denom >= keepDown) {
      cinfo.scale_num = 1;
      cinfo.scale_denom = denom;
      break;
    }
  jpeg_start_decompress(&cinfo);
  const unsigned width = cinfo.output_width, height = cinfo.output_height;
  const int components = cinfo.output_components;
  if ((components != 3 && components != 4 && !(components == 1 && transform)) || width == 0 ||
      height == 0)
    return refuse(DecodeResult::Unsupported, "unsupported JPEG colour layout");
  if (!sink.begin(sink.context, static_cast<int>(width), static_cast<int>(height), orientation,
                  reason)) {
    result = DecodeResult::TooLarge;
    std::longjmp(error.jump, 1);
  }
  row.resize(static_cast<size_t>(width) * components);
  rgb.resize(static_cast<size_t>(width) * 3);
  while (cinfo.output_scanline < height) {
    const unsigned y = cinfo.output_scanline;
    JSAMPROW rows[1] = {components == 3 && !transform ? rgb.data() : row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    if (transform) {
      cmsDoTransform(transform.get(), row.data(), rgb.data(), width);
    } else if (components == 4) {
      // Adobe's CMYK files store the inks inverted: each sample is 255 - ink.
      for (unsigned x = 0; x < width; ++x) {
        const uint8_t* p = row.data() + 4 * x;
        for (int c = 0; c < 3; ++c)
          rgb[3 * x + c] = static_cast<uint8_t>((p[c] * p[3] + 127) / 255);
      }
    }
    sink.row(sink.context, static_cast<int>(y), rgb.data());
    if ((y & 63) == 0) report(options, static_cast<double>(y) / height);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return DecodeResult::Ok;
}

}  // namespace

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

// `data` holds the first `have` bytes of a file of `size`: the headers, masks and palette.
DecodeResult readBmpLayout(const uint8_t* data, size_t have, uint64_t size, BmpLayout& l,
                           std::string& reason) {
  if (size < 18 || have < 18) {
    reason = "damaged BMP: the headers are cut short";
    return DecodeResult::Bad;
  }
  const uint32_t headerSize = platform::readDword(data + 14);
  if (headerSize != 12 && headerSize < 40) {
    reason = "unsupported BMP header size " + std::to_string(headerSize);
    return DecodeResult::Unsupported;
  }
  if (size < 14 + static_cast<size_t>(headerSize) || headerSize > size ||
      have < 14 + static_cast<size_t>(headerSize)) {
    reason = "damaged BMP: the headers are cut short";
    return DecodeResult::Bad;
  }
  const uint8_t* h = data + 14;
  // Planes are not checked: some writers leave them 0, and nothing depends on them.
  uint32_t coloursUsed = 0;
  if (headerSize == 12) {
    l.width = platform::readWord(h + 4);
    l.height = platform::readWord(h + 6);
    l.bits = platform::readWord(h + 10);
  } else {
    platform::BmpFileHeader file;
    platform::BmpInfoHeader info;
    platform::decodeBmpHeaders(data, file, info);
    l.width = info.width;
    l.height = info.height;
    l.bits = info.bitsPerPixel;
    l.compression = info.compression;
    coloursUsed = info.coloursUsed;
  }
  if (l.height < 0) {
    l.topDown = true;
    l.height = -l.height;
  }
  if (l.width <= 0 || l.height <= 0) {
    reason = "damaged BMP: no pixels";
    return DecodeResult::Bad;
  }
  const bool fields = l.compression == 3 || l.compression == 6;
  if (l.compression == 4 || l.compression == 5) {
    reason = "unsupported BMP (embedded JPEG or PNG)";
    return DecodeResult::Unsupported;
  }
  if (l.compression > 6 || (l.compression == 1 && l.bits != 8) ||
      (l.compression == 2 && l.bits != 4) || (fields && l.bits != 16 && l.bits != 32)) {
    reason = "unsupported BMP compression " + std::to_string(l.compression) + " with " +
             std::to_string(l.bits) + " bits";
    return DecodeResult::Unsupported;
  }
  if (l.bits != 1 && l.bits != 2 && l.bits != 4 && l.bits != 8 && l.bits != 16 && l.bits != 24 &&
      l.bits != 32) {
    reason = "unsupported BMP with " + std::to_string(l.bits) + " bits per pixel";
    return DecodeResult::Unsupported;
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
    } else if (have >= after + 12) {
      m = data + after;
      after += l.compression == 6 ? 16 : 12;
    } else {
      reason = "damaged BMP: the bit-field masks are missing";
      return DecodeResult::Bad;
    }
    for (int c = 0; c < 3; ++c) l.masks[c] = platform::readDword(m + 4 * c);
  }
  if (l.bits <= 8) {
    const int entryBytes = headerSize == 12 ? 3 : 4;
    uint32_t count = coloursUsed;
    if (count == 0 || count > (1u << l.bits)) count = 1u << l.bits;
    // A palette the file cannot hold is cut to what is there; missing entries stay black.
    size_t room = have > after ? (have - after) / entryBytes : 0;
    l.paletteSize = static_cast<int>(count < room ? count : room);
    for (int i = 0; i < l.paletteSize; ++i) {
      const uint8_t* e = data + after + static_cast<size_t>(entryBytes) * i;
      l.palette[i][0] = e[2];
      l.palette[i][1] = e[1];
      l.palette[i][2] = e[0];
    }
  }
  l.pixelOffset = platform::readDword(data + 10);
  if (l.pixelOffset < 14 + static_cast<size_t>(headerSize) || l.pixelOffset >= size) {
    reason = "damaged BMP: the pixel data offset is outside the file";
    return DecodeResult::Bad;
  }
  return DecodeResult::Ok;
}

// Palette indices or samples of one stored row to R G B.
void bmpRowToRgb(const BmpLayout& l, const uint8_t* p, const int shift[3], const int width[3],
                 uint8_t* o) {
  const size_t w = static_cast<size_t>(l.width);
  for (size_t x = 0; x < w; ++x) {
    const size_t bit = x * static_cast<size_t>(l.bits);
    if (l.bits <= 8) {
      const int v = (p[bit / 8] >> (8 - l.bits - bit % 8)) & ((1 << l.bits) - 1);
      if (v < l.paletteSize)
        std::memcpy(o + 3 * x, l.palette[v], 3);
      else
        std::memset(o + 3 * x, 0, 3);
    } else if (l.bits == 24) {
      o[3 * x] = p[3 * x + 2];
      o[3 * x + 1] = p[3 * x + 1];
      o[3 * x + 2] = p[3 * x];
    } else {
      const uint32_t v =
          l.bits == 16 ? platform::readWord(p + 2 * x) : platform::readDword(p + 4 * x);
      for (int c = 0; c < 3; ++c) o[3 * x + c] = maskValue(v, l.masks[c], shift[c], width[c]);
    }
  }
}

// Run-length coded rows, in the order stored (bottom row first), each handed on as it is
// finished; what the codes do not reach is index 0. Codes that run past the picture are cut
// there. False when the data ends before the end-of-picture code and before the last row.
bool decodeRleRows(Stream& in, const BmpLayout& l, const RowSink& sink) {
  const int64_t w = l.width, h = l.height;
  std::vector<uint8_t> indices(static_cast<size_t>(w), 0), rgb(static_cast<size_t>(w) * 3);
  int64_t x = 0, y = 0;  // y counts stored rows
  auto finishRow = [&] {
    for (int64_t i = 0; i < w; ++i) {
      const int v = indices[static_cast<size_t>(i)];
      if (v < l.paletteSize)
        std::memcpy(&rgb[3 * static_cast<size_t>(i)], l.palette[v], 3);
      else
        std::memset(&rgb[3 * static_cast<size_t>(i)], 0, 3);
    }
    sink.row(sink.context, static_cast<int>(l.topDown ? y : h - 1 - y), rgb.data());
    std::fill(indices.begin(), indices.end(), 0);
    ++y;
  };
  auto put = [&](int v) {
    if (x < w) indices[static_cast<size_t>(x)] = static_cast<uint8_t>(v);
    ++x;
  };
  const bool four = l.compression == 2;
  uint8_t code[2], bytes[256];
  while (y < h) {
    if (streamRead(in, code, 2) != 2) return false;
    const int count = code[0], value = code[1];
    if (count > 0) {
      for (int i = 0; i < count; ++i) put(four ? (i & 1 ? value & 15 : value >> 4) : value);
    } else if (value == 0) {
      x = 0;
      finishRow();
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (streamRead(in, code, 2) != 2) return false;
      x += code[0];
      for (int i = 0; i < code[1] && y < h; ++i) finishRow();
    } else {
      const int n = four ? (value + 1) / 2 : value;
      const int padded = (n + 1) & ~1;
      const size_t got = streamRead(in, bytes, static_cast<size_t>(padded));
      if (got < static_cast<size_t>(n)) return false;
      for (int i = 0; i < value; ++i)
        put(four ? (i & 1 ? bytes[i / 2] & 15 : bytes[i / 2] >> 4) : bytes[i]);
    }
  }
  while (y < h) finishRow();  // after the end-of-picture code
  return true;
}

// Headers, masks and palette: at most this much of the file is read before the pixels.
constexpr uint32_t BMP_LARGEST_HEADER = 64 * 1024;

DecodeResult decodeBmpRows(const PictureSource& source, const DecodeOptions& options,
                           const RowSink& sink, std::string& reason) {
  uint8_t start[18] = {};
  const size_t got = readAt(source, 0, start, sizeof start);
  const uint32_t headerSize = got == sizeof start ? platform::readDword(start + 14) : 0;
  if (headerSize > BMP_LARGEST_HEADER) {
    reason = "unsupported BMP header size " + std::to_string(headerSize);
    return DecodeResult::Unsupported;
  }
  std::vector<uint8_t> head(
      static_cast<size_t>(std::min<uint64_t>(source.size, 14 + uint64_t{headerSize} + 16 + 1024)));
  head.resize(readAt(source, 0, head.data(), head.size()));
  BmpLayout l;
  const DecodeResult result = readBmpLayout(head.data(), head.size(), source.size, l, reason);
  if (result != DecodeResult::Ok) return result;
  const size_t w = static_cast<size_t>(l.width), h = static_cast<size_t>(l.height);
  const bool rle = l.compression == 1 || l.compression == 2;
  const uint64_t stride = ((w * static_cast<uint64_t>(l.bits) + 31) / 32) * 4;
  const uint64_t rowBytes = (w * static_cast<uint64_t>(l.bits) + 7) / 8;
  const uint64_t available = source.size - l.pixelOffset;
  if (!rle && stride * (h - 1) + rowBytes > available) {
    const uint64_t rows = available >= rowBytes ? 1 + (available - rowBytes) / stride : 0;
    reason = "damaged BMP: the pixel data is cut short (" + std::to_string(rows) + " of " +
             std::to_string(h) + " rows)";
    return DecodeResult::Bad;
  }
  if (tooLarge(w, h, options)) {
    reason = tooLargeReason(w, h, options);
    return DecodeResult::TooLarge;
  }
  if (!sink.begin(sink.context, static_cast<int>(w), static_cast<int>(h), 1, reason))
    return DecodeResult::TooLarge;
  if (rle) {
    Stream in{};
    in.src = &source;
    in.at = l.pixelOffset;
    if (!decodeRleRows(in, l, sink)) {
      reason = "damaged BMP: the run-length data is cut short";
      return DecodeResult::Bad;
    }
    return DecodeResult::Ok;
  }
  int shift[3], width[3];
  for (int c = 0; c < 3; ++c) maskShape(l.masks[c], shift[c], width[c]);
  std::vector<uint8_t> stored(static_cast<size_t>(stride)), rgb(w * 3);
  // Top row first whatever the order stored, so that the rows are summed as they are shown.
  for (size_t y = 0; y < h; ++y) {
    const size_t row = l.topDown ? y : h - 1 - y;
    if (readAt(source, l.pixelOffset + stride * row, stored.data(), stored.size()) < rowBytes) {
      reason = "read error";
      return DecodeResult::Bad;
    }
    bmpRowToRgb(l, stored.data(), shift, width, rgb.data());
    sink.row(sink.context, static_cast<int>(y), rgb.data());
    if ((y & 255) == 0) report(options, static_cast<double>(y) / h);
  }
  return DecodeResult::Ok;
}

// Rows into an upright RgbPicture.
struct PictureSink {
  RgbPicture* out;
  int orientation;
};

// Where stored pixel (x, y) of a w x h picture goes when shown turned by an EXIF orientation.
void orientedPosition(int orientation, int w, int h, int x, int y, int& ox, int& oy) {
  switch (orientation) {
    case 2: ox = w - 1 - x, oy = y; break;          // mirrored left to right
    case 3: ox = w - 1 - x, oy = h - 1 - y; break;  // upside down
    case 4: ox = x, oy = h - 1 - y; break;          // mirrored top to bottom
    case 5: ox = y, oy = x; break;                  // transposed
    case 6: ox = h - 1 - y, oy = x; break;          // a quarter turn clockwise
    case 7: ox = h - 1 - y, oy = w - 1 - x; break;  // transposed the other way
    case 8: ox = y, oy = w - 1 - x; break;          // a quarter turn anticlockwise
    default: ox = x, oy = y; break;
  }
}

bool pictureBegin(void* context, int width, int height, int orientation, std::string&) {
  auto* s = static_cast<PictureSink*>(context);
  const bool turned = orientation >= 5 && orientation <= 8;
  s->orientation = orientation;
  s->out->width = turned ? height : width;
  s->out->height = turned ? width : height;
  // Width and height of the stored picture, for the rows to come.
  s->out->pixels.assign(static_cast<size_t>(width) * height * 3, 0);
  return true;
}

void pictureRow(void* context, int y, const uint8_t* rgb) {
  auto* s = static_cast<PictureSink*>(context);
  RgbPicture& p = *s->out;
  const bool turned = s->orientation >= 5 && s->orientation <= 8;
  const int w = turned ? p.height : p.width, h = turned ? p.width : p.height;
  if (s->orientation <= 1 || s->orientation > 8) {
    std::memcpy(p.pixels.data() + static_cast<size_t>(3) * w * y, rgb, static_cast<size_t>(3) * w);
    return;
  }
  for (int x = 0; x < w; ++x) {
    int ox, oy;
    orientedPosition(s->orientation, w, h, x, y, ox, oy);
    std::memcpy(p.pixels.data() + 3 * (static_cast<size_t>(oy) * p.width + ox), rgb + 3 * x, 3);
  }
}

using RowDecoder = DecodeResult (*)(const PictureSource&, const DecodeOptions&, const RowSink&,
                                    std::string&);

DecodeResult decodeWhole(RowDecoder decoder, PictureKind kind, const char* notKind,
                         const uint8_t* data, size_t size, const DecodeOptions& options,
                         RgbPicture& out, std::string& reason) {
  out = RgbPicture{};
  if (sniffPicture(data, size) != kind) {
    reason = notKind;
    return DecodeResult::Unsupported;
  }
  PictureSource source;
  source.data = data;
  source.size = size;
  PictureSink picture{&out, 1};
  const RowSink sink{pictureBegin, pictureRow, &picture};
  const DecodeResult result = decoder(source, options, sink, reason);
  if (result != DecodeResult::Ok) out = RgbPicture{};
  return result;
}

}  // namespace

DecodeResult decodePng(const uint8_t* data, size_t size, const DecodeOptions& options,
                       RgbPicture& out, std::string& reason) {
  return decodeWhole(decodePngRows, PictureKind::Png, "not a PNG file", data, size, options, out,
                     reason);
}

DecodeResult decodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options,
                        RgbPicture& out, std::string& reason) {
  return decodeWhole(decodeJpegRows, PictureKind::Jpeg, "not a JPEG file", data, size, options, out,
                     reason);
}

DecodeResult decodeBmp(const uint8_t* data, size_t size, const DecodeOptions& options,
                       RgbPicture& out, std::string& reason) {
  return decodeWhole(decodeBmpRows, PictureKind::Bmp, "not a BMP file", data, size, options, out,
                     reason);
}

DecodeResult decodePictureRows(const PictureSource& source, const DecodeOptions& options,
                               const RowSink& sink, std::string& reason) {
  uint8_t head[8] = {};
  const size_t got = readAt(source, 0, head, sizeof head);
  switch (sniffPicture(head, got)) {
    case PictureKind::Png: return decodePngRows(source, options, sink, reason);
    case PictureKind::Jpeg: return decodeJpegRows(source, options, sink, reason);
    case PictureKind::Bmp: return decodeBmpRows(source, options, sink, reason);
    case PictureKind::Gif:
      reason = "GIF pictures are not read; convert the picture to PNG first";
      return DecodeResult::Unsupported;
    default: reason = "not a PNG, JPEG or BMP picture"; return DecodeResult::Unsupported;
  }
}

DecodeResult decodePicture(const uint8_t* data, size_t size, const DecodeOptions& options,
                           RgbPicture& out, std::string& reason) {
  switch (sniffPicture(data, size)) {
    case PictureKind::Png: return decodePng(data, size, options, out, reason);
    case PictureKind::Jpeg: return decodeJpeg(data, size, options, out, reason);
    case PictureKind::Bmp: return decodeBmp(data, size, options, out, reason);
    case PictureKind::Gif:
      reason = "GIF pictures are not read; convert the picture to PNG first";
      return DecodeResult::Unsupported;
    default:
      out = RgbPicture{};
      reason = "not a PNG, JPEG or BMP picture";
      return DecodeResult::Unsupported;
  }
}

}  // namespace sixpic
