/*
 * Turns an AppleScreen into preview pixels and into the files of its mode, and fills one back from
 * such a file. The mode member steers everything: it selects which of the lo-res, double hi-res
 * and hi-res members is rendered or written, and the reader sets it from the file's extension,
 * contents or neighbours. One extension table, indexed by mode, yields the output names both for
 * the writer of hi-res reports and for callers that list or check names. Readers measure what a
 * file holds before accepting it, and report failure as -1 with a phrase that reads on after the
 * file name.
 */
#include "sixpic/screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "apple/lores_files.h"
#include "apple/render.h"
#include "platform/files.h"

namespace sixpic {

// The index found becomes the Mode itself, so modeInfo must stay in the order of the enum. The
// comparison is exact: "LGR" gives nullopt.
std::optional<Mode> findMode(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(modeInfo)); ++i)
    if (name == modeInfo[i].name) return static_cast<Mode>(i);
  return std::nullopt;
}

// Only the member that belongs to screen.mode is read. The colour table matters to the double
// hi-res renderer alone, so the colours field has no effect on the other modes.
RgbPicture renderScreen(const AppleScreen& screen) {
  RgbPicture out;
  out.width = PREVIEW_WIDTH;
  out.height = PREVIEW_HEIGHT;
  out.pixels.assign(apple::FRAME_BYTES, 0);
  switch (screen.mode) {
    case Mode::Lgr:
    case Mode::Dlgr:
      apple::renderLores(screen.lores, screen.mode == Mode::Lgr, apple::SCREEN_ROWS,
                         out.pixels.data());
      break;
    case Mode::Dhgr:
    case Mode::DhgrMono:
      apple::renderDhgr(screen.dhgr, screen.mode == Mode::DhgrMono, apple::SCREEN_ROWS,
                        out.pixels.data(), dhgrColourTable(screen.colours));
      break;
    case Mode::Hgr: apple::renderHires(screen.hires, apple::SCREEN_ROWS, out.pixels.data()); break;
  }
  return out;
}

namespace {

// clang-format off
constexpr const char* modeExtensions[][3] = {
    {"SLO", "SL2", nullptr}, {"DLO", "DL1", "DL2"}, {"2FC", "AUX", "BIN"},
    {"2FC", "AUX", "BIN"},   {"BIN", "BOT", nullptr},
};
// clang-format on

// The hi-res pair: BIN as page 1 lies in memory, then BOT as 2 header bytes (bytes per row,
// rows) and the rows top first. Both are held until both are complete.
int writeHiresFiles(const uint8_t* page, const std::string& base, std::string& failed) {
  // The page keeps its rows at the offsets hiresRowOffset gives, not top to bottom, so the rows
  // are collected here in screen order behind the two header bytes.
  std::vector<uint8_t> rows;
  rows.push_back(apple::HIRES_ROW_BYTES);
  rows.push_back(apple::HIRES_ROWS);
  for (int y = 0; y < apple::HIRES_ROWS; ++y)
    rows.insert(rows.end(), page + apple::hiresRowOffset(y),
                page + apple::hiresRowOffset(y) + apple::HIRES_ROW_BYTES);
  const struct {
    const char* extension;
    const uint8_t* bytes;
    size_t size;
  } files[] = {{"BIN", page, apple::HIRES_PAGE_SIZE}, {"BOT", rows.data(), rows.size()}};
  for (const auto& file : files) {
    // The name goes into failed before the attempt, so each early return already reports the right
    // file; it is cleared only after the commit succeeds.
    failed = base + "." + file.extension;
    FILE* f = platform::createFile(failed);
    // The write happens while the arguments of closeHeld are evaluated, and a short count is
    // handed to it as failure. The null test comes first, so fwrite is not reached without a file.
    if (!f || platform::closeHeld(f, std::fwrite(file.bytes, 1, file.size, f) == file.size) != 0) {
      platform::discardHeld();
      return -1;
    }
  }
  if (platform::commitHeld() != 0) return -1;
  failed.clear();
  return 0;
}

}  // namespace

