#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>
#include <thread>

namespace platform {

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

namespace {

std::string typedName;  // the input name as the user typed it, "" when none was noted

// A file opened for reading in this run: the path opened, its device and inode then.
struct RunInput {
  std::string path;
  dev_t device;
  ino_t inode;
};

std::vector<RunInput>& runInputs() {
  static std::vector<RunInput> inputs;
  return inputs;
}

// Remembers what `f` (opened as `path`) is, so that no output replaces it.
void noteRunInput(FILE* f, const std::string& path) {
  struct stat st;
  if (!f || fstat(fileno(f), &st) != 0) return;
  auto& inputs = runInputs();
  bool known = std::any_of(inputs.begin(), inputs.end(), [&](const RunInput& input) {
    return input.inode == st.st_ino && input.device == st.st_dev && input.path == path;
  });
  if (!known) inputs.push_back({path, st.st_dev, st.st_ino});
}

// The typed name when `built` was made from it: the same up to the typed base-name "." and the
// same extension ignoring case ("pic.bmp" typed, "pic.BMP" built).
std::string typedSpellingOf(const std::string& built) {
  size_t dot = baseNameDot(typedName);
  if (dot == std::string::npos || built.size() != typedName.size() || built == typedName ||
      built.compare(0, dot, typedName, 0, dot) != 0 ||
      strcasecmp(built.c_str() + dot, typedName.c_str() + dot) != 0)
    return "";
  return typedName;
}

}  // namespace

void noteTypedName(const std::string& typed) { typedName = typed; }

std::string findFile(const std::string& name) {
  if (name.empty()) return "";
  std::string typed = typedSpellingOf(name);
  if (!typed.empty()) {
    if (isRegularFile(typed)) return typed;
    if (isRegularFile(hostPath(typed))) return hostPath(typed);
  }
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
  FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
  noteRunInput(f, path);
  return f;
}

InputFile openInputFile(const std::string& name) { return InputFile(openRead(name)); }

bool namesStandardInput(const std::string& name) {
  return name == "/dev/stdin" || name == "/dev/fd/0" || name == "/proc/self/fd/0";
}

bool namesDescriptor(const std::string& name) {
  return name == "/dev/stdin" || name.rfind("/dev/fd/", 0) == 0 ||
         name.rfind("/proc/self/fd/", 0) == 0;
}

FILE* openReadOnce(const std::string& name) {
  if (namesStandardInput(name)) {
    int fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
    FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!f && fd >= 0) close(fd);
    noteRunInput(f, name);
    return f;
  }
  if (FILE* f = openRead(name)) return f;
  struct stat st;
  std::string path = hostPath(name);
  if (stat(path.c_str(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
    return nullptr;
  FILE* f = std::fopen(path.c_str(), "rb");
  noteRunInput(f, path);
  return f;
}

InputFile openInputFileOnce(const std::string& name) { return InputFile(openReadOnce(name)); }

std::string inputReplacedBy(const std::string& output) {
  struct stat st, then;
  if (output.empty() || stat(hostPath(output).c_str(), &st) != 0) return "";
  // The input must still be where it was opened: an inode freed by a deleted input and taken
  // by a new file is no input.
  for (const RunInput& input : runInputs())
    if (input.device == st.st_dev && input.inode == st.st_ino &&
        stat(input.path.c_str(), &then) == 0 && then.st_dev == st.st_dev &&
        then.st_ino == st.st_ino)
      return input.path;
  return "";
}

bool isRunInput(const std::string& name) { return !inputReplacedBy(name).empty(); }

bool refuseLongName(FILE* to, const std::string& name) {
  if (name.size() < NAME_BUFFER_SIZE) return false;
  std::fprintf(to, "%s: name too long (%zu bytes, at most %zu)\n", name.c_str(), name.size(),
               NAME_BUFFER_SIZE - 1);
  return true;
}

bool refuseOutputOverInput(FILE* to, const std::string& output) {
  std::string input = inputReplacedBy(output);
  if (input.empty()) return false;
  std::fprintf(to, "%s: would be overwritten by the output %s\n", input.c_str(), output.c_str());
  return true;
}

namespace {

// True when `link` (a symbolic link whose target is `target`) leads to an input of this run
// that was opened under a name other than the link's own: writing through it would destroy the
// input. An input opened through the link itself is being rewritten on purpose (a library or a
// disk image updated in place).
bool linkReplacesOtherInput(const std::string& link, const struct stat& target) {
  for (const RunInput& input : runInputs())
    if (input.device == target.st_dev && input.inode == target.st_ino && input.path != link)
      return true;
  return false;
}

// A file from createFile that has not taken its final name yet. Its temporary file is locked
// (flock) through a descriptor of its own for as long as this run owns it, closing the FILE*
// included, so that another run can tell a live run's file from a killed run's leftover.
struct PendingOutput {
  FILE* file;  // nullptr once closed and held for commitHeld
  std::string tempPath;
  std::string finalPath;
  int lockFd;
};

std::vector<PendingOutput>& pendingOutputs() {
  static std::vector<PendingOutput> pending;
  return pending;
}

// Lets go of a pending output: its temporary file removed first when `removeTemp` (while the
// lock still keeps other runs off it), then the lock released. The next pending output.
std::vector<PendingOutput>::iterator releasePending(std::vector<PendingOutput>::iterator it,
                                                    bool removeTemp) {
  if (removeTemp) unlink(it->tempPath.c_str());
  close(it->lockFd);
  return pendingOutputs().erase(it);
}

// A run that ends without closing or committing its outputs (a fatal stop calling exit) leaves
// no temporary files behind.
void removePendingAtExit() {
  while (!pendingOutputs().empty()) releasePending(pendingOutputs().begin(), true);
}

// When this run started: a temporary file of the toolkit's pattern last written before then,
// and locked by no run, is a leftover of a run that was killed.
const struct timespec runStart = [] {
  struct timespec t = {};
  clock_gettime(CLOCK_REALTIME, &t);
  return t;
}();

bool writtenBeforeThisRun(const struct stat& st) {
  return st.st_mtim.tv_sec < runStart.tv_sec ||
         (st.st_mtim.tv_sec == runStart.tv_sec && st.st_mtim.tv_nsec < runStart.tv_nsec);
}

// The start of the temporary names for the final name `base`: "." + base + ".", the base cut
// (at a character boundary of UTF-8) so that the whole name with its six random characters
// fits the 255 bytes a file name may have.
std::string tempPrefix(const std::string& base) {
  constexpr size_t nameMax = 255, added = 8;  // "." before, ".XXXXXX" after
  size_t keep = base.size();
  if (keep + added > nameMax) {
    keep = nameMax - added;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  }
  return "." + base.substr(0, keep) + ".";
}

bool isTempSuffix(const char* s) {
  for (int i = 0; i < 6; ++i)
    if (!std::isalnum(static_cast<unsigned char>(s[i]))) return false;
  return s[6] == 0;
}

// Removes the leftovers of killed runs that wrote one of the final names in `dir`: regular files
// named one of `prefixes` + six letters or digits, written before this run started and locked
// by none. One pass over the directory serves every prefix.
void removeLeftovers(const std::string& dir, const std::vector<std::string>& prefixes) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  while (struct dirent* entry = readdir(d)) {
    if (entry->d_name[0] != '.' ||
        std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
          return std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0 &&
                 isTempSuffix(entry->d_name + prefix.size());
        }))
      continue;
    std::string path = dir + entry->d_name;
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened, named;
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && writtenBeforeThisRun(opened) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
      unlink(path.c_str());
    close(fd);
  }
  closedir(d);
}

// A directory and the temporary-name prefix of one final name in it.
struct OutputPlace {
  std::string dir, prefix;
  bool operator==(const OutputPlace&) const = default;
};

// The leftovers of outputs that a program named ahead (clearLeftoversAhead), removed on a thread
// of its own while the program reads its inputs. `swept` is filled on that thread and read only
// once it is joined.
struct LeftoverSweep {
  std::thread thread;
  std::vector<OutputPlace> swept;
  LeftoverSweep() = default;
  LeftoverSweep(const LeftoverSweep&) = delete;
  LeftoverSweep& operator=(const LeftoverSweep&) = delete;
  ~LeftoverSweep() { finish(); }
  void finish() {
    if (thread.joinable()) thread.join();
  }
};

LeftoverSweep& leftoverSweep() {
  static LeftoverSweep sweep;
  return sweep;
}

// True when the sweep started ahead already removed the leftovers of `place` (waiting for it to
// end first).
bool sweptAhead(const OutputPlace& place) {
  LeftoverSweep& sweep = leftoverSweep();
  sweep.finish();
  return std::find(sweep.swept.begin(), sweep.swept.end(), place) != sweep.swept.end();
}

std::vector<PendingOutput>::iterator findPending(FILE* f) {
  auto& pending = pendingOutputs();
  return std::find_if(pending.begin(), pending.end(),
                      [f](const PendingOutput& p) { return p.file == f; });
}

// Gives a complete temporary file its final name; true on success. A file already under that
// name is swapped with the new one in one step and then removed, rather than renamed over: ext4
// writes a file renamed over another out to the disk at once, which costs a rebuild that
// replaces many outputs a disk write each, while a swapped one stays in the cache like any newly
// written file. The final name never shows a partial file either way.
bool moveIntoPlace(const std::string& temp, const std::string& final) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_EXCHANGE) == 0) {
    // The temporary name now holds the replaced file, which is no one's: another run may have
    // removed it already.
    if (unlink(temp.c_str()) == 0 || errno == ENOENT) return true;
    // What was swapped out cannot be removed (a directory put there meanwhile): it goes back.
    renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, final.c_str(), RENAME_EXCHANGE);
    return false;
  }
  // No file of the name yet, or a file system that cannot swap.
  return std::rename(temp.c_str(), final.c_str()) == 0;
}

