// The source text reader against the DOS text rules worked out byte by byte: high bits cleared,
// NUL and CR dropped, Ctrl-Z the end, a newline the end of a line, 118 characters kept of a line.
// Lines long enough for the reader's word-at-a-time path carry every byte value at every place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asmcore/asmcore.h"

struct MachineState {};

namespace {

std::vector<std::string> expectedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool dropping = false;  // past the 118th character, up to the newline
  for (unsigned char raw : bytes) {
    char c = static_cast<char>(raw & 0x7F);
    if (c == 0 || c == '\r') continue;
    if (c == 0x1A) break;  // a line left without its newline is not read
    if (dropping) {
      dropping = c != '\n';
      continue;
    }
    if (c != '\n') line += c;
    if (c == '\n' || line.size() == 118) {
      lines.push_back(line + "\n");
      line.clear();
      dropping = c != '\n';
    }
  }
  return lines;
}

std::vector<std::string> readLines(const std::string& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  AsmState as;
  pushSourceFile(as, f, true, "T.A");
  std::vector<std::string> lines;
  while (readSourceLine(as, as.files[0])) lines.push_back(as.line);
  std::fclose(f);
  return lines;
}

TEST(SourceReader, EveryByteAtEveryPlaceOfALine) {
  const std::string plain = "lda\ttabl,x ; the next entry of the table";
  std::string text;
  for (int b = 1; b < 256; ++b) {
    if ((b & 0x7F) == 0x1A) continue;  // ends the file: below
    for (size_t at = 0; at <= 20; ++at)
      text += plain.substr(0, at) + static_cast<char>(b) + plain.substr(at) + "\n";
  }
  // Lines about the 118-character limit, a special byte on either side of it.
  for (size_t length = 110; length <= 125; ++length)
    for (size_t at : {size_t(100), size_t(116), size_t(117), size_t(118), length - 1})
      for (char special : {'\r', '\t', '\x85', '\x8A', '\x7F'}) {
        std::string line(length, 'q');
        if (at < length) line[at] = special;
        text += line + "\n";
      }
  EXPECT_EQ(readLines(text), expectedLines(text));

  // Ctrl-Z, also with its high bit set, ends the text wherever it stands.
  for (const char* end : {"\x1A", "\x9A"})
    for (size_t at = 0; at < plain.size(); ++at) {
      std::string t =
          plain + "\n" + plain.substr(0, at) + end + plain.substr(at) + "\n" + plain + "\n";
      EXPECT_EQ(readLines(t), expectedLines(t)) << at;
      EXPECT_EQ(readLines(t).size(), 1u);
    }
}

}  // namespace
