/*
 * Draws the first lines of a text file into a LoresImage. renderTextFile reads the lines, fills
 * and frames the picture unless overlaying, and hands each line, tabs expanded, to renderTextLine,
 * which merges the line's settings with the global ones, measures the text and paints it row by
 * row. UNSET in a line's settings means the global value, but in a merged background or the frame
 * colour it means paint nothing. applyLineColourRule changes the settings themselves, so it has to
 * run before drawing.
 */
#include "grabdlgr/text.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "grabdlgr/font.h"
#include "platform/files.h"

namespace grabdlgr {

namespace {

// A line's settings with every unset field taken from the global ones.
struct ResolvedLine {
  bool left;
  int glyphWidth, narrowing, colour;
  bool charRainbow, rowRainbow, stripes;
  int stripe1, stripe2, background;
};

// The result is still UNSET when both are, as with the default background.
int pick(int own, int global) { return own != UNSET ? own : global; }

ResolvedLine resolveLine(const TextSettings& settings, int lineNumber) {
  const LineSettings& g = settings.global;
  // Stands in for a line number outside 0..5: all its fields are UNSET, so the global settings
  // apply.
  const LineSettings none;
  const LineSettings& l =
      lineNumber >= 0 && lineNumber < TEXT_LINES ? settings.lines[lineNumber] : none;
  // The values are matched by position, so their order must follow the fields of ResolvedLine.
  return {pick(l.left, g.left) == 1,
          pick(l.glyphWidth, g.glyphWidth),
          pick(l.narrowing, g.narrowing),
          pick(l.colour, g.colour),
          pick(l.charRainbow, g.charRainbow) == 1,
          pick(l.rowRainbow, g.rowRainbow) == 1,
          pick(l.stripes, g.stripes) == 1,
          pick(l.stripe1, g.stripe1),
          pick(l.stripe2, g.stripe2),
          pick(l.background, g.background)};
}

// Codes below 32 draw as the space, and count as one.
uint8_t drawnCode(char c) {
  // Where char is signed, a code such as 0xE9 would be negative and pass for a control code
  // without this cast.
  uint8_t code = static_cast<uint8_t>(c);
  return code < TEXT_FONT_FIRST ? ' ' : code;
}

bool isNarrow(uint8_t code) {
  return code == ' ' || code == 'l' || code == '1' || code == '.' || code == '!';
}

}  // namespace

// Without this a global row rainbow or stripes would replace the line's own colour. Modes the line
// sets itself are kept, and a second call changes nothing.
void applyLineColourRule(TextSettings& settings) {
  for (LineSettings& line : settings.lines) {
    if (line.colour == UNSET) continue;
    if (line.charRainbow == UNSET) line.charRainbow = 0;
    if (line.rowRainbow == UNSET) line.rowRainbow = 0;
    if (line.stripes == UNSET) line.stripes = 0;
  }
}

std::string expandTabs(const std::string& line, int tabSize, size_t limit) {
  std::string out;
  // Columns left to the next stop, from tabSize down to 1. For "AB", tab, "C" with stops of 8 it
  // is 6 after "AB", so six spaces put C in column 8.
  int toStop = tabSize;
  for (char c : line) {
    if (c == '\r' || c == '\n' || out.size() >= limit) break;
    if (c == '\t') {
      for (int i = 0; i < toStop && out.size() < limit; ++i) out += ' ';
      toStop = tabSize;
    } else {
      out += c;
      toStop = toStop > 1 ? toStop - 1 : tabSize;
    }
  }
  return out;
}

void drawFrame(apple::LoresImage& image, const TextSettings& settings) {
  const int c = settings.frameColour;
  if (c == UNSET) return;
  for (int x = 0; x < apple::LORES_WIDTH; ++x) {
    apple::setLoresPixel(image, x, 0, c);
    apple::setLoresPixel(image, x, apple::LORES_HEIGHT - 1, c);
  }
  // The corners are already painted by the loop above.
  for (int y = 1; y < apple::LORES_HEIGHT - 1; ++y) {
    apple::setLoresPixel(image, 0, y, c);
    apple::setLoresPixel(image, apple::LORES_WIDTH - 1, y, c);
    if (settings.single) {
      apple::setLoresPixel(image, 1, y, c);
      apple::setLoresPixel(image, apple::LORES_WIDTH - 2, y, c);
    }
  }
}

void renderTextLine(apple::LoresImage& image, const std::string& text, int topRow, int lineNumber,
                    const TextSettings& settings) {
  if (topRow > apple::LORES_HEIGHT - 1) return;
  const ResolvedLine line = resolveLine(settings, lineNumber);
  int k = static_cast<int>(text.size() < 17 ? text.size() : 17);
  if (k == 0) return;
  const bool single = settings.single;
  if (k > (single ? 8 : 16)) k = single ? 8 : 16;
  const int lineWidth = single ? 40 : 80;
  const int centre = lineWidth / 2;

  // Measure: a narrow character gives back the narrowing while the line still fits.
  int length = 0, narrowing = 0;
  // "Hill" at width 7 and narrowing 1 measures 28 - 2 = 26, as both l's are narrow; centred on 80
  // columns it starts at 40 - 13 = 27.
  for (int i = 0; i < k; ++i) {
    length += line.glyphWidth;
    if (isNarrow(drawnCode(text[i])) && length < lineWidth) {
      narrowing += line.narrowing;
      length -= line.narrowing;
    }
  }
  int start = 0;
  if (!line.left && length <= lineWidth - 1) {
    int width = k * line.glyphWidth - narrowing;
    // An odd width is rounded up: three full characters take 21, counted as 22, and start at 29.
    width += width % 2;
    if (width > lineWidth) width = lineWidth;
    start = centre - width / 2;
  }
  // Ten and eleven full-width characters sit one column right of the centred place.
  const bool shiftOne =
      line.narrowing == 0 && !single && line.glyphWidth == 7 && !line.left && (k == 10 || k == 11);

  // When several modes are on, the row rainbow wins, then stripes, then the character rainbow,
  // then the plain colour.
  int colour = line.colour;
  if (line.stripes && !line.rowRainbow) colour = line.stripe1;
  for (int row = 0; row < apple::TEXT_GLYPH_ROWS; ++row) {
    const int y = topRow + row;
    if (y > apple::LORES_HEIGHT - 1) break;
    // A line placed above the picture (a negative top row) still takes a colour from the table.
    if (line.rowRainbow) colour = rainbowColours[((y / 2) % 8 + 8) % 8];
    // The flip comes before an even row is drawn, so a line with top row 20 has rows 20 and 21 in
    // stripe2, then 22 and 23 in stripe1.
    if (line.stripes && !line.rowRainbow && y % 2 == 0)
      colour = colour == line.stripe1 ? line.stripe2 : line.stripe1;
    int running = 0;
    for (int i = 0; i < k; ++i) {
      const uint8_t code = drawnCode(text[i]);
      int x = i * line.glyphWidth + start - running + (shiftOne ? 1 : 0);
      if (single) x *= 2;
      if (x > 82) break;
      // Added after x is set, so a narrow character pulls in its followers and not itself, and
      // before the skip below, so that a transparent space counts too.
      if (isNarrow(code)) running += line.narrowing;
      // Spaces use up an entry: in "A B" the A gets 7 and the B gets 10.
      if (line.charRainbow && !line.rowRainbow && !line.stripes) colour = rainbowColours[i % 8];
      if (code == ' ' && line.background == UNSET) continue;
      const uint8_t bits = textGlyph(code)[row];
      if (bits == 0) continue;
      for (int bit = 0; bit < apple::TEXT_GLYPH_WIDTH; ++bit) {
        // Bit 0 is the leftmost column. The full glyph is painted whatever the advance, so at
        // advance 5 a character can paint over its left neighbour.
        const bool set = (bits >> bit) & 1;
        const int shade = set ? colour : line.background;
        if (single) {
          if (shade != UNSET) apple::setLoresPixel(image, x - 2, y, shade);
          ++x;
          if (shade != UNSET) apple::setLoresPixel(image, x - 2, y, shade);
          ++x;
          if (x > 82) break;
        } else {
          if (shade != UNSET) apple::setLoresPixel(image, x - 1, y, shade);
          ++x;
          if (x > 80) break;
        }
      }
    }
  }
}

// One line of the file, up to its line feed, without the line feed: the first 127 characters
// are kept and the rest of a longer line is dropped. False at the end of the file.
static bool readTextLine(FILE* f, std::string& line) {
  line.clear();
  // An int, so that byte 0xFF stays distinct from EOF.
  int c;
  // Tells an empty line, which counts, from the end of the file; a final line feed adds no extra
  // line.
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    // Reading goes on past the limit so that the next call starts on a new line.
    if (line.size() < 127) line += static_cast<char>(c);
  }
  return any;
}

