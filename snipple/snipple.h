// snipple: the fragment editor of the four-colour screen. A menu of six operations: cut
// fragments (.PUT) out of BSAVE'd screens (.BAS) with a clip box, show a fragment, and save the
// screen with a fragment on it as a new .BAS.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snipple/clip.h"

namespace snipple {

// The whole interactive run on the four-colour screen: the exit code (0, or 1 when the graphics
// mode cannot be set).
int runSnipple();

// The name a reply gives: the text up to its first "." (a "." put there when it has none),
// followed by `extension` ("PUT" or "BAS"). "ABC.XYZ" and "ABC" both give "ABC.PUT".
std::string replyFileName(const std::string& reply, const char* extension);

// The fragment name of operation 6: `suffix` put in front of the loaded name's first ".",
// then "PUT": "PIC.BAS" and "1" give "PIC1.PUT".
std::string stripFileName(const std::string& loadedName, char suffix);

extern const char* const SNIPPLE_USAGE;

// What one run holds between operations.
struct Session {
  std::vector<uint8_t> work;  // a GET array: the whole screen, or the fragment being saved
  std::string loadedName;     // the reply to the load prompt
  bool failed = false;        // a file could not be loaded or saved: the run ends with 1
};

// The menu screen: its four boxes and text rows.
void drawMenu();

// The dashed clip box over the screen kept in the work array: colour 2 on every other pixel of
// its outline, white between.
void drawBox(const Session& s, const ClipBox& b);

// Operations 1 and 5: the screen kept, the two-corner box from the whole screen moved with the
// keys (L and W only when `adjust`). True when the second Enter ends it, false on Esc; `b`
// holds the box as it was last drawn.
bool runCornerBox(Session& s, ClipBox& b, int step, bool adjust);

// Operation 3: the fixed 88 x 52 box from the top left. True on Enter, false on Esc.
bool runFixedBox(Session& s, ClipBox& b);

}  // namespace snipple
