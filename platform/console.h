// The console as the programs expect it of DOS: a clear-screen command, line input and the
// farewell line of the picture converters.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Sends the terminal's clear sequence, only when standard output is a terminal and SIXKIT_CLEAR=1
// is set: piped or captured output holds just the program's own text, and a terminal keeps its
// scrollback unless the user asks.
void clearScreen();

// The longest piece of a line that readLine returns at once, far beyond any name buffer.
constexpr size_t LINE_LIMIT = 4096;

// One line of standard input without its line end (LF or CR LF). End of input reads as an
// empty line, so a prompt answered by nothing ends the program instead of hanging. A longer
// line comes in pieces of LINE_LIMIT bytes, so input that never ends a line (a device of
// zeros, a binary file) cannot make a prompt read forever or fill memory.
std::string readLine();

// The farewell line: 0x01 0x02 "Have a Nice Dos!" 0x02 0x01 and a line end. On a UTF-8
// terminal the control characters show as the smiling faces they stood for on the PC.
void printFarewell();

// True when the locale asks for UTF-8 (LC_ALL, then LC_CTYPE, then LANG).
bool localeIsUtf8();

}  // namespace platform
