#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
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

// DOS wildcard match, ignoring case: '*' any run of characters, '?' any one character.
bool wildcardMatch(const char* pattern, const char* name) {
  while (*pattern) {
    if (*pattern == '*') {
      ++pattern;
      for (const char* p = name;; ++p) {
        if (wildcardMatch(pattern, p)) return true;
        if (!*p) return false;
      }
    }
    if (!*name) return false;
    if (*pattern != '?' &&
        std::tolower(static_cast<unsigned char>(*pattern)) !=
            std::tolower(static_cast<unsigned char>(*name)))
      return false;
    ++pattern;
    ++name;
  }
  return *name == 0;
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
  std::string found;
  while (struct dirent* entry = readdir(d)) {
    if (strcasecmp(entry->d_name, base.c_str()) == 0 && isRegularFile(dir + entry->d_name)) {
      found = dir + entry->d_name;
      break;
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

long fileLength(FILE* f) {
  if (!f) return -1;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::fflush(f);  // writes still buffered count too
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<long>(st.st_size);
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

std::string getEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
