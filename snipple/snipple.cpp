#include "snipple/snipple.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "cga/cga.h"
#include "cga/getarray.h"
#include "cga/lineinput.h"
#include "cga/screenfile.h"
#include "fragments/put.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/video.h"
#include "snipple/clip.h"

namespace snipple {

const char* const SNIPPLE_USAGE =
    "Usage: snipple\n"
    "The menu on the four-colour screen picks an operation: 1 cut a fragment from a BSAVE'd\n"
    "screen (.BAS), 2 show a fragment (.PUT), 3 cut an 88 x 52 fragment, 4 save the screen with\n"
    "a fragment on it as a .BAS, 5 cut in steps of 8, 6 cut three strips. Any other key ends.\n"
    "From a script, every byte of standard input is one key press; a reply to a prompt ends\n"
    "with a carriage return (13) or a line feed (10).\n";

namespace {

// Replies are kept to the length of the name buffers.
constexpr size_t REPLY_LIMIT = platform::NAME_BUFFER_SIZE - 5;
constexpr int TEXT_COLOUR = 3;

// The menu's six operations, numbered as their keys.
enum class Operation { Clip = 1, Show, Fixed, Bsave, C64, Strips };

void blankScreen() { cga::cgaFillMemory(0); }

// Keeps the whole screen in the work array, to be put back under the clip box. (The whole
// screen is always there to take.)
void keepScreen(Session& s) { (void)cga::cgaGet(0, 0, SCREEN_MAX_X, SCREEN_MAX_Y, s.work); }

// The work array back at the top left; an array taken from the screen always fits there.
void restoreScreen(const Session& s) { (void)cga::cgaPut(s.work, 0, 0); }

void topBar() {
  cga::cgaFilledBox(0, 0, 319, 24, 0, cga::LINE_SOLID);
  cga::cgaBox(0, 0, 319, 24, 1, cga::LINE_SOLID);
}

void promptBar() {
  cga::cgaFilledBox(0, 180, 319, 195, 0, cga::LINE_SOLID);
  cga::cgaBox(0, 180, 319, 195, 2, cga::LINE_SOLID);
  cga::cgaBox(2, 182, 317, 193, 1, cga::LINE_SOLID);
}

// A prompt with "? " after it at (row, column), and the reply typed behind it.
std::string prompt(int row, int column, const std::string& text) {
  std::string shown = text + "? ";
  cga::cgaText(row, column, shown.c_str(), TEXT_COLOUR);
  return cga::readScreenLine(row, column + static_cast<int>(shown.size()), REPLY_LIMIT);
}

// The top bar with a name and a word on what happened, until a key.
void report(const std::string& name, const char* what) {
  topBar();
  cga::cgaText(2, 2, (name + what).c_str(), TEXT_COLOUR);
  int key = platform::readKey();
  if (key == 0) platform::readKey();
}

}  // namespace

void drawMenu() {
  blankScreen();
  cga::cgaBox(2, 2, 317, 102, 2, cga::LINE_SOLID);
  cga::cgaBox(0, 0, 319, 102, 1, cga::LINE_SOLID);
  cga::cgaBox(2, 104, 317, 197, 1, cga::LINE_SOLID);
  cga::cgaBox(0, 104, 319, 199, 2, cga::LINE_SOLID);
  struct Line {
    int row;
    const char* text;
  };
  constexpr Line lines[] = {
      {2, "SNIPPLE"},
      {3, "Fragment editor of sixkit"},
      {5, "    1)   Snipple a BSaved Image"},
      {6, "    2)   Load an Image Fragment"},
      {7, "    3)   Snipple 88 x 52 from BSaved"},
      {8, "    4)   BSave a Snippled Image"},
      {9, "    5)   Snipple C64 Style from BSaved"},
      {10, "    6)   Snipple Silly Things"},
      {12, " Select from the above Menu options."},
      {15, " Summary of Snipple Hot Keys:"},
      {17, " R      - Reverse Video"},
      {18, " L      - Adjust Length By 1 pixel"},
      {19, " W      - Adjust Width By 1 pixel"},
      {20, " ESC    - Abandon Operation"},
      {21, " ENTER  - 1st and 2nd corners"},
      {22, "          Save Fragment"},
      {23, " ARROWS - Change Clip Position"},
  };
  for (const Line& l : lines) cga::cgaText(l.row, 2, l.text, TEXT_COLOUR);
}

namespace {

// The matching names, three to a row from row 3 down to row 21; those that do not fit are left
// out of the list (they can still be typed).
void listFiles(const char* title, const char* pattern) {
  cga::cgaText(1, 1, title, TEXT_COLOUR);
  std::vector<std::string> names = platform::listMatches(pattern);
  for (size_t i = 0; i < names.size() && i < 57; ++i) {
    std::string shown = names[i].substr(0, 12);
    cga::cgaText(3 + static_cast<int>(i / 3), 2 + 13 * static_cast<int>(i % 3), shown.c_str(),
                 TEXT_COLOUR);
  }
}

void notLoaded(Session& s) {
  s.failed = true;
  report(s.loadedName, " NOT loaded. Press a key...");
}

// The saved or not saved message after a save.
void saveReport(Session& s, const std::string& name, int saved) {
  if (saved != 0) s.failed = true;
  blankScreen();
  report(name, saved == 0 ? " saved. Press a key..." : " NOT saved. Press a key...");
}

// The name as typed, else, when it has no ".", with the listed extension. True when loaded.
bool loadScreenFile(const std::string& name) {
  if (cga::loadCgaScreen(name) == cga::ScreenLoad::Loaded) return true;
  return name.find('.') == std::string::npos &&
         cga::loadCgaScreen(name + ".BAS") == cga::ScreenLoad::Loaded;
}

bool loadFragmentFile(const std::string& name, fragments::PutFragment& f) {
  using fragments::PutResult;
  if (fragments::readPutFragment(name, f) == PutResult::Ok) return true;
  return name.find('.') == std::string::npos &&
         fragments::readPutFragment(name + ".PUT", f) == PutResult::Ok;
}

// The load step: false when the operation is cancelled (empty name) or the load failed.
bool loadStep(Session& s, Operation op) {
  bool fragment = op == Operation::Show || op == Operation::Bsave;
  blankScreen();
  listFiles(fragment ? "Image Fragment Load" : "Raw Load", fragment ? "*.PUT" : "*.BAS");
  promptBar();
  s.loadedName = prompt(24, 2, fragment ? " FRAGMENT" : " PICTURE");
  if (s.loadedName.empty()) return false;
  blankScreen();
  bool loaded;
  if (fragment) {
    fragments::PutFragment f;
    // Centred across the screen: (640 - width in bits) / 4.
    loaded = loadFragmentFile(s.loadedName, f) &&
             cga::cgaPut(f.array, (640 - platform::readWord(f.array.data())) / 4, 0) ==
                 cga::ArrayResult::Done;
  } else {
    loaded = loadScreenFile(s.loadedName);
  }
  if (!loaded) notLoaded(s);
  return loaded;
}

}  // namespace

void drawBox(const Session& s, const ClipBox& b) {
  restoreScreen(s);
  cga::cgaBox(b.x1, b.y1, b.x2, b.y2, 2, cga::LINE_DOTS_EVEN);
  cga::cgaBox(b.x1, b.y1, b.x2, b.y2, 3, static_cast<uint16_t>(~cga::LINE_DOTS_EVEN));
}

namespace {

// R in a clip loop: the kept screen inverted becomes the kept screen.
void reverseKeptScreen(Session& s) {
  restoreScreen(s);
  cga::cgaInvertScreen();
  keepScreen(s);
}

// Takes the box into the work array and saves it under a name asked for (or, for the strips,
// given and shown). The saved or not saved message follows.
void saveFragment(Session& s, const ClipBox& b, const std::string& givenName) {
  restoreScreen(s);
  if (cga::cgaGet(b.x1, b.y1, b.x2, b.y2, s.work) != cga::ArrayResult::Done) return;
  topBar();
  std::string name;
  if (givenName.empty()) {
    std::string reply = prompt(2, 2, "FRAGMENT NAME");
    if (reply.empty()) return;
    name = replyFileName(reply, "PUT");
  } else {
    name = givenName;
    cga::cgaText(2, 2, ("FRAGMENT NAME? " + name).c_str(), TEXT_COLOUR);
  }
  // There is no segment here: the header says 0000:0000, which readers do not use.
  // A name that leads to a file loaded in this run (a symbolic link to the picture) is refused.
  bool refused = platform::refuseOutputOverInput(stderr, name);
  saveReport(s, name, refused ? -1 : fragments::writePutFragment(name, s.work, 0, 0));
}

}  // namespace

bool runCornerBox(Session& s, ClipBox& b, int step, bool adjust) {
  keepScreen(s);
  b = ClipBox{};
  int corner = 1;
  drawBox(s, b);
  for (;;) {
    int key = platform::readKey();
    ClipBox moved = b;
    if (key == 0) {
      moved = moveCorner(b, corner, platform::readKey(), step);
    } else if (key == platform::KEY_ESCAPE) {
      return false;
    } else if (key == platform::KEY_ENTER) {
      if (corner == 2) return true;
      corner = 2;
    } else if (key == 'R' || key == 'r') {
      reverseKeptScreen(s);
      drawBox(s, b);
    } else if (adjust) {
      moved = adjustCorner(b, corner, key);
    }
    if (moved.x1 != b.x1 || moved.y1 != b.y1 || moved.x2 != b.x2 || moved.y2 != b.y2) {
      b = moved;
      drawBox(s, b);
    }
  }
}

bool runFixedBox(Session& s, ClipBox& b) {
  keepScreen(s);
  b = ClipBox{0, 0, FIXED_BOX_WIDTH - 1, FIXED_BOX_HEIGHT - 1};
  drawBox(s, b);
  for (;;) {
    int key = platform::readKey();
    ClipBox moved = b;
    if (key == 0) {
      moved = moveFixedBox(b, platform::readKey());
    } else if (key == platform::KEY_ESCAPE) {
      return false;
    } else if (key == platform::KEY_ENTER) {
      return true;
    } else if (key == 'R' || key == 'r') {
      reverseKeptScreen(s);
      drawBox(s, b);
    }
    if (moved.x1 != b.x1 || moved.y1 != b.y1) {
      b = moved;
      drawBox(s, b);
    }
  }
}

namespace {

// Operation 6: three strips saved under names made from the picture's, the picture loaded
// again before the second and the third (the messages between have cleared the screen).
void runStrips(Session& s) {
  constexpr ClipBox strips[3] = {{14, 8, 209, 71}, {14, 72, 209, 141}, {14, 142, 209, 199}};
  keepScreen(s);
  drawBox(s, strips[0]);
  for (;;) {
    int key = platform::readKey();
    if (key == platform::KEY_ESCAPE) return;
    if (key == platform::KEY_ENTER) break;
    if (key == 0) platform::readKey();
  }
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      blankScreen();
      if (!loadScreenFile(s.loadedName)) {
        notLoaded(s);
        return;
      }
      keepScreen(s);
    }
    saveFragment(s, strips[i], stripFileName(s.loadedName, static_cast<char>('1' + i)));
  }
}