TextDrawn renderTextFile(apple::LoresImage& image, const std::string& baseName, bool overlay,
                         const TextSettings& settings) {
  platform::InputFile f = platform::openInputFile(baseName + ".TXT");
  if (!f) f = platform::openInputFile(baseName + ".ASC");
  if (!f) return TextDrawn::CannotOpen;
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < TEXT_LINES && readTextLine(f.get(), line)) lines.push_back(line);
  if (lines.empty()) return TextDrawn::NoLine;

  // Three lines of 8 rows give (48 - 24) / 2 = 12, so the block covers rows 12 to 35.
  int top = (apple::LORES_HEIGHT - apple::TEXT_GLYPH_ROWS * static_cast<int>(lines.size())) / 2;
  if (!overlay) {
    std::memset(image.pixels, 0, sizeof image.pixels);
    for (int y = 0; y < apple::LORES_HEIGHT; ++y)
      for (int x = 0; x < apple::LORES_WIDTH; ++x)
        apple::setLoresPixel(image, x, y, settings.fillColour);
    // Comes after the fill, which would erase it, and before the text, which may cross it.
    drawFrame(image, settings);
  }
  for (int n = 0; n < static_cast<int>(lines.size()); ++n) {
    // A tab is one character in the first cut, but its spaces count towards the second.
    std::string text = expandTabs(lines[n].substr(0, 16), 8, 16);
    if (!text.empty()) renderTextLine(image, text, top, n, settings);
    // Empty lines move down as well and keep their place in the block.
    top += apple::TEXT_GLYPH_ROWS;
  }
  return TextDrawn::Drawn;
}

}  // namespace grabdlgr
