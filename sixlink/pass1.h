// Pass one: every input read in order, its modules' global names entered and the modules placed;
// a library gives the members that define a name still wanted.
#pragma once

#include <cstdint>
#include <string>

#include "sixlink/link.h"

namespace sixlink {

void startPassOne(Link& link);  // predefined symbols, area table
bool readInputFile(Link& link, const std::string& name);
bool addHole(Link& link, uint16_t start, uint16_t end);  // offsets from the code start

// Where a module's code goes: the first area with room for it, its address split into segment
// and base in the paragraph model. Both passes place every module through this, so that they
// agree; the caller advances the area. false after a fatal message when no area has room.
struct Placement {
  int area = -1;
  uint16_t codeBase = 0;
  uint16_t codeSegment = 0;
};
bool placeModule(Link& link, uint16_t codeSize, Placement& place);

// Commons given space, STKTOP its value, undefined names reported; symbols and areas moved to
// their addresses.
bool finishPassOne(Link& link);

}  // namespace sixlink
