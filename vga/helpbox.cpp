/*
 * Paints a help panel straight over the screen and waits for one key. Later drawing covers
 * earlier, and the picture beneath is not saved, so the caller has to repaint it.
 */
#include "vga/helpbox.h"

#include "platform/keyboard.h"
#include "vga/vga.h"

namespace vga {

namespace {

constexpr int HELP_CENTRE_X = 159;
constexpr char legendLabel[] = "Current Colors: ";
constexpr char legendDigits[] = "0123456789ABCDEF";

void drawOneCharacter(char c, int centreX, int y, int foreground, int background) {
  char text[2] = {c, 0};
  drawCentredText(text, centreX, y, 1, foreground, background);
}

}  // namespace

// Two rows are added for the legend and the bottom margin: 15 lines give (200 - 136) / 2 - 1 = 31.
int helpBoxTop(int count) { return (200 - (count + 2) * 8) / 2 - 1; }

void drawHelpBox(HelpLines lines) {
  if (lines.empty()) return;
  const int count = static_cast<int>(lines.size());
  int top = helpBoxTop(count);
  for (int i = 0; i < count; ++i)
    drawCentredText(lines[i], HELP_CENTRE_X, top + 8 * i, 1, HELP_TEXT_COLOUR,
                    HELP_BACKGROUND_COLOUR);
  // The last line is drawn twice more as background for these rows, so any text in it would
  // repeat.
  int legendY = top + 8 * count;
  drawCentredText(lines[count - 1], HELP_CENTRE_X, legendY, 1, HELP_TEXT_COLOUR,
                  HELP_BACKGROUND_COLOUR);
  drawCentredText(lines[count - 1], HELP_CENTRE_X, legendY + 8, 1, HELP_TEXT_COLOUR,
                  HELP_BACKGROUND_COLOUR);
  for (int k = 0; k < 16; ++k) {
    int colour = k + 1 < 15 ? k + 1 : 15;
    drawOneCharacter(legendLabel[k], 31 + 8 * k, legendY, colour, HELP_TEXT_COLOUR);
  }
  // Digit 0 goes on the white background because black on the black text colour would not show.
  for (int k = 0; k < 16; ++k) {
    drawOneCharacter(legendDigits[k], 159 + 8 * k, legendY, k,
                     k == 0 ? HELP_BACKGROUND_COLOUR : HELP_TEXT_COLOUR);
  }
  drawRectangle(161 - 4 * HELP_LINE_LENGTH, top + 1, 158 + 4 * HELP_LINE_LENGTH,
                top + 8 * count + 14, HELP_TEXT_COLOUR);
}

void showHelpBox(HelpLines lines) {
  drawHelpBox(lines);
  // Drops keys typed ahead, which would otherwise close the box at once.
  flushKeyboard();
  // Waiting by reading: a scripted key is never "waiting", but it is there to be read.
  if (platform::readKey() == 0) platform::readKey();
  flushKeyboard();
}

}  // namespace vga