std::string screenFileNames(Mode mode, const std::string& base, int index) {
  // The null entries of the two-file modes and any index past 2 both give "", which is what ends
  // the loops that count up from 0.
  if (index < 0 || index > 2 || !modeExtensions[static_cast<int>(mode)][index]) return "";
  return base + "." + modeExtensions[static_cast<int>(mode)][index];
}

std::string screenFileList(Mode mode, const std::string& base) {
  std::string list;
  // For dlgr and the base "pic" this gives "pic.DLO, pic.DL1, pic.DL2".
  for (int i = 0; !screenFileNames(mode, base, i).empty(); ++i)
    list += (i ? ", " : "") + screenFileNames(mode, base, i);
  return list;
}

int writeScreenFiles(const AppleScreen& screen, const std::string& base, std::string& failed) {
  failed.clear();
  switch (screen.mode) {
    case Mode::Lgr:
    case Mode::Dlgr: {
      // One option separates the two lo-res modes; the pixels come from the same image. A failure
      // here reports the whole list of files rather than a single one.
      apple::LoresOptions options;
      options.low = screen.mode == Mode::Lgr;
      if (writeLoresFiles(base, screen.lores, options) == 0) return 0;
      failed = apple::loresFileList(base, options);
      return -1;
    }
    case Mode::Dhgr:
    case Mode::DhgrMono: return apple::writeDhgrFiles(screen.dhgr, base, &failed);
    case Mode::Hgr: return writeHiresFiles(screen.hires, base, failed);
  }
  return -1;
}

