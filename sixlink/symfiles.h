// The symbol files and the map, written from the values of pass one.
#pragma once

#include "sixlink/link.h"

namespace sixlink {

bool writeSymbolFile(Link& link);
bool writeMapFile(Link& link);
bool writeRootSymbolModule(Link& link);

}  // namespace sixlink
