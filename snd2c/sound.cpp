#include "snd2c/sound.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/bytes.h"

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

}  // namespace

int noteForFrequency(uint16_t frequency) {
  if (frequency < noteLowerBounds[0] || frequency > HIGHEST_FREQUENCY) return NO_NOTE;
  const uint16_t* above = std::upper_bound(noteLowerBounds, noteLowerBounds + NOTE_COUNT, frequency);
  return static_cast<int>(above - noteLowerBounds) - 1;
}

// Sound file: records of 3 bytes, read until the end of the file
//   0  frequency in hertz (16-bit little-endian; 0xFFFF ends the list)
//   2  duration (0: the record is skipped)
int readSound(FILE* f, SoundData& data) {
  data.triples.clear();
  data.cutShort = false;
  uint8_t record[3];
  for (;;) {
    size_t got = std::fread(record, 1, 2, f);
    if (got == 0) break;
    if (got == 2 && readWord(record) == 0xFFFF) break;
    if (got < 2 || std::fread(record + 2, 1, 1, f) != 1) {
      data.cutShort = true;
      break;
    }
    if (record[2] == 0) continue;
    if (data.triples.size() == SOUND_TRIPLE_LIMIT) return SOUND_TOO_LONG;
    int note = noteForFrequency(readWord(record));
    SoundTriple t;
    t.octave = note == NO_NOTE ? SILENT_OCTAVE : static_cast<uint8_t>(note / 12);
    t.note = note == NO_NOTE ? SILENT_NOTE : static_cast<uint8_t>(note % 12);
    t.duration = record[2];
    data.triples.push_back(t);
  }
  return 0;
}

// Text file:
//   /* musical array created from file FILE */
//   /* array structure is octave, note, duration */
//   char BASE[]={
//   six triples " o,  n,  d," a line, with nothing between them
//   (an empty line when the last line of triples was full)
//   '\xff','\xff','\xff'};
std::string formatSoundText(const std::string& fileName, const std::string& arrayName,
                            const SoundData& data) {
  // A "*/" in the name (a directory "ab*" of a path) would close the comment early and let the
  // rest of the name through as C; a blank keeps it inside.
  std::string shown = fileName;
  for (size_t at = shown.find("*/"); at != std::string::npos; at = shown.find("*/", at + 2))
    shown.insert(at + 1, 1, ' ');
  std::string text;
  text += "/* musical array created from file " + shown + " */\r\n";
  text += "/* array structure is octave, note, duration */\r\n";
  text += "char " + arrayName + "[]={\r\n";
  char field[32];
  size_t written = 0;
  for (const SoundTriple& t : data.triples) {
    std::snprintf(field, sizeof field, "%2d, %2d, %2d,", t.octave, t.note, t.duration);
    text += field;
    if (++written % 6 == 0) text += "\r\n";
  }
  text += "\r\n'\\xff','\\xff','\\xff'};\r\n";
  return text;
}

// Binary file:
//   0  N, the bytes that follow (16-bit little-endian)
//   2  octave, note, duration of each triple in order, then 0xFF 0xFF 0xFF
std::vector<uint8_t> encodeSoundBinary(const SoundData& data) {
  size_t count = data.triples.size() * 3 + 3;
  std::vector<uint8_t> bytes(2 + count);
  writeWord(bytes.data(), static_cast<uint16_t>(count));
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
constexpr std::string_view cKeywords[] = {
    "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue",
    "default", "do", "double", "else", "enum", "extern", "false", "float", "for", "goto", "if",
    "inline", "int", "long", "nullptr", "register", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true", "typedef",
    "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while",
};
static_assert(std::is_sorted(std::begin(cKeywords), std::end(cKeywords)), "keywords must be sorted");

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
  std::string name = base.substr(lastComponentStart(base));
  for (char& c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) c = '_';
  }
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) name.insert(name.begin(), '_');
  if (std::binary_search(std::begin(cKeywords), std::end(cKeywords), std::string_view(name)))
    name += '_';
  return name;
}
