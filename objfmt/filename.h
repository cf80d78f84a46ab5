// File names of the assemblers and the linker.
#pragma once

#include <string>

namespace objfmt {

// The name with the part from its last '.' replaced by extension (".r", ".sym", or "" to
// drop it), or with extension appended when there is no '.'. Only a '.' after the last
// directory separator ('/' or '\') counts, so "..\prog" keeps its directory part.
std::string replaceExtension(const std::string& name, const std::string& extension);

// The text after that last '.', or "" when there is none.
std::string fileExtension(const std::string& name);

}  // namespace objfmt
