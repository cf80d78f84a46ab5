// The source text reader against the DOS text rules worked out byte by byte: high bits cleared,
// NUL and CR dropped, Ctrl-Z the end, a newline the end of a line, 118 characters kept of a line.
// Lines long enough for the reader's word-at-a-time path carry every byte value at every place.
// The same tests are built once more with the portable reader (SIXKIT_PORTABLE_SCAN).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "asmcore/source.h"

struct MachineState {};

namespace {

using namespace asmcore;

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

#ifdef SIXKIT_PORTABLE_SCAN
#define READER_SUITE PortableSourceReader
#else
#define READER_SUITE SourceReader
#endif

FILE* fileOf(const std::string& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

// Up to `most` lines (all with -1) of the main file.
std::vector<std::string> readFrom(SourceStack& sources, int most = -1) {
  std::vector<std::string> lines;
  char line[LINE_STORAGE];
  int length = 0;
  while (most < 0 || static_cast<int>(lines.size()) < most) {
    if (!readSourceLine(sources.files[0], line, length)) break;
    lines.push_back(line);
    // The lexer finds the line's end by its length.
    EXPECT_EQ(line[length], '\n');
  }
  return lines;
}

std::vector<std::string> readLines(const std::string& bytes) {
  FILE* f = fileOf(bytes);
  SourceStack sources;
  sources.push(OwnedFile(f), "T.A");
  std::vector<std::string> lines = readFrom(sources);
  return lines;
}

// A few 64 KiB chunks of lines of every length about the limit, printable characters mixed with
// the bytes the reader drops or changes (no Ctrl-Z), the same every run.
std::string mixedText(size_t size) {
  const char special[] = {'\0', '\r', '\t', '\x01', '\x7F', '\x85', '\x8A', '\xA0', '\xFE'};
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  std::string text;
  while (text.size() < size) {
    size_t length = next() % 140;
    for (size_t i = 0; i < length; ++i)
      text += next() % 32 == 0 ? special[next() % sizeof special]
                               : static_cast<char>(' ' + next() % 95);
    text += '\n';
  }
  return text;
}

TEST(READER_SUITE, EveryByteAtEveryPlaceOfALine) {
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

TEST(READER_SUITE, MixedLinesAcrossChunks) {
  std::string text = mixedText(300000);
  EXPECT_EQ(readLines(text), expectedLines(text));
}

// Text kept for a second pass (standard input) is all read again after rewinding, also when
// the first pass stopped early, while the buffer grew to hold it.
TEST(READER_SUITE, KeptTextIsReadAgainAfterRewinding) {
  std::string text = mixedText(200000);
  std::vector<std::string> expected = expectedLines(text);
  for (int firstPass : {-1, 10}) {
    FILE* f = fileOf(text);
    SourceStack sources;
    sources.push(OwnedFile(f), "T.A");
    sources.files[0].retain = true;
    std::vector<std::string> first = readFrom(sources, firstPass);
    ASSERT_TRUE(sources.rewind());
    EXPECT_EQ(readFrom(sources), expected) << firstPass;
    if (firstPass < 0) {
      EXPECT_EQ(first, expected);
    }
  }
}

}  // namespace
