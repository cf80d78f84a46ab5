#include "snd2c/sound.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/bytes.h"
#include "platform/files.h"

namespace snd2c {

namespace {

// Lowest frequency of each note, C of the lowest octave first; the last note reaches to 4096.
constexpr uint16_t noteLowerBounds[NOTE_COUNT] = {
    64,   67,   71,   76,   80,   85,   90,   96,   101,  107,  114,  120,   // octave 0
    127,  136,  143,  152,  160,  170,  180,  190,  202,  215,  227,  240,   // octave 1
    255,  270,  286,  304,  322,  340,  360,  382,  406,  428,  454,  480,   // octave 2
    512,  540,  572,  605,  643,  680,  720,  765,  810,  855,  910,  965,   // octave 3
    1024, 1080, 1144, 1210, 1286, 1340, 1440, 1530, 1620, 1710, 1820, 1930,  // octave 4
    2048, 2160, 2288, 2420, 2572, 2680, 2880, 3060, 3240, 3420, 3640, 3860,  // octave 5
};
constexpr uint16_t HIGHEST_FREQUENCY = 4096;

constexpr bool strictlyAscending() {
  for (int i = 1; i < NOTE_COUNT; ++i)
    if (noteLowerBounds[i - 1] >= noteLowerBounds[i]) return false;
  return true;
}
static_assert(strictlyAscending(), "note bounds must ascend");

// Each byte as "%2d, " prints it: right-aligned in two columns (three digits when it needs
// them), then a comma and a blank; 4 or 5 characters, kept in 8 so a field is one copy.
struct FieldTable {
  char text[256][8];
  uint8_t length[256];
};
constexpr FieldTable makeFieldTable() {
  FieldTable table{};
  for (unsigned value = 0; value < 256; ++value) {
    char* at = table.text[value];
    int n = 0;
    if (value >= 100) at[n++] = static_cast<char>('0' + value / 100);
    at[n++] = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : ' ';
    at[n++] = static_cast<char>('0' + value % 10);
    at[n++] = ',';
    at[n++] = ' ';
    table.length[value] = static_cast<uint8_t>(n);
  }
  return table;
}
constexpr FieldTable fieldTable = makeFieldTable();

// Writes the field of `value` at `at` (8 bytes must be free there); returns its end.
char* appendField(char* at, uint8_t value) {
  std::memcpy(at, fieldTable.text[value], 8);
  return at + fieldTable.length[value];
}

// The note of every frequency up to the highest, worked out once from the bounds: a search of
// the bounds for every record was a large part of the run.
struct NoteTable {
  int8_t note[HIGHEST_FREQUENCY + 1];
};
constexpr NoteTable makeNoteTable() {
  NoteTable table{};
  int note = -1;
  for (int f = 0; f <= HIGHEST_FREQUENCY; ++f) {
    while (note + 1 < NOTE_COUNT && noteLowerBounds[note + 1] <= f) ++note;
    table.note[f] = static_cast<int8_t>(note);
  }
  return table;
}
constexpr NoteTable noteTable = makeNoteTable();
static_assert(noteTable.note[63] == NO_NOTE && noteTable.note[64] == 0 &&
                  noteTable.note[440] == 33 && noteTable.note[HIGHEST_FREQUENCY] == NOTE_COUNT - 1,
              "note table must follow the bounds");

}  // namespace

int noteForFrequency(uint16_t frequency) {
  return frequency > HIGHEST_FREQUENCY ? NO_NOTE : noteTable.note[frequency];
}

// Sound file: records of 3 bytes, read until the end of the file
//   0  frequency in hertz (16-bit little-endian; 0xFFFF ends the list)
//   2  duration (0: the record is skipped)
SoundStatus readSound(FILE* f, SoundData& data) {
  data.triples.clear();
  data.cutShort = false;
  // Read in large blocks and split into records here: reading record by record through stdio
  // was a large part of the run. `kept` bytes of a record cut by the block's end move to the
  // front for the next block.
  uint8_t block[3 * 21846];
  size_t kept = 0;
  for (;;) {
    size_t got = kept + std::fread(block + kept, 1, sizeof block - kept, f);
    bool atEnd = got < sizeof block;
    data.triples.reserve(data.triples.size() + got / 3);  // one allocation for a short file
    size_t at = 0;
    for (; at + 3 <= got; at += 3) {
      const uint8_t* record = block + at;
      if (platform::readWord(record) == 0xFFFF) return SoundStatus::Read;
      if (record[2] == 0) continue;
      if (data.triples.size() == SOUND_TRIPLE_LIMIT) return SoundStatus::TooLong;
      int note = noteForFrequency(platform::readWord(record));
      SoundTriple t;
      t.octave = note == NO_NOTE ? SILENT_OCTAVE : static_cast<uint8_t>(note / 12);
      t.note = note == NO_NOTE ? SILENT_NOTE : static_cast<uint8_t>(note % 12);
      t.duration = record[2];
      data.triples.push_back(t);
    }
    kept = got - at;
    if (atEnd) {
      // What is left is shorter than a record: nothing, the end mark, or a record cut short.
      if (kept >= 2 && platform::readWord(block + at) == 0xFFFF) return SoundStatus::Read;
      data.cutShort = kept > 0;
      return SoundStatus::Read;
    }
    std::memmove(block, block + at, kept);
  }
}

// Text file:
//   /* musical array created from file FILE */
//   /* array structure is octave, note, duration */
//   char BASE[]={
//   six triples " o,  n,  d," a line, with nothing between them
//   (an empty line when the last line of triples was full)
//   '\xff','\xff','\xff'};
void formatSoundText(const std::string& fileName, const std::string& arrayName,
                     const SoundData& data, const SoundSink& put) {
  // A "*/" in the name (a directory "ab*" of a path) would close the comment early and let the
  // rest of the name through as C; a blank keeps it inside.
  std::string shown = fileName;
  for (size_t at = shown.find("*/"); at != std::string::npos; at = shown.find("*/", at + 2))
    shown.insert(at + 1, 1, ' ');
  std::string head = "/* musical array created from file " + shown + " */\r\n" +
                     "/* array structure is octave, note, duration */\r\n" + "char " + arrayName +
                     "[]={\r\n";
  put(head);
  // Each triple as "%2d, %2d, %2d," would print it, at most 14 characters (15 while its blank
  // is taken back), and a line end after every sixth; formatted by hand from a table, because
  // printf was most of the run. Runs of 180 lines go out at a time.
  constexpr size_t RUN = 6 * 180;
  char piece[RUN * 15 + (RUN / 6) * 2 + 8];
  const size_t total = data.triples.size();
  for (size_t first = 0; first < total; first += RUN) {
    size_t last = std::min(total, first + RUN);
    char* at = piece;
    for (size_t i = first; i < last; ++i) {
      const SoundTriple& t = data.triples[i];
      at = appendField(at, t.octave);
      at = appendField(at, t.note);
      at = appendField(at, t.duration);
      --at;  // the last field ends in "," alone
      if ((i + 1) % 6 == 0) {
        *at++ = '\r';
        *at++ = '\n';
      }
    }
    put({piece, static_cast<size_t>(at - piece)});
  }
  static constexpr char tail[] = "\r\n'\\xff','\\xff','\\xff'};\r\n";
  put({tail, sizeof tail - 1});
}

std::string formatSoundText(const std::string& fileName, const std::string& arrayName,
                            const SoundData& data) {
  std::string text;
  formatSoundText(fileName, arrayName, data, [&text](std::span<const char> bytes) {
    text.append(bytes.data(), bytes.size());
  });
  return text;
}

// Binary file:
//   0  N, the bytes that follow (16-bit little-endian)
//   2  octave, note, duration of each triple in order, then 0xFF 0xFF 0xFF
std::vector<uint8_t> encodeSoundBinary(const SoundData& data) {
  size_t count = data.triples.size() * 3 + 3;
  std::vector<uint8_t> bytes(2 + count);
  platform::writeWord(bytes.data(), static_cast<uint16_t>(count));
  size_t at = 2;
  for (const SoundTriple& t : data.triples) {
    bytes[at++] = t.octave;
    bytes[at++] = t.note;
    bytes[at++] = t.duration;
  }
  bytes[at++] = 0xFF;
  bytes[at++] = 0xFF;
  bytes[at] = 0xFF;
  return bytes;
}

namespace {

// Words of C that cannot name an array, in ascending order.
size_t lastComponentStart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// Cutting in the last component keeps paths such as ../music/TUNE.SND whole.
std::string soundBase(const std::string& argument) {
  size_t start = lastComponentStart(argument);
  size_t dot = argument.find('.', start);
  if (dot == start) return "";
  return dot == std::string::npos ? argument : argument.substr(0, dot);
}

std::string soundArrayName(const std::string& base) {
  return platform::cIdentifier(base.substr(lastComponentStart(base)));
}

}  // namespace snd2c
