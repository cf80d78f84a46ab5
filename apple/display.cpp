/*
 * Turns the display switches and the two memory banks into one drawn frame. renderDisplay gets the
 * page from shownPage and the mode from shownMode, gathers lo-res or double hi-res bytes into an
 * image, and passes them to that mode's renderer. Graphics go into the frame first and mixed
 * mode's text after them. No state is kept between calls.
 */
#include "apple/display.h"

#include <cstring>

#include "apple/render.h"
#include "apple/text.h"

namespace apple {

ShownMode shownMode(const DisplaySwitches& d) {
  const bool doubled = d.columns80 && d.doubleGraphics;
  if (d.text) return d.columns80 ? ShownMode::Text80 : ShownMode::Text40;
  if (d.hires) return doubled ? ShownMode::DoubleHires : ShownMode::Hires;
  return doubled ? ShownMode::DoubleLores : ShownMode::Lores;
}

int shownPage(const DisplaySwitches& d) { return d.page2 && !d.store80 ? 2 : 1; }

LoresImage loresFromPages(const uint8_t* mainPage, const uint8_t* auxPage, bool doubled) {
  LoresImage image{};
  for (int y = 0; y < LORES_HEIGHT; ++y)
    for (int j = 0; j < LORES_BYTE_COLUMNS; ++j) {
      // Auxiliary nibbles go through mainColour to become picture colours; main nibbles are used
      // as they are. Byte column 3 gives x = 6 from the auxiliary page and x = 7 from the main
      // one. Single lo-res leaves the even columns at 0.
      if (doubled)
        setLoresPixel(image, 2 * j, y,
                      mainColour[getLoresNibble(auxPage, j, y, LoresLayout::Page, 0)]);
      setLoresPixel(image, 2 * j + 1, y, getLoresNibble(mainPage, j, y, LoresLayout::Page, 0));
    }
  return image;
}

DhgrImage dhgrFromPages(const uint8_t* mainPage, const uint8_t* auxPage) {
  // Starts uninitialised; the two bank copies together fill all 16384 bytes.
  DhgrImage image;
  std::memcpy(dhgrAuxBank(image), auxPage, DHGR_BANK_SIZE);
  std::memcpy(dhgrMainBank(image), mainPage, DHGR_BANK_SIZE);
  return image;
}

void renderDisplay(const DisplaySwitches& d, const uint8_t* main, const uint8_t* aux, bool mono,
                   bool flashOn, uint8_t* frame) {
  const int page = shownPage(d);
  const size_t textBase = page == 2 ? 0x800 : 0x400, hiresBase = page == 2 ? 0x4000 : 0x2000;
  const ShownMode mode = shownMode(d);
  const int graphicsRows = d.mixed ? 160 : SCREEN_ROWS;
  switch (mode) {
    case ShownMode::Text40:
    case ShownMode::Text80:
      renderText(main + textBase, aux + textBase, mode == ShownMode::Text80, d.altCharset, flashOn,
                 0, frame);
      return;
    case ShownMode::Lores:
    case ShownMode::DoubleLores: {
      const bool doubled = mode == ShownMode::DoubleLores;
      renderLores(loresFromPages(main + textBase, aux + textBase, doubled), !doubled, graphicsRows,
                  frame);
      break;
    }
    case ShownMode::Hires: renderHires(main + hiresBase, graphicsRows, frame); break;
    case ShownMode::DoubleHires: {
      renderDhgr(dhgrFromPages(main + hiresBase, aux + hiresBase), mono, graphicsRows, frame);
      break;
    }
  }
  // Text modes have already returned, so MIXED has no effect on them. Text row 20 begins at screen
  // row 160, where the graphics stop. Its width follows columns80 alone, so 80-column text can sit
  // under single-width graphics.
  if (d.mixed)
    renderText(main + textBase, aux + textBase, d.columns80, d.altCharset, flashOn, 20, frame);
}

}  // namespace apple
