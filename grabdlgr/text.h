// Up to six text lines drawn into a LoresImage with the built-in 7 x 8 font, with the settings
// that grabdlgr's F and R options give, and the frame around the picture.
#pragma once

#include <string>

#include "apple/lores.h"

namespace grabdlgr {

constexpr int TEXT_LINES = 6;
constexpr int UNSET = -1;

// The colour sequence of the two rainbows: character i takes entry i, picture row y entry
// (y / 2) mod 8.
constexpr int rainbowColours[8] = {7, 9, 10, 11, 12, 13, 14, 15};

// One set of text settings. As a line's own settings every field starts UNSET and, once an
// option sets it, replaces the global value for that line. The colour modes are 0 off, 1 on.
struct LineSettings {
  int left = UNSET;        // 1 left-justified, 0 centred
  int glyphWidth = UNSET;  // advance per character, 5 to 7
  int narrowing = UNSET;   // pixels taken off a narrow character: 1 on, 0 off
  int colour = UNSET;      // text colour 0..15
  int charRainbow = UNSET;
  int rowRainbow = UNSET;
  int stripes = UNSET;
  int stripe1 = UNSET;     // first stripe colour
  int stripe2 = UNSET;     // second stripe colour
  int background = UNSET;  // text background; UNSET is transparent
  bool operator==(const LineSettings&) const = default;
};

struct TextSettings {
  LineSettings global = {0, 7, 1, 15, 0, 0, 0, 9, 15, UNSET};
  LineSettings lines[TEXT_LINES];
  int fillColour = 0;
  int frameColour = UNSET;
  bool single = false;  // single lo-res: 40-pixel lines drawn at double width, frame two wide
  bool operator==(const TextSettings&) const = default;
};

// A line's text colour given with RnC0..RnC15 turns each of its colour modes not given for the
// line off instead of leaving it to the global value. Called once the options are read.
void applyLineColourRule(TextSettings& settings);

// Copies `line` up to its first CR, LF or end, each tab becoming spaces up to the next multiple
// of tabSize, and stops after `limit` characters.
std::string expandTabs(const std::string& line, int tabSize, size_t limit);

// Paints rows 0 and 47 and columns 0 and 79 (also 1 and 78 in single lo-res mode) in the frame
// colour, when one is set.
void drawFrame(apple::LoresImage& image, const TextSettings& settings);

// Draws one line with its glyph tops at picture row topRow, with the settings of lineNumber.
void renderTextLine(apple::LoresImage& image, const std::string& text, int topRow, int lineNumber,
                    const TextSettings& settings);

// Draws "<baseName>.TXT", or "<baseName>.ASC" when there is no such file: up to six lines,
// each cut after 16 characters, centred as a block on the 48 rows. Without overlay the picture
// is first filled with the fill colour and framed. Unless Drawn, the picture is untouched.
enum class TextDrawn {
  Drawn,
  CannotOpen,  // neither file can be opened
  NoLine,      // the file is empty
};
[[nodiscard]] TextDrawn renderTextFile(apple::LoresImage& image, const std::string& baseName,
                                       bool overlay, const TextSettings& settings);

}  // namespace grabdlgr
