#include "platform/console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cli.h"

namespace platform {

// Clearing by default would wipe the user's scrollback (a make log among it), so it is asked for.
void clearScreen() {
  const char* wanted = std::getenv("SIXKIT_CLEAR");
  if (wanted && std::strcmp(wanted, "1") == 0 && isatty(STDOUT_FILENO)) {
    std::fputs("\033[H\033[2J", stdout);
    std::fflush(stdout);
  }
}

std::string readLine() {
  std::fflush(stdout);
  std::string line;
  int c;
  while (line.size() < LINE_LIMIT && (c = std::getchar()) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  // A line of exactly LINE_LIMIT bytes still ends here, not in an extra empty line.
  if (line.size() == LINE_LIMIT && (c = std::getchar()) != '\n' && c != EOF) std::ungetc(c, stdin);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool localeIsUtf8() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return false;
  return std::strstr(value, "UTF-8") || std::strstr(value, "utf-8") || std::strstr(value, "UTF8") ||
         std::strstr(value, "utf8");
}

void printFarewell() {
  if (quietRun()) return;
  if (isatty(STDOUT_FILENO) && localeIsUtf8()) {
    // U+263A and U+263B, the glyphs of code page 437 for 0x01 and 0x02.
    std::fputs("\xE2\x98\xBA\xE2\x98\xBBHave a Nice Dos!\xE2\x98\xBB\xE2\x98\xBA\n", stdout);
  } else {
    std::fputs("\x01\x02Have a Nice Dos!\x02\x01\n", stdout);
  }
  std::fflush(stdout);
}

}  // namespace platform
