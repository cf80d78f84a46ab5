/*
 * Prints error messages to stderr for names over a limit and for failed packaging, with the
 * system's text for the error.
 */
#include "packagers/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "packagers/package.h"

bool nameFits(const std::string& name, size_t limit) {
  if (name.size() <= limit) return true;
  std::fprintf(stderr, "%s: name longer than %zu characters\n", name.c_str(), limit);
  return false;
}

// For failed output an error of 0 is shown as EIO, so the message still names a failure.
void reportPackageResult(int result, int error, const std::string& inputLabel,
                         const std::string& output) {
  if (result == PACKAGE_NO_INPUT)
    std::fprintf(stderr, "%s: %s\n", inputLabel.c_str(), std::strerror(error));
  else if (result != 0)
    std::fprintf(stderr, "%s: %s\n", output.c_str(), std::strerror(error ? error : EIO));
}