// Operation 4: the screen with its fragment saved as a BSAVE file under a new name.
void runBsave(Session& s) {
  keepScreen(s);
  topBar();
  std::string reply = prompt(2, 2, "NEW NAME");
  if (reply.empty()) return;
  std::string name = replyFileName(reply, "BAS");
  restoreScreen(s);
  bool refused = platform::refuseOutputOverInput(stderr, name);
  saveReport(s, name, refused ? -1 : cga::saveCgaScreen(name));
}

void runOperation(Session& s, Operation op) {
  ClipBox box;
  switch (op) {
    case Operation::Clip:
    case Operation::C64:
      if (runCornerBox(s, box, op == Operation::Clip ? 4 : 8, op == Operation::Clip))
        saveFragment(s, box, "");
      break;
    case Operation::Fixed:
      if (runFixedBox(s, box)) saveFragment(s, box, "");
      break;
    case Operation::Strips: runStrips(s); break;
    case Operation::Show: {
      int key = platform::readKey();
      if (key == 0) platform::readKey();
      break;
    }
    case Operation::Bsave: runBsave(s); break;
  }
}

}  // namespace

// The base name as DOS cuts it, so a directory in front ("../PIC.BAS") keeps its dots.
std::string replyFileName(const std::string& reply, const char* extension) {
  return platform::cutBaseName(reply) + "." + extension;
}

std::string stripFileName(const std::string& loadedName, char suffix) {
  return platform::cutBaseName(loadedName) + suffix + ".PUT";
}

int runSnipple() {
  if (!cga::setCgaMode()) {
    std::fprintf(stderr, "snipple: cannot set the four-colour graphics mode\n");
    return 1;
  }
  Session s;
  for (;;) {
    drawMenu();
    int key = platform::readKey();
    if (key == 0) platform::readKey();
    if (key < '1' || key > '6') break;
    s.loadedName.clear();
    const Operation op = static_cast<Operation>(key - '0');
    if (loadStep(s, op)) runOperation(s, op);
    if (s.loadedName == "FINISHED") break;
  }
  cga::setTextMode();
  return s.failed ? 1 : 0;
}

}  // namespace snipple
