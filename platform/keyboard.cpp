#include "platform/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/video.h"
#include "platform/window.h"

namespace platform {

namespace {

// Key bytes already decoded but not yet read (the scan code after a 0, window events).
std::deque<uint8_t> pending;

bool scripted = false;
std::string script;
size_t scriptPos = 0;

bool rawMode = false;
bool terminalEnded = false;  // hung up or closed: every key reads as Esc, none is waiting
bool restoreHandlersInstalled = false;
struct termios savedTermios, rawTermios;

void restoreOnSignal(int sig) {
  if (rawMode) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  rawMode = false;
  signal(sig, SIG_DFL);
  raise(sig);
}

// Ctrl-Z: the shell gets the terminal back as it was found while the program is stopped, and
// raw mode returns when it is continued.
void suspendOnSignal(int) {
  int savedErrno = errno;
  if (rawMode) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  signal(SIGTSTP, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(SIGTSTP);  // stops here until continued
  struct sigaction action = {};
  action.sa_handler = suspendOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
  if (rawMode) tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios);
  errno = savedErrno;
}

// Raw mode: no echo, no line buffering, CR kept as CR (Enter is 13 as on the PC). Signals stay
// on, so Ctrl-C still ends the program, and output processing stays, so "\n" still starts a line.
void enterRawMode() {
  if (rawMode) return;
  if (tcgetattr(STDIN_FILENO, &savedTermios) != 0) return;
  if (!restoreHandlersInstalled) {
    restoreHandlersInstalled = true;
    std::atexit(restoreTerminal);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) {
      // A signal the program was started with ignored (a background job's Ctrl-C) stays so.
      struct sigaction old = {};
      if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
      struct sigaction action = {};
      action.sa_handler = sig == SIGTSTP ? suspendOnSignal : restoreOnSignal;
      sigemptyset(&action.sa_mask);
      sigaction(sig, &action, nullptr);
    }
  }
  rawTermios = savedTermios;
  rawTermios.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  rawTermios.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  rawTermios.c_cc[VMIN] = 1;
  rawTermios.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &rawTermios) == 0) rawMode = true;
}

// A byte from the terminal within the given time; none when none came in time or at the end of
// input, which sets terminalEnded.
std::optional<uint8_t> terminalByte(int timeoutMilliseconds) {
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  int ready = poll(&fd, 1, timeoutMilliseconds);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return std::nullopt;
  unsigned char c;
  ssize_t n = read(STDIN_FILENO, &c, 1);
  if (n == 1) return c;
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return std::nullopt;
  terminalEnded = true;
  return std::nullopt;
}

// Bytes from the terminal not decoded yet: the start of an escape sequence still coming in.
std::string undecoded;

void takeKeys(const std::string& keys) {
  for (char k : keys) pending.push_back(static_cast<uint8_t>(k));
}

// Reads the terminal until a key is decoded. After ESC the next bytes of a sequence are waited
// for a short while only, so ESC alone (nothing following soon) is the Esc key.
void readTerminal() {
  enterRawMode();
  while (pending.empty()) {
    if (terminalEnded) {
      pending.push_back(KEY_ESCAPE);
      break;
    }
    const std::optional<uint8_t> c = terminalByte(undecoded.empty() ? -1 : 50);
    if (c) undecoded.push_back(static_cast<char>(*c));
    if (undecoded.empty()) continue;
    // A pause or the end of input: what came is all of the sequence.
    bool more = c.has_value();
    std::string keys;
    size_t used = decodeTerminalBytes(
        {reinterpret_cast<const uint8_t*>(undecoded.data()), undecoded.size()}, more, keys);
    undecoded.erase(0, used);
    takeKeys(keys);
  }
}

}  // namespace

