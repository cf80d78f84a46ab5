// snd2c: tones to octave, note and duration triples, as C source and as a counted binary file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "snd2c/sound.h"
#include "tests/full_disk.h"
#include "tests/support/cli.h"

namespace {

std::string record(unsigned frequency, unsigned duration) {
  std::string r;
  r += static_cast<char>(frequency & 0xFF);
  r += static_cast<char>(frequency >> 8);
  r += static_cast<char>(duration);
  return r;
}

std::string header(const std::string& file, const std::string& array) {
  return "/* musical array created from file " + file +
         " */\r\n"
         "/* array structure is octave, note, duration */\r\n"
         "char " +
         array + "[]={\r\n";
}

const std::string closing = "'\\xff','\\xff','\\xff'};\r\n";

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

CliResult convert(const std::string& name, const std::string& sound) {
  CliOptions options;
  options.files[name] = sound;
  return runProgram("snd2c", {name}, options);
}

}  // namespace

TEST(Snd2c, FrequenciesFallOnTheirNotes) {
  // Note numbers read off the table of lower bounds: octave * 12 + note.
  struct Case {
    unsigned frequency;
    int note;
  } cases[] = {
      {440, 33},  {65, 0},   {66, 0},    {67, 1},      {64, 0},      {4096, 71},   {3860, 71},
      {3859, 70}, {255, 24}, {254, 23},  {127, 12},    {2048, 60},   {1339, 52},   {1340, 53},
      {63, -1},   {0, -1},   {4097, -1}, {0x7FFF, -1}, {0x8000, -1}, {0xFFFE, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(snd2c::noteForFrequency(static_cast<uint16_t>(c.frequency)), c.note) << c.frequency;
}

TEST(Snd2c, OneToneGivesItsTriple) {
  CliResult r = convert("TUNE.SND", record(440, 10));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.files["TUNE.TXT"], header("TUNE.SND", "TUNE") + " 2,  9, 10,\r\n" + closing);
  EXPECT_EQ(r.files["TUNE.BIN"], bytes({0x06, 0x00, 0x02, 0x09, 0x0A, 0xFF, 0xFF, 0xFF}));
}

TEST(Snd2c, SevenTonesMakeTwoLines) {
  std::string sound = record(65, 1) + record(66, 2) + record(67, 3) + record(4096, 4) +
                      record(4097, 5) + record(63, 6) + record(440, 255);
  CliResult r = convert("SEVEN.SND", sound);
  EXPECT_EQ(r.files["SEVEN.TXT"],
            header("SEVEN.SND", "SEVEN") +
                " 0,  0,  1, 0,  0,  2, 0,  1,  3, 5, 11,  4, 7,  0,  5, 7,  0,  6,\r\n"
                " 2,  9, 255,\r\n" +
                closing);
  EXPECT_EQ(r.files["SEVEN.BIN"], bytes({0x18, 0x00, 0, 0, 1, 0, 0, 2, 0, 1,    3,    5,    11,
                                         4,    7,    0, 5, 7, 0, 6, 2, 9, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(Snd2c, SixTonesLeaveAnEmptyLine) {
  std::string sound;
  for (int i = 0; i < 6; ++i) sound += record(440, 10);
  CliResult r = convert("SIX.SND", sound);
  std::string line = " 2,  9, 10, 2,  9, 10, 2,  9, 10, 2,  9, 10, 2,  9, 10, 2,  9, 10,\r\n";
  EXPECT_EQ(r.files["SIX.TXT"], header("SIX.SND", "SIX") + line + "\r\n" + closing);
  EXPECT_EQ(r.files["SIX.BIN"].size(), 2u + 21u);
  EXPECT_EQ(r.files["SIX.BIN"].substr(0, 2), bytes({21, 0}));
}

TEST(Snd2c, EmptyInputHoldsOnlyTheEnd) {
  CliResult r = convert("QUIET.SND", "");
  EXPECT_EQ(r.files["QUIET.TXT"], header("QUIET.SND", "QUIET") + "\r\n" + closing);
  EXPECT_EQ(r.files["QUIET.BIN"], bytes({0x03, 0x00, 0xFF, 0xFF, 0xFF}));
}

TEST(Snd2c, SilentRecordsDroppedAnd0xFFFFEndsTheList) {
  std::string sound =
      record(440, 0) + record(65, 9) + record(0, 0) + record(0xFFFF, 1) + record(440, 5);
  CliResult r = convert("T.SND", sound);
  EXPECT_EQ(r.files["T.TXT"], header("T.SND", "T") + " 0,  0,  9,\r\n" + closing);
  EXPECT_EQ(r.files["T.BIN"], bytes({6, 0, 0, 0, 9, 0xFF, 0xFF, 0xFF}));
}

TEST(Snd2c, OutputsAndArrayNamedAfterTheBase) {
  struct Case {
    std::string argument, text, binary, array;
  } cases[] = {
      {"TUNE.SND", "TUNE.TXT", "TUNE.BIN", "TUNE"},
      {"song.v2.snd", "song.TXT", "song.BIN", "song"},
      {"TUNE", "TUNE.TXT", "TUNE.BIN", "TUNE"},
      // Paths keep their directories and give the array their last part.
      {"sub/TUNE.SND", "sub/TUNE.TXT", "sub/TUNE.BIN", "TUNE"},
      {"sub.d/TUNE.SND", "sub.d/TUNE.TXT", "sub.d/TUNE.BIN", "TUNE"},
      // Names that are no C identifiers give one.
      {"my-tune.snd", "my-tune.TXT", "my-tune.BIN", "my_tune"},
      {"1st.snd", "1st.TXT", "1st.BIN", "_1st"},
      // C keywords cannot name an array; C is case-sensitive, so SHORT can.
      {"short.snd", "short.TXT", "short.BIN", "short_"},
      {"break.snd", "break.TXT", "break.BIN", "break_"},
      {"SHORT.SND", "SHORT.TXT", "SHORT.BIN", "SHORT"},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.files["sub/"] = "";
    options.files["sub.d/"] = "";
    options.files[c.argument] = record(440, 10);
    CliResult r = runProgram("snd2c", {c.argument}, options);
    EXPECT_EQ(r.files[c.text], header(c.argument, c.array) + " 2,  9, 10,\r\n" + closing)
        << c.argument;
    EXPECT_EQ(r.files[c.binary].size(), 8u) << c.argument;
    EXPECT_EQ(r.files.size(), 3u) << c.argument;
  }
}

TEST(Snd2c, RecordCutShortIsDropped) {
  struct Case {
    std::string sound, line, binary;
  } cases[] = {
      {record(440, 10) + bytes({0x40}), " 2,  9, 10,", bytes({6, 0, 2, 9, 10, 0xFF, 0xFF, 0xFF})},
      {record(440, 10) + bytes({0xB8, 0x01}), " 2,  9, 10,",
       bytes({6, 0, 2, 9, 10, 0xFF, 0xFF, 0xFF})},
      // A lone 0xFF after a frequency of 0xFF40 is half a word, not the end mark 0xFFFF.
      {record(0xFF40, 5) + bytes({0xFF}), " 7,  0,  5,", bytes({6, 0, 7, 0, 5, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    CliResult r = convert("CUT.SND", c.sound);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "CUT.SND: the file ends inside a record; that record is dropped\n") << c.line;
    EXPECT_EQ(r.files["CUT.TXT"], header("CUT.SND", "CUT") + c.line + "\r\n" + closing);
    EXPECT_EQ(r.files["CUT.BIN"], c.binary);
  }
}

TEST(Snd2c, CountMustFitSixteenBits) {
  // 21844 triples make the largest count, 3 * 21844 + 3 = 0xFFFF.
  std::string full;
  for (int i = 0; i < 21844; ++i) full += record(65, 1);
  CliResult r = convert("BIG.SND", full);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.files["BIG.BIN"].size(), 2u + 0xFFFF);
  EXPECT_EQ(r.files["BIG.BIN"].substr(0, 5), bytes({0xFF, 0xFF, 0, 0, 1}));
  // A silent record more still fits; a sounding one does not, and nothing is written.
  r = convert("BIG.SND", full + record(440, 0));
  EXPECT_EQ(r.files["BIG.BIN"].size(), 2u + 0xFFFF);
  r = convert("BIG.SND", full + record(440, 1));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "BIG.SND: more than 21844 notes, too many for the count of BIG.BIN\n");
  EXPECT_EQ(r.files.size(), 1u);
}

TEST(Snd2c, ArgumentsAndBadFiles) {
  const std::string noFile = std::strerror(ENOENT);
  const std::string isDir = std::strerror(EISDIR);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::map<std::string, std::string> files;
    std::string out, err;
    std::vector<std::string> written;  // files the run must leave beside the ones it was given
    int status;
  } cases[] = {
      {"no argument", {}, {{"A.SND", record(440, 1)}}, "SND filename required...", "", {}, 0},
      {"two arguments",
       {"A.SND", "B"},
       {{"A.SND", record(440, 1)}},
       "SND filename required...",
       "",
       {},
       0},
      {"missing file", {"NOPE.SND"}, {}, "", "NOPE.SND: " + noFile + "\n", {}, 1},
      {"directory", {"D.SND"}, {{"D.SND/", ""}}, "", "D.SND: " + isDir + "\n", {}, 1},
      {"missing directory", {"nodir/A.SND"}, {}, "", "nodir/A.SND: " + noFile + "\n", {}, 1},
      {"long name",
       {std::string(4000, 'L') + ".SND"},
       {},
       "",
       std::string(4000, 'L') + ".SND: " + std::strerror(ENAMETOOLONG) + "\n",
       {},
       1},
      {"no base",
       {".SND"},
       {{".SND", record(440, 1)}},
       "",
       ".SND: no base name before the first '.'\n",
       {},
       1},
      {"text unwritable",
       {"A.SND"},
       {{"A.SND", record(440, 1)}, {"A.TXT/", ""}},
       "",
       "A.TXT: " + isDir + "\n",
       {},
       1},
      {"binary unwritable",
       {"A.SND"},
       {{"A.SND", record(440, 1)}, {"A.BIN/", ""}},
       "",
       "A.BIN: " + isDir + "\n",
       {"A.TXT"},
       1},
      // An output of the same name would destroy the sound file before or after it is read.
      {"input named like the text",
       {"A.TXT"},
       {{"A.TXT", record(440, 1)}},
       "",
       "A.TXT: the sound file would be overwritten by the output A.TXT\n",
       {},
       1},
      {"input named like the binary",
       {"A.BIN"},
       {{"A.BIN", record(440, 1)}},
       "",
       "A.BIN: the sound file would be overwritten by the output A.BIN\n",
       {},
       1},
      // The outputs are created with their names exactly as built: A.TXT is another file than
      // a.txt here, so the sound file is safe.
      {"input named like the text in small letters",
       {"a.txt"},
       {{"a.txt", record(440, 1)}},
       "",
       "",
       {"a.TXT", "a.BIN"},
       0},
      // A blank inside a name is part of it.
      {"name with a blank",
       {"my tune.snd"},
       {{"my tune.snd", record(440, 1)}},
       "",
       "",
       {"my tune.TXT", "my tune.BIN"},
       0},
      // "--" ends the options: a file may be called --help.
      {"after --",
       {"--", "--help"},
       {{"--help", record(440, 1)}},
       "",
       "",
       {"--help.TXT", "--help.BIN"},
       0},
  };
  for (const Case& c : cases) {
    CliOptions options;
    options.files = c.files;
    CliResult r = runProgram("snd2c", c.args, options);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    size_t given = 0;
    for (const auto& [name, content] : c.files) given += name.back() != '/';
    EXPECT_EQ(r.files.size(), given + c.written.size()) << c.what;
    for (const auto& [name, content] : c.files) {
      if (name.back() == '/') continue;
      EXPECT_TRUE(r.files[name] == content) << c.what << " changed " << name;
    }
    for (const std::string& name : c.written)
      EXPECT_TRUE(r.files.count(name)) << c.what << " " << name;
  }
}

TEST(Snd2c, FileNameCannotCloseTheComment) {
  // The text names the sound file in a comment; a "*/" in the name would end it early.
  const struct {
    std::string fileName;
    std::string firstLine;
  } cases[] = {
      {"TUNE.SND", "/* musical array created from file TUNE.SND */\r\n"},
      {"ab*/x;int y;/*.SND", "/* musical array created from file ab* /x;int y;/*.SND */\r\n"},
      {"a**/b*/*/c", "/* musical array created from file a** /b* /* /c */\r\n"},
  };
  snd2c::SoundData data;
  data.triples = {{3, 4, 5}};
  for (const auto& c : cases) {
    const std::string text = snd2c::formatSoundText(c.fileName, "x", data);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine);
    // The rest of the text does not change with the name.
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "/* array structure is octave, note, duration */\r\nchar x[]={\r\n"
              " 3,  4,  5,\r\n'\\xff','\\xff','\\xff'};\r\n");
  }
}

TEST(Snd2c, FieldsAreTwoWideOrThreeDigits) {
  // Worked out from "%2d, %2d, %2d,": one digit gets a blank in front, three digits no room.
  snd2c::SoundData data;
  data.triples = {{0, 0, 0},   {7, 11, 9},  {5, 10, 10}, {2, 9, 99},
                  {1, 1, 100}, {0, 3, 255}, {4, 4, 1}};
  std::string text = snd2c::formatSoundText("T", "T", data);
  std::string body = text.substr(text.find("={\r\n") + 4);
  EXPECT_EQ(body,
            " 0,  0,  0, 7, 11,  9, 5, 10, 10, 2,  9, 99, 1,  1, 100, 0,  3, 255,\r\n"
            " 4,  4,  1,\r\n'\\xff','\\xff','\\xff'};\r\n");
}

TEST(Snd2c, HelpAndVersion) {
  CliResult r = runProgram("snd2c", {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("snd2c - a sound file of tones to a C array", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("usage: snd2c FILE\n"), std::string::npos);
  EXPECT_TRUE(r.files.empty());
  r = runProgram("snd2c", {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("snd2c (sixkit) ", 0), 0u);
}

TEST(Snd2c, FullDiskLeavesCompleteFilesOrTheEarlierOnes) {
  // 3000 notes: a text of about 36 KB and a binary of 9 KB.
  std::string sound;
  for (int i = 0; i < 3000; ++i) sound += record(64 + i % 4000, 1 + i % 255);
  CliResult reference = convert("TUNE.SND", sound);
  ASSERT_EQ(reference.status, 0);
  std::string text = reference.files["TUNE.TXT"], binary = reference.files["TUNE.BIN"];
  ASSERT_GT(text.size(), 30000u);
  FullDiskCase earlier{"snd2c",
                       {"TUNE.SND"},
                       {{"TUNE.SND", sound}, {"TUNE.TXT", "old text"}, {"TUNE.BIN", "old binary"}},
                       {{"TUNE.TXT", text}, {"TUNE.BIN", binary}}};
  FullDiskCase fresh{
      "snd2c", {"TUNE.SND"}, {{"TUNE.SND", sound}}, {{"TUNE.TXT", text}, {"TUNE.BIN", binary}}};
  for (const FullDiskCase* c : {&earlier, &fresh}) {
    // The text is the larger file and is written first: only limits that let it through let
    // both through.
    EXPECT_EQ(runUnderSizeLimits(*c, limitsUpTo(static_cast<long>(text.size()))), 2);
  }
}

TEST(Snd2c, LongFilesOfSilentRecords) {
  // Silent records do not count against the limit, so a file may run far past 64 KiB: what
  // comes after them must still be read, the end mark and a record cut short among it.
  std::string silence;
  for (int i = 0; i < 30000; ++i) silence += record(440, 0);
  struct Case {
    std::string sound, line, err;
  } cases[] = {
      {silence + record(65, 7) + record(0xFFFF, 0) + record(440, 5), " 0,  0,  7,", ""},
      {silence + record(65, 7) + bytes({0xFF, 0xFF}), " 0,  0,  7,", ""},
      {silence + record(440, 10) + bytes({0x40}), " 2,  9, 10,",
       "L.SND: the file ends inside a record; that record is dropped\n"},
  };
  for (const Case& c : cases) {
    CliResult r = convert("L.SND", c.sound);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.files["L.TXT"], header("L.SND", "L") + c.line + "\r\n" + closing);
  }
}

TEST(Snd2c, LongTextIsPrintfsTextThroughout) {
  // Enough tones for several of the pieces the text is written in, every field width among
  // them; the lines are what "%2d, %2d, %2d," prints, six to a line.
  std::string sound, body;
  const unsigned frequencies[] = {40, 65, 130, 440, 1000, 2100, 4096, 5000};
  char field[32];
  for (int i = 0; i < 2500; ++i) {
    unsigned frequency = frequencies[i % 8], duration = 1 + (i * 37) % 255;
    sound += record(frequency, duration);
    static const int octave[] = {7, 0, 1, 2, 3, 5, 5, 7}, note[] = {0, 0, 0, 9, 11, 0, 11, 0};
    std::snprintf(field, sizeof field, "%2d, %2d, %2d,", octave[i % 8], note[i % 8],
                  static_cast<int>(duration));
    body += field;
    if (i % 6 == 5) body += "\r\n";
  }
  CliResult r = convert("BIG.SND", sound);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.files["BIG.TXT"], header("BIG.SND", "BIG") + body + "\r\n" + closing);
  EXPECT_EQ(r.files["BIG.BIN"].size(), 2u + 3 * 2500 + 3);
}
