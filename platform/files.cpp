#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdlib>

std::string hostPath(const std::string& name) {
  std::string path = name;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

namespace {

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Splits "dir/name" into "dir/" (kept as written, "" for the current directory) and "name".
void splitPath(const std::string& path, std::string& dir, std::string& base) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    base = path;
  } else {
    dir = path.substr(0, slash + 1);
    base = path.substr(slash + 1);
  }
}

bool sameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// DOS wildcard match, ignoring case: '*' any run of characters, '?' any one character. Only the
// latest '*' is ever retried, so a pattern of many stars costs pattern x name steps at worst
// instead of growing with a power of the name's length.
bool wildcardMatch(const char* pattern, const char* name) {
  const char* star = nullptr;      // just after the latest '*' seen
  const char* starName = nullptr;  // where that star's run currently ends in the name
  while (*name) {
    if (*pattern == '*') {
      star = ++pattern;
      starName = name;
    } else if (*pattern && (*pattern == '?' || sameLetter(*pattern, *name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star;  // let the latest star take one more character
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

}  // namespace

std::string findFile(const std::string& name) {
  if (name.empty()) return "";
  if (isRegularFile(name)) return name;
  std::string path = hostPath(name);
  if (path != name && isRegularFile(path)) return path;
  std::string dir, base;
  splitPath(path, dir, base);
  if (base.empty()) return "";
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  // A case-sensitive directory may hold several spellings of one DOS name ("pic.bmp" and
  // "PIC.BMP"); take the first in byte order, so the choice does not hang on directory order.
  std::string found, foundName;
  while (struct dirent* entry = readdir(d)) {
    if (strcasecmp(entry->d_name, base.c_str()) == 0 &&
        (found.empty() || foundName.compare(entry->d_name) > 0) &&
        isRegularFile(dir + entry->d_name)) {
      foundName = entry->d_name;
      found = dir + foundName;
    }
  }
  closedir(d);
  return found;
}

FILE* openRead(const std::string& name) {
  std::string path = findFile(name);
  return path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
}

FILE* createFile(const std::string& name) {
  if (name.empty()) return nullptr;
  return std::fopen(hostPath(name).c_str(), "wb");
}

FILE* openUpdate(const std::string& name) {
  std::string path = findFile(name);
  return path.empty() ? nullptr : std::fopen(path.c_str(), "r+b");
}

int closeWritten(FILE* f, bool writesOk) {
  if (!f) return -1;
  bool closed = std::fclose(f) == 0;
  return writesOk && closed ? 0 : -1;
}

long fileLength(FILE* f) {
  if (!f) return -1;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::fflush(f);  // writes still buffered count too
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
}

int openReadError(const std::string& name) {
  int saved = errno;
  struct stat st;
  if (stat(hostPath(name).c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  return saved != 0 ? saved : EACCES;
}

bool fileExists(const std::string& name) { return !findFile(name).empty(); }

int renameFile(const std::string& from, const std::string& to) {
  std::string path = findFile(from);
  if (path.empty() || to.empty()) return -1;
  return std::rename(path.c_str(), hostPath(to).c_str()) == 0 ? 0 : -1;
}

int deleteFile(const std::string& name) {
  std::string path = findFile(name);
  if (path.empty()) return -1;
  return std::remove(path.c_str()) == 0 ? 0 : -1;
}

std::vector<std::string> listMatches(const std::string& pattern) {
  std::vector<std::string> names;
  std::string dir, base;
  splitPath(hostPath(pattern), dir, base);
  if (base.empty()) return names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  // As on DOS, "NAME.*" also matches NAME with no extension, so "*.*" matches every file.
  std::string bare;
  if (base.size() >= 2 && base.compare(base.size() - 2, 2, ".*") == 0)
    bare = base.substr(0, base.size() - 2);
  while (struct dirent* entry = readdir(d)) {
    bool match = wildcardMatch(base.c_str(), entry->d_name) ||
                 (!bare.empty() && wildcardMatch(bare.c_str(), entry->d_name));
    if (match && isRegularFile(dir + entry->d_name))
      names.push_back(dir + entry->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string cutBaseName(const std::string& name) {
  for (size_t i = 1; i < name.size(); ++i)
    if (name[i] == '.' && name[i - 1] != '.') return name.substr(0, i);
  return name;
}

std::string getEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