// After ESC: "[" or "O", digits and ';', then a final byte. Arrows, Home and End are final
// letters; Home, End, Insert, Delete, Page Up and Page Down also come as a number and "~".
// An unknown sequence is dropped whole, as is one of 16 bytes that has not ended; ESC followed by
// another byte is the Esc key and that byte.
size_t decodeTerminalBytes(std::span<const uint8_t> bytes, bool more, std::string& keys) {
  const size_t size = bytes.size();
  size_t i = 0;
  while (i < size) {
    if (bytes[i] != KEY_ESCAPE) {
      keys.push_back(static_cast<char>(bytes[i++]));
      continue;
    }
    if (i + 1 == size) {
      if (more) return i;
      keys.push_back(static_cast<char>(KEY_ESCAPE));
      return size;
    }
    uint8_t c = bytes[i + 1];
    if (c != '[' && c != 'O') {
      keys.push_back(static_cast<char>(KEY_ESCAPE));
      keys.push_back(static_cast<char>(c));
      i += 2;
      continue;
    }
    // "ESC [ 5 ; 2 ~": modifiers follow the ';', the key number is the one before it.
    int number = 0;
    bool inModifiers = false;
    int finalByte = -1;
    size_t j = i + 2;
    for (int count = 0; count < 16 && j < size; ++count, ++j) {
      uint8_t b = bytes[j];
      if (b >= '0' && b <= '9') {
        if (!inModifiers && number < 1000) number = number * 10 + (b - '0');
      } else if (b == ';') {
        inModifiers = true;
      } else {
        finalByte = b;
        ++j;
        break;
      }
    }
    if (finalByte < 0 && j == size && j - (i + 2) < 16 && more) return i;  // still coming
    int scan = -1;
    switch (finalByte) {
      case 'A': scan = SCAN_UP; break;
      case 'B': scan = SCAN_DOWN; break;
      case 'C': scan = SCAN_RIGHT; break;
      case 'D': scan = SCAN_LEFT; break;
      case 'H': scan = SCAN_HOME; break;
      case 'F': scan = SCAN_END; break;
      default: break;
    }
    if (finalByte == '~') {
      switch (number) {
        case 1:
        case 7: scan = SCAN_HOME; break;
        case 4:
        case 8: scan = SCAN_END; break;
        case 2: scan = SCAN_INSERT; break;
        case 3: scan = SCAN_DELETE; break;
        case 5: scan = SCAN_PAGE_UP; break;
        case 6: scan = SCAN_PAGE_DOWN; break;
        default: break;
      }
    }
    if (scan >= 0) {
      keys.push_back(0);
      keys.push_back(static_cast<char>(scan));
    }
    i = j;
  }
  return size;
}

void useKeyScript(const std::string& keys) {
  scripted = true;
  script = keys;
  scriptPos = 0;
  pending.clear();
}

void endKeyScript() {
  scripted = false;
  script.clear();
  scriptPos = 0;
  pending.clear();
}

void restoreTerminal() {
  if (rawMode) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  rawMode = false;
}

int readKey() {
  std::fflush(stdout);
  if (!pending.empty()) {
    int key = pending.front();
    pending.pop_front();
    return key;
  }
  if (videoWindowOpen()) {
    presentScreen();
    while (pending.empty()) windowPollKeys(pending, 100);
  } else if (scripted) {
    return scriptPos < script.size() ? static_cast<uint8_t>(script[scriptPos++]) : KEY_ESCAPE;
  } else if (isatty(STDIN_FILENO)) {
    readTerminal();
  } else {
    int c = std::getchar();
    return c == EOF ? KEY_ESCAPE : c;
  }
  int key = pending.front();
  pending.pop_front();
  return key;
}

bool keysAreTyped() { return videoWindowOpen() || (!scripted && isatty(STDIN_FILENO)); }

bool keyWaiting() {
  if (!pending.empty()) return true;
  if (videoWindowOpen()) {
    presentScreen();
    windowPollKeys(pending, 0);
    return !pending.empty();
  }
  if (scripted || !isatty(STDIN_FILENO) || terminalEnded) return false;
  enterRawMode();
  struct pollfd fd = {STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

}  // namespace platform
