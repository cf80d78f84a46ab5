// The keyboard as the programs expect it of DOS: a key read without echo, and a test for a
// waiting key.
//
// An extended key reads as two bytes: 0, then its scan code
//   0x48 Up  0x50 Down  0x4B Left  0x4D Right  0x47 Home  0x4F End  0x49 Page Up  0x51 Page Down
//
// Keys come from the preview window while one is open; else from a script set by useKeyScript;
// else from a terminal on standard input, put in raw mode for as long as the program runs
// (restored at exit and on terminating signals, and while stopped by Ctrl-Z) with its escape
// sequences turned into scan codes; else from standard input as bytes, the way DOS reads a
// redirected keyboard.
// Scripted keys and redirected input count as typed only when read: keyWaiting() says no for
// them, so flushing the keyboard drops nothing. End of input reads as Esc (27), so a script that
// runs out ends the interaction instead of hanging.
//
// The keys waiting, the script and the terminal's saved state are globals of this layer on
// purpose: they model the one keyboard of the one machine, shared by the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

constexpr int KEY_ESCAPE = 27;
constexpr int KEY_ENTER = 13;
constexpr int SCAN_HOME = 0x47;
constexpr int SCAN_UP = 0x48;
constexpr int SCAN_PAGE_UP = 0x49;
constexpr int SCAN_LEFT = 0x4B;
constexpr int SCAN_RIGHT = 0x4D;
constexpr int SCAN_END = 0x4F;
constexpr int SCAN_DOWN = 0x50;
constexpr int SCAN_PAGE_DOWN = 0x51;
constexpr int SCAN_INSERT = 0x52;
constexpr int SCAN_DELETE = 0x53;

// The next key byte, 0..255, waiting for one if need be.
int readKey();

// True when a key has been typed and not yet read (never for scripted or redirected keys).
bool keyWaiting();

// True when keys come from a person (the preview window or a terminal), false for a script or
// redirected input, which may hold any bytes, endlessly.
bool keysAreTyped();

// Takes the keys from these bytes, one key press per byte, instead of standard input; end of
// the script reads as Esc. For running an interaction inside one process.
void useKeyScript(const std::string& keys);

// Ends a key script: keys come from standard input again.
void endKeyScript();

// Turns bytes from a terminal into key bytes, appended to `keys`: its escape sequences for the
// moving keys become 0 and the scan code, other bytes stay as they are. With `more` (further
// bytes may follow at once), an escape sequence cut off at the end is left undecoded; without,
// the bytes are all there is (ESC at the end is the Esc key). Returns how many bytes were used.
size_t decodeTerminalBytes(std::span<const uint8_t> bytes, bool more, std::string& keys);

// Puts the terminal back as it was found, if raw mode was entered (also done at exit).
void restoreTerminal();

}  // namespace platform
