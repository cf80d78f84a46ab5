#include "sixdisk/contents.h"

#include "platform/bytes.h"

namespace sixdisk {

// B file data: 0 load address (word), 2 length N (word), 4 the N bytes.
int binaryFromLinked(const std::vector<uint8_t>& file, std::vector<uint8_t>& data) {
  if (file.size() < 4 || platform::readWord(file.data() + 2) + 4u != file.size()) return -1;
  data = file;
  return 0;
}

int binaryFromImage(unsigned address, const std::vector<uint8_t>& image,
                    std::vector<uint8_t>& data) {
  if (address > 0xFFFF || image.size() > 0x10000 - address || image.size() > 0xFFFF) return -1;
  data.assign(4, 0);
  platform::writeWord(data.data(), static_cast<uint16_t>(address));
  platform::writeWord(data.data() + 2, static_cast<uint16_t>(image.size()));
  data.insert(data.end(), image.begin(), image.end());
  return 0;
}

int binaryToPc(const std::vector<uint8_t>& data, std::vector<uint8_t>& file) {
  if (data.size() < 4 || platform::readWord(data.data() + 2) + 4u > data.size()) return -1;
  file.assign(data.begin(), data.begin() + 4 + platform::readWord(data.data() + 2));
  return 0;
}

// T file data: ASCII with the high bit set, lines ended by 0x8D, the text ended by 0x00 or by
// the end of its last sector.
TextStatus textFromPc(const std::vector<uint8_t>& text, std::vector<uint8_t>& data, size_t& at) {
  data.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = text[i];
    if (c == 0 || c >= 0x80) {
      at = i;
      return c == 0 ? TextStatus::HoldsNul : TextStatus::NotAscii;
    }
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    data.push_back(c == '\n' ? 0x8D : static_cast<uint8_t>(c | 0x80));
  }
  return TextStatus::Converted;
}

std::vector<uint8_t> textToPc(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> text;
  for (uint8_t c : data) {
    if (c == 0) break;
    c &= 0x7F;
    text.push_back(c == '\r' ? '\n' : c);
  }
  return text;
}

std::vector<uint8_t> recordTextToPc(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> text;
  for (uint8_t c : data) {
    if (c == 0) continue;
    c &= 0x7F;
    text.push_back(c == '\r' ? '\n' : c);
  }
  return text;
}

// A and I file data: 0 length N (word), 2 the N bytes of the tokenised program.
int basicFromPc(const std::vector<uint8_t>& program, std::vector<uint8_t>& data) {
  if (program.size() > 0xFFFF) return -1;
  data.assign(2, 0);
  platform::writeWord(data.data(), static_cast<uint16_t>(program.size()));
  data.insert(data.end(), program.begin(), program.end());
  return 0;
}

int basicToPc(const std::vector<uint8_t>& data, std::vector<uint8_t>& program) {
  if (data.size() < 2 || platform::readWord(data.data()) + 2u > data.size()) return -1;
  program.assign(data.begin() + 2, data.begin() + 2 + platform::readWord(data.data()));
  return 0;
}

}  // namespace sixdisk
