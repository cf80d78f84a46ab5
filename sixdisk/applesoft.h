// Applesoft BASIC programs: the tokenised form LOAD and SAVE keep, and the text of a listing.
//
// A tokenised program is a chain of lines from its load address (0x0801): each line the address
// of the next (word), its number (word), its bytes (keywords as tokens 0x80-0xEA, all else ASCII)
// and a 0x00; a link of 0 ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sixdisk {

constexpr uint16_t APPLESOFT_START = 0x0801;
constexpr unsigned APPLESOFT_MAX_LINE = 63999;

// True when the bytes are a whole tokenised program loaded at `start`: every link leads to the
// byte after its line's 0x00, up to a link of 0.
bool isTokenisedProgram(const std::vector<uint8_t>& program, uint16_t start = APPLESOFT_START);

// True when the bytes read as a listing: printable ASCII, tabs and line ends only, and every line
// that is not blank starting with its number.
bool isListing(const std::vector<uint8_t>& text);

enum class TokeniseStatus { Ok, NoLineNumber, LineNumberTooLarge, LineOutOfOrder, TooLong };

struct [[nodiscard]] TokeniseResult {
  TokeniseStatus status = TokeniseStatus::Ok;
  size_t line = 0;      // the listing's line (from 1) at fault
  unsigned number = 0;  // the line number there
  bool ok() const { return status == TokeniseStatus::Ok; }
};

// Tokenises a listing as Applesoft does when the lines are typed: spaces dropped and lower case
// taken as capitals outside strings, REM and DATA; keywords found wherever they are spelled, the
// first in the table winning ("AT" before "N" is ATN, before "O" the A of "A TO"); "?" for PRINT.
TokeniseResult tokeniseListing(const std::vector<uint8_t>& text, std::vector<uint8_t>& program,
                               uint16_t start = APPLESOFT_START);

// The listing of a tokenised program, a line each, ended by line feeds: the number, a blank, then
// the keywords spelled out with a blank on either side where a name or number would run into them.
// PRINT right after a name's letters is listed as "?", which cannot join them into another
// keyword. Tokenised again the listing gives the same bytes.
std::string listProgram(const std::vector<uint8_t>& program, uint16_t start = APPLESOFT_START);

}  // namespace sixdisk
