// The C text snd2c writes names the sound file in a comment; no file name may end that comment.
#include <gtest/gtest.h>

#include "snd2c/sound.h"

namespace {

TEST(SoundTextComment, FileNameCannotCloseIt) {
  const struct {
    std::string fileName;
    std::string firstLine;
  } cases[] = {
      {"TUNE.SND", "/* musical array created from file TUNE.SND */\r\n"},
      {"ab*/x;int y;/*.SND", "/* musical array created from file ab* /x;int y;/*.SND */\r\n"},
      {"a**/b*/*/c", "/* musical array created from file a** /b* /* /c */\r\n"},
  };
  SoundData data;
  data.triples = {{3, 4, 5}};
  for (const auto& c : cases) {
    const std::string text = formatSoundText(c.fileName, "x", data);
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.firstLine);
    // The rest of the text does not change with the name.
    EXPECT_EQ(text.substr(text.find('\n') + 1),
              "/* array structure is octave, note, duration */\r\nchar x[]={\r\n"
              " 3,  4,  5,\r\n'\\xff','\\xff','\\xff'};\r\n");
  }
}

}  // namespace