// Closes a pending output; true when every write, the flush and the close succeeded.
bool closePending(FILE* f, bool writesOk) {
  bool flushed = std::fflush(f) == 0;
  bool closed = std::fclose(f) == 0;
  return writesOk && flushed && closed;
}

}  // namespace

FILE* createFile(const std::string& name) {
  if (name.empty()) return nullptr;
  std::string path = hostPath(name);
  std::string dir, base;
  splitPath(path, dir, base);
  if (base.empty()) return nullptr;
  // The new file replaces what the name leads to: through a symbolic link, its target.
  struct stat st;
  bool exists = lstat(path.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    struct stat target;
    if (stat(path.c_str(), &target) == 0 && linkReplacesOtherInput(path, target)) {
      errno = EEXIST;
      return nullptr;
    }
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (real) {
      path = real.get();
      splitPath(path, dir, base);
    }
    exists = stat(path.c_str(), &st) == 0;
  }
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  // A device or a pipe (/dev/full, /dev/stdout) is written to as it is: it has no complete or
  // partial state to protect.
  if (exists && !S_ISREG(st.st_mode)) return std::fopen(path.c_str(), "wb");
  if (exists && access(path.c_str(), W_OK) != 0) return nullptr;
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const std::string prefix = tempPrefix(base);
  if (!sweptAhead({dir, prefix})) removeLeftovers(dir, {prefix});
  std::string temp = dir + prefix + "XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return nullptr;
  int lockFd = flock(fd, LOCK_EX) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  FILE* f = lockFd >= 0 && fchmod(fd, mode) == 0 ? fdopen(fd, "w+b") : nullptr;
  if (!f) {
    unlink(temp.c_str());
    close(fd);
    if (lockFd >= 0) close(lockFd);
    return nullptr;
  }
  static bool cleanupRegistered = false;
  if (!cleanupRegistered) {
    std::atexit(removePendingAtExit);
    cleanupRegistered = true;
  }
  pendingOutputs().push_back({f, temp, path, lockFd});
  return f;
}