namespace {

// Up to `limit` bytes of a file; -1 when it cannot be opened.
long readUpTo(const std::string& name, uint8_t* buffer, size_t limit) {
  FILE* f = platform::openRead(name);
  if (!f) return -1;
  // A longer file is read only as far as the limit, without an error; a shorter one shows in the
  // count, which the callers test with cutShort.
  size_t got = std::fread(buffer, 1, limit, f);
  std::fclose(f);
  return static_cast<long>(got);
}

// The length of a file, -1 when it cannot be opened.
long lengthOf(const std::string& name) {
  FILE* f = platform::openRead(name);
  if (!f) return -1;
  const long length = platform::fileLength(f);
  std::fclose(f);
  return length;
}

// A file shorter than its layout needs is refused, never shown with the rest made up.
bool cutShort(long got, long needed, const char* what, std::string& reason) {
  // The text is built only on refusal: 900 bytes where 962 are needed gives "is cut short: 900
  // bytes of 962 (...)".
  if (got >= needed) return false;
  reason = "is cut short: " + std::to_string(got) + " bytes of " + std::to_string(needed) + " (" +
           what + ")";
  return true;
}

// The rows of a screen page end 8 bytes before its end: the last 8 bytes belong to no row, and
// pages saved without them are whole.
constexpr long PAGE_ROWS_END = apple::HIRES_PAGE_SIZE - 8;

std::string upper(std::string s) {
  // toupper is undefined for negative values other than EOF, so a char above 127 has to pass
  // through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A linear lo-res file: 2 header bytes (bytes per text row: 80 double or 40 single; text
// rows: 24, or 20 for mixed mode), then the rows; a double row holds 40 auxiliary bytes and
// then 40 main bytes, a single row the 40 main bytes.
int readLinearLores(const std::string& name, AppleScreen& screen, std::string& reason) {
  uint8_t bytes[2 + apple::LORES_ROW_IMAGE_SIZE] = {};
  long got = readUpTo(name, bytes, sizeof bytes);
  if (got < 0) {
    reason = "cannot be opened";
    return -1;
  }
  const int rowBytes = bytes[0], textRows = bytes[1];
  // A file of under two bytes has no full header, so it is refused here before the length is
  // worked out from it.
  if (got < 2 || (rowBytes != 80 && rowBytes != 40) || textRows > apple::LORES_TEXT_ROWS) {
    reason = "is not a lo-res file (its header says neither 80 nor 40 bytes a row, up to 24 rows)";
    return -1;
  }
  // The length needed follows the header: 40 bytes by 24 rows asks for 962 bytes, 80 by 20 for
  // 1602.
  if (cutShort(got, 2 + rowBytes * textRows, "the header and the rows it gives", reason)) return -1;
  screen.mode = rowBytes == 40 ? Mode::Lgr : Mode::Dlgr;
  const std::span<const uint8_t> rows = std::span(bytes).subspan(2);
  // Each text row holds two rows of blocks, so 24 text rows fill 48. With 20, rows 40 to 47 keep
  // the zero that readScreenFile reset them to.
  for (int y = 0; y < 2 * textRows; ++y)
    for (int j = 0; j < apple::LORES_BYTE_COLUMNS; ++j) {
      if (rowBytes == 40) {
        // Single lo-res lives in the odd columns of the image, so byte column j lands in 2 * j +
        // 1.
        apple::setLoresPixel(screen.lores, 2 * j + 1, y,
                             apple::getLoresNibble(rows, j, y, apple::LoresLayout::Linear, 40));
      } else {
        // Auxiliary nibbles number their colours differently from main ones; mainColour converts
        // them, so that the image holds one numbering.
        apple::setLoresPixel(
            screen.lores, 2 * j, y,
            apple::mainColour[apple::getLoresNibble(rows, j, y, apple::LoresLayout::Linear, 80)]);
        // The main half of a double row starts 40 bytes in and needs no conversion.
        apple::setLoresPixel(
            screen.lores, 2 * j + 1, y,
            apple::getLoresNibble(rows, 40 + j, y, apple::LoresLayout::Linear, 80));
      }
    }
  return 0;
}

// Page files: 1016 bytes of 0x400..0x7F7 of one bank (.DL1 auxiliary, .DL2 and .SL2 main).
int readLoresPages(const std::string& base, bool single, AppleScreen& screen, std::string& reason) {
  uint8_t aux[apple::LORES_PAGE_SIZE] = {}, main[apple::LORES_PAGE_SIZE] = {};
  const std::string mainName = base + (single ? ".SL2" : ".DL2");
  // Single lo-res has no auxiliary file; counting it as a full page lets the checks below serve
  // both kinds.
  const long auxGot = single ? apple::LORES_PAGE_SIZE : readUpTo(base + ".DL1", aux, sizeof aux);
  const long mainGot = auxGot < 0 ? -1 : readUpTo(mainName, main, sizeof main);
  if (auxGot < 0 || mainGot < 0) {
    reason = single ? "cannot be opened" : "needs both " + base + ".DL1 and " + mainName;
    return -1;
  }
  // The shorter of the two pages decides, so both have to be complete.
  if (cutShort(std::min(auxGot, mainGot), apple::LORES_PAGE_SIZE, "a lo-res page", reason))
    return -1;
  screen.mode = single ? Mode::Lgr : Mode::Dlgr;
  for (int y = 0; y < apple::LORES_HEIGHT; ++y)
    for (int j = 0; j < apple::LORES_BYTE_COLUMNS; ++j) {
      if (!single)
        apple::setLoresPixel(
            screen.lores, 2 * j, y,
            apple::mainColour[apple::getLoresNibble(aux, j, y, apple::LoresLayout::Page, 0)]);
      apple::setLoresPixel(screen.lores, 2 * j + 1, y,
                           apple::getLoresNibble(main, j, y, apple::LoresLayout::Page, 0));
    }
  return 0;
}

}  // namespace

int readScreenFile(const std::string& name, bool mono, AppleScreen& screen, std::string& reason) {
  // Clearing first means that rows a file does not cover stay zero and nothing of an earlier
  // screen remains.
  screen = AppleScreen{};
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a directory: "dir.v2/pic" has its dot at 3 and its
  // slash at 6, so it has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    reason = "has no extension to tell its kind by";
    return -1;
  }
  // Only the extension is folded to upper case. Companion files are looked for under the base as
  // given plus an upper-case extension.
  const std::string base = name.substr(0, dot), ext = upper(name.substr(dot + 1));
  const Mode dhgrMode = mono ? Mode::DhgrMono : Mode::Dhgr;
  if (ext == "SLO" || ext == "STO" || ext == "DLO" || ext == "DTO")
    return readLinearLores(name, screen, reason);
  if (ext == "SL2") return readLoresPages(base, true, screen, reason);
  if (ext == "DL1" || ext == "DL2") return readLoresPages(base, false, screen, reason);
  if (ext == "2FC") {
    screen.mode = dhgrMode;
    const long length = lengthOf(name);
    // A length of -1 skips this test and falls through to "cannot be opened". The first bank must
    // be a full page, and only the second may lack its last 8 bytes.
    if (length >= 0 &&
        cutShort(length, apple::HIRES_PAGE_SIZE + PAGE_ROWS_END, "a double hi-res screen", reason))
      return -1;
    if (length >= 0 && apple::readDhgr2fc(screen.dhgr, base) == 0) return 0;
    reason = "cannot be opened";
    return -1;
  }
  // This has to come before the plain .BIN case: a .BIN with a .AUX beside it is the main bank of
  // a double hi-res screen.
  if (ext == "AUX" || (ext == "BIN" && platform::fileExists(base + ".AUX"))) {
    screen.mode = dhgrMode;
    const long aux = lengthOf(base + ".AUX"), main = lengthOf(base + ".BIN");
    if (aux >= 0 && main >= 0 &&
        cutShort(std::min(aux, main), PAGE_ROWS_END, "a double hi-res bank", reason)) {
      // The reason names the short one when it is not the file named.
      const std::string shortName = base + (aux < main ? ".AUX" : ".BIN");
      // Opening pic.BIN beside a pic.AUX of 100 bytes gives "needs pic.AUX whole; it is cut short:
      // 100 bytes of 8184 (...)".
      if ((aux < main) != (ext == "AUX")) reason = "needs " + shortName + " whole; it " + reason;
      return -1;
    }
    if (aux >= 0 && main >= 0 && apple::readDhgrPair(screen.dhgr, base) == 0) return 0;
    reason = "needs both " + base + ".AUX and " + base + ".BIN";
    return -1;
  }
  if (ext == "BIN" || ext == "BOT") {
    screen.mode = Mode::Hgr;
    uint8_t bytes[2 + apple::HIRES_ROWS * apple::HIRES_ROW_BYTES] = {};
    // A .BIN is already laid out as the page and is read straight into it; a .BOT goes through the
    // buffer, since its rows must be moved.
    long got = readUpTo(name, ext == "BIN" ? screen.hires : bytes,
                        ext == "BIN" ? apple::HIRES_PAGE_SIZE : sizeof bytes);
    if (got < 0) {
      reason = "cannot be opened";
      return -1;
    }
    if (ext == "BIN" && cutShort(got, PAGE_ROWS_END, "a hi-res page", reason)) return -1;
    // A file too short for its header passes this test and is refused as cut short below.
    if (ext == "BOT" && got >= 2 &&
        (bytes[0] != apple::HIRES_ROW_BYTES || bytes[1] != apple::HIRES_ROWS)) {
      reason = "is not a hi-res rows file (its header says neither 40 bytes a row nor 192 rows)";
      return -1;
    }
    if (ext == "BOT" && cutShort(got, static_cast<long>(sizeof bytes),
                                 "the header and 192 rows of 40 bytes", reason))
      return -1;
    // Undoes the ordering of writeHiresFiles: each row of the file goes back to its own offset in
    // the page.
    if (ext == "BOT")
      for (int y = 0; y < apple::HIRES_ROWS; ++y)
        std::memcpy(screen.hires + apple::hiresRowOffset(y), bytes + 2 + apple::HIRES_ROW_BYTES * y,
                    apple::HIRES_ROW_BYTES);
    return 0;
  }
  reason = "is not a kind sixpic shows (.SLO .SL2 .DLO .DL1 .DL2 .2FC .AUX .BIN .BOT)";
  return -1;
}

}  // namespace sixpic
