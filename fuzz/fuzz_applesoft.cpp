// The Applesoft tokeniser and lister on arbitrary bytes: what passes as a tokenised program is
// listed; what passes as a listing is tokenised into a valid program whose listing tokenises
// to the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sixdisk/applesoft.h"

using namespace sixdisk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> input(data, data + size);
  if (isTokenisedProgram(input)) (void)listProgram(input);
  (void)listProgram(input);  // the lister stops at anything that is no program
  if (!isListing(input)) return 0;
  std::vector<uint8_t> program;
  if (!tokeniseListing(input, program).ok()) return 0;
  if (!isTokenisedProgram(program)) std::abort();
  std::string listing = listProgram(program);
  std::vector<uint8_t> again;
  if (!tokeniseListing(std::vector<uint8_t>(listing.begin(), listing.end()), again).ok() ||
      again != program)
    std::abort();
  return 0;
}