void clearLeftoversAhead(std::vector<std::string> outputs) {
  LeftoverSweep& sweep = leftoverSweep();
  sweep.finish();
  sweep.swept.clear();
  if (outputs.empty()) return;
  sweep.thread = std::thread([&sweep, outputs = std::move(outputs)] {
    std::vector<OutputPlace> places;
    for (const std::string& name : outputs) {
      const std::string path = hostPath(name);
      OutputPlace place;
      std::string base;
      splitPath(path, place.dir, base);
      struct stat st;
      // A symbolic link is written through to its target, in a directory createFile looks up
      // itself; a directory is no output.
      if (base.empty() || (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) continue;
      place.prefix = tempPrefix(base);
      if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
    }
    // One pass over each directory for all of its names.
    std::vector<bool> done(places.size(), false);
    for (size_t i = 0; i < places.size(); ++i) {
      if (done[i]) continue;
      std::vector<std::string> prefixes;
      for (size_t j = i; j < places.size(); ++j)
        if (places[j].dir == places[i].dir) {
          prefixes.push_back(places[j].prefix);
          done[j] = true;
        }
      removeLeftovers(places[i].dir, prefixes);
    }
    sweep.swept = std::move(places);
  });
}

void finishLeftoverSweep() { leftoverSweep().finish(); }

int closeWritten(FILE* f, bool writesOk) {
  if (!f) return -1;
  auto it = findPending(f);
  if (it == pendingOutputs().end()) {
    bool closed = std::fclose(f) == 0;
    return writesOk && closed ? 0 : -1;
  }
  bool moved = closePending(f, writesOk) && moveIntoPlace(it->tempPath, it->finalPath);
  releasePending(it, !moved);
  return moved ? 0 : -1;
}

int closeHeld(FILE* f, bool writesOk) {
  if (!f) return -1;
  auto it = findPending(f);
  if (it == pendingOutputs().end()) return closeWritten(f, writesOk);
  if (closePending(f, writesOk)) {
    it->file = nullptr;
    return 0;
  }
  releasePending(it, true);
  return -1;
}

int commitHeld() {
  int result = 0;
  auto& pending = pendingOutputs();
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->file) {
      ++it;
      continue;
    }
    bool moved = moveIntoPlace(it->tempPath, it->finalPath);
    if (!moved) result = -1;
    it = releasePending(it, !moved);
  }
  return result;
}

