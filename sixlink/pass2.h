// Between the passes and pass two: the output format, the addresses checked, the program built.
#pragma once

#include "sixlink/link.h"

namespace sixlink {

void chooseFormat(Link& link);
bool checkAddresses(Link& link);  // prints the summary line
bool runPassTwo(Link& link);

}  // namespace sixlink
