/*
 * Copies rectangles between the mode 5 screen and packed byte arrays, one pixel at a time through
 * cgaPixel and cgaPlot. Both directions do all their checks before the first write, so a refused
 * call leaves its target as it was. An array carries its own size, and cgaPut draws only after
 * getArrayShape has compared that size with the bytes present.
 */
#include "cga/getarray.h"

#include "cga/cga.h"
#include "platform/bytes.h"
#include "platform/video.h"

namespace cga {

std::optional<GetArrayShape> getArrayShape(std::span<const uint8_t> array) {
  if (array.size() < GET_HEADER_SIZE) return std::nullopt;
  // The two header words can be read only because the length check above has passed.
  unsigned bits = platform::readWord(array.data()), rows = platform::readWord(array.data() + 2);
  if (array.size() < getArraySize(bits, rows)) return std::nullopt;
  GetArrayShape shape;
  shape.width = static_cast<int>(bits / 2);
  shape.height = static_cast<int>(rows);
  // Rows start on whole bytes: 5 pixels are 10 bits and take (10 + 7) / 8 = 2 bytes.
  shape.rowBytes = getRowBytes(bits);
  return shape;
}

ArrayResult cgaGet(int x1, int y1, int x2, int y2, std::vector<uint8_t>& array) {
  if (x1 < 0 || y1 < 0 || x2 >= platform::CGA_WIDTH || y2 >= platform::CGA_HEIGHT)
    return ArrayResult::OffScreen;
  if (x2 < x1 || y2 < y1) return ArrayResult::OutOfOrder;
  unsigned bits = static_cast<unsigned>(x2 - x1 + 1) * 2, rows = static_cast<unsigned>(y2 - y1 + 1);
  size_t rowBytes = getRowBytes(bits);
  array.assign(getArraySize(bits, rows), 0);
  platform::writeWord(array.data(), static_cast<uint16_t>(bits));
  platform::writeWord(array.data() + 2, static_cast<uint16_t>(rows));
  for (unsigned r = 0; r < rows; ++r) {
    uint8_t* row = array.data() + GET_HEADER_SIZE + r * rowBytes;
    for (int i = 0; i <= x2 - x1; ++i) {
      // OR is enough because assign zeroed the array. Pixel i = 5 goes to byte 1, shifted left by
      // 6 - 2 * 1 = 4, into bits 5-4.
      row[i >> 2] |=
          static_cast<uint8_t>(cgaPixel(x1 + i, y1 + static_cast<int>(r)) << (6 - 2 * (i & 3)));
    }
  }
  return ArrayResult::Done;
}

ArrayResult cgaPut(std::span<const uint8_t> array, int x, int y) {
  const std::optional<GetArrayShape> shape = getArrayShape(array);
  if (!shape) return ArrayResult::Short;
  if (x < 0 || y < 0 || x + shape->width > platform::CGA_WIDTH ||
      y + shape->height > platform::CGA_HEIGHT)
    return ArrayResult::OffScreen;
  for (int r = 0; r < shape->height; ++r) {
    const std::span<const uint8_t> row = array.subspan(GET_HEADER_SIZE + r * shape->rowBytes);
    for (int i = 0; i < shape->width; ++i)
      cgaPlot(x + i, y + r, (row[i >> 2] >> (6 - 2 * (i & 3))) & 3);
  }
  return ArrayResult::Done;
}

}  // namespace cga