void discardHeld() {
  auto& pending = pendingOutputs();
  for (auto it = pending.begin(); it != pending.end();) {
    if (it->file) {
      ++it;
      continue;
    }
    it = releasePending(it, true);
  }
}

void discardFile(FILE* f) {
  if (!f) return;
  auto it = findPending(f);
  std::fclose(f);
  if (it == pendingOutputs().end()) return;
  releasePending(it, true);
}

bool sameFile(const std::string& a, const std::string& b) {
  std::string pa = findFile(a), pb = findFile(b);
  if (pa.empty() || pb.empty()) return false;
  struct stat sa, sb;
  return stat(pa.c_str(), &sa) == 0 && stat(pb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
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

bool isSpecialFile(const std::string& name) {
  struct stat st;
  return stat(hostPath(name).c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool isStandardInput(const std::string& name) {
  std::string path = findFile(name);
  struct stat sn, si;
  return !path.empty() && stat(path.c_str(), &sn) == 0 && fstat(0, &si) == 0 &&
         sn.st_dev == si.st_dev && sn.st_ino == si.st_ino;
}

bool standardInputIsTerminal() { return isatty(0) == 1; }

bool standardErrorIsTerminal() { return isatty(2) == 1; }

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
    if (match && isRegularFile(dir + entry->d_name)) names.push_back(dir + entry->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

size_t baseNameDot(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  for (size_t i = start + 1; i < name.size(); ++i)
    if (name[i] == '.' && name[i - 1] != '.') return i;
  return std::string::npos;
}

std::string cutBaseName(const std::string& name) { return name.substr(0, baseNameDot(name)); }

namespace {

// clang-format off
constexpr std::string_view cKeywords[] = {
    "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr", "continue",
    "default", "do", "double", "else", "enum", "extern", "false", "float", "for", "goto", "if",
    "inline", "int", "long", "nullptr", "register", "restrict", "return", "short", "signed",
    "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true", "typedef",
    "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while",
};
// clang-format on
static_assert(std::is_sorted(std::begin(cKeywords), std::end(cKeywords)),
              "keywords must be sorted");

}  // namespace

std::string cIdentifier(const std::string& name) {
  std::string id = name;
  for (char& c : id) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) c = '_';
  }
  if (id.empty() || (id[0] >= '0' && id[0] <= '9')) id.insert(id.begin(), '_');
  if (std::binary_search(std::begin(cKeywords), std::end(cKeywords), std::string_view(id)))
    id += '_';
  return id;
}

std::string getEnv(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool outputReplaces(const std::string& output, const std::string& input) {
  std::string in = findFile(input);
  if (in.empty() || output.empty()) return false;
  struct stat so, si;
  return stat(hostPath(output).c_str(), &so) == 0 && stat(in.c_str(), &si) == 0 &&
         so.st_dev == si.st_dev && so.st_ino == si.st_ino;
}

}  // namespace platform
