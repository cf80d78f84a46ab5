#include "sixlib/librarian.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstring>

#include "objfmt/library.h"
#include "objfmt/module.h"
#include "platform/bytes.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/wholefile.h"

namespace sixlib {

namespace {

struct Run {
  FILE* out;
  FILE* err;
  bool gnu = false;  // the editor layout, --diagnostics=gnu
};

// The text a printf format gives, at any length.
std::string formatted(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, again);
  va_end(again);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(s.data(), s.size(), format, args);
  s.pop_back();
  return s;
}

[[gnu::format(printf, 1, 2)]] std::string text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = formatted(format, args);
  va_end(args);
  return s;
}

enum class Severity { Error, Warning };

// A problem about `file` ("" for none), on the error stream: "sixlib: " and `classic` as the
// librarian always put it, or in the editor layout "FILE: error: MESSAGE" (warning:, and
// "sixlib" where no file is concerned).
void complain(Run& run, Severity severity, const std::string& file, const std::string& message,
              const std::string& classic) {
  if (!run.gnu) {
    std::fprintf(run.err, "sixlib: %s\n", classic.c_str());
    return;
  }
  std::fprintf(run.err, "%s: %s: %s\n", file.empty() ? "sixlib" : file.c_str(),
               severity == Severity::Warning ? "warning" : "error", message.c_str());
}

// The usual case: an error whose classic text is "FILE: MESSAGE".
[[gnu::format(printf, 3, 4)]] void complainAbout(Run& run, const std::string& file,
                                                 const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string message = formatted(format, args);
  va_end(args);
  complain(run, Severity::Error, file, message, file + ": " + message);
}

// Appends up to `count` more bytes of `f` to `bytes`; false on a read error.
bool readMore(FILE* f, std::vector<uint8_t>& bytes, size_t count) {
  const size_t at = bytes.size();
  bytes.resize(at + count);
  const size_t n = std::fread(bytes.data() + at, 1, count, f);
  bytes.resize(at + n);
  return !std::ferror(f);
}

// A file is read only as far as its format can reach, so that a huge file (a disk image named
// by mistake, a file grown sparse) costs no more memory than the largest library or object file.
// Library: the dictionary, then as far as libraryExtent says. A pipe or device, which can be
// read only once, is read as far as any dictionary can reach and cut to its own extent.
bool readLibraryBytes(const std::string& name, std::vector<uint8_t>& bytes) {
  const auto readStart = [&](size_t limit) {
    return platform::readFileStart(name, limit, bytes).outcome == platform::WholeRead::Read;
  };
  const auto extentOfBytes = [&] {
    return objfmt::libraryExtent(bytes.data(), std::min(bytes.size(), objfmt::LIB_DICTIONARY_SIZE));
  };
  if (platform::namesStandardInput(name) || platform::isSpecialFile(name)) {
    if (!readStart(objfmt::LIB_LARGEST_EXTENT)) return false;
    bytes.resize(std::min(bytes.size(), extentOfBytes()));
    return true;
  }
  if (!readStart(objfmt::LIB_DICTIONARY_SIZE)) return false;
  if (bytes.size() < objfmt::LIB_DICTIONARY_SIZE) return true;
  const size_t extent = extentOfBytes();
  return extent <= bytes.size() || readStart(extent);
}

// Object file: module after module, each header's module size leading to the next, as
// findModules walks them; a last module of no usable size takes what follows it up to the reach
// of a 16-bit size.
bool readObjectBytes(const std::string& name, std::vector<uint8_t>& bytes) {
  FILE* f = platform::openRead(name);
  if (!f) return false;
  bytes.clear();
  bool ok = true;
  size_t offset = 0;
  for (;;) {
    if (bytes.size() < offset + objfmt::MODULE_HEADER_SIZE &&
        !(ok = readMore(f, bytes, offset + objfmt::MODULE_HEADER_SIZE - bytes.size())))
      break;
    if (bytes.size() < offset + objfmt::MODULE_HEADER_SIZE ||
        !objfmt::isModuleMagic(platform::readWord(bytes.data() + offset)))
      break;
    objfmt::ModuleHeader h;
    objfmt::decodeModuleHeader(bytes.data() + offset, h);
    const size_t step = h.moduleSize;
    const size_t end =
        offset + (step >= objfmt::MODULE_HEADER_SIZE ? step : objfmt::LIB_MEMBER_REACH);
    if (!(ok = readMore(f, bytes, end - bytes.size()))) break;
    if (step == 0 || bytes.size() < end) break;  // the last module
    offset += step;
  }
  std::fclose(f);
  return ok;
}

bool isEmptyFile(const std::string& name) {
  FILE* f = platform::openRead(name);
  if (!f) return false;
  const bool empty = platform::fileLength(f) == 0;
  std::fclose(f);
  return empty;
}

// True when the file begins with the library magic.
bool isLibraryFile(const std::string& name) {
  FILE* f = platform::openRead(name);
  if (!f) return false;
  uint8_t magic[2];
  const bool library =
      std::fread(magic, 1, 2, f) == 2 && platform::readWord(magic) == objfmt::LIB_MAGIC;
  std::fclose(f);
  return library;
}

// The member name an object file gives a module whose name field is empty: the file's base
// name (no directory, cut at its first '.'), up to 8 characters; the second and later such
// modules of one file end in their number.
std::string nameFromFile(const std::string& file, size_t module) {
  const size_t slash = file.find_last_of("/\\");
  std::string base =
      platform::cutBaseName(slash == std::string::npos ? file : file.substr(slash + 1));
  if (module == 0) return base.substr(0, objfmt::MODULE_NAME_SIZE);
  const std::string number = std::to_string(module + 1);
  return base.substr(0, objfmt::MODULE_NAME_SIZE - number.size()) + number;
}

std::string nameField(const uint8_t* module) {
  const char* field = reinterpret_cast<const char*>(module + 2);
  return std::string(field, strnlen(field, objfmt::MODULE_NAME_SIZE));
}

void setNameField(std::vector<uint8_t>& module, const std::string& name) {
  std::memset(module.data() + 2, 0, objfmt::MODULE_NAME_SIZE);
  std::memcpy(module.data() + 2, name.data(), std::min(name.size(), objfmt::MODULE_NAME_SIZE));
}

// Keeps the order in which names were first met, which is also the order they are listed in.
void addOnce(std::vector<std::string>& list, const std::string& name) {
  for (const std::string& s : list)
    if (s == name) return;
  list.push_back(name);
}

// The member's sizes and what it defines and needs, from its header and named table. Entries
// that load a library member in the linker are needs: references (with or without a common
// size) and type-4 entries of size 0; a common block of a size is neither.
bool describeMember(Run& run, Member& m) {
  objfmt::ModuleHeader h;
  objfmt::decodeModuleHeader(m.module.data(), h);
  m.code = h.codeSize;
  m.data = h.dataSize;
  m.udata = h.udataSize;
  std::vector<objfmt::SymbolEntry> entries;
  const objfmt::SymbolRead rc =
      objfmt::readNamedTable(m.module.data(), m.module.size(), h, entries);
  if (rc != objfmt::SymbolRead::Ok) {
    complainAbout(run, m.source, "module %s: %s", m.name.c_str(),
                  rc == objfmt::SymbolRead::NameTooLong
                      ? "a symbol name is longer than 256 characters"
                      : "its symbol table runs past the end of the module");
    return false;
  }
  for (const objfmt::SymbolEntry& e : entries) {
    if (!(e.flags & objfmt::SYMF_GLOBAL)) continue;
    const std::string name(e.name, e.nameLength);
    const int kind = e.type & 0x0F;
    if (kind == 0 || kind > objfmt::SYM_UDATA) {
      complainAbout(run, m.source, "module %s: unsupported symbol type %d for %s", m.name.c_str(),
                    kind, name.c_str());
      return false;
    }
    if (e.flags & objfmt::SYMF_FIXED)
      addOnce(m.defines, name);
    else if (kind == objfmt::SYM_UNDEFINED || (kind == objfmt::SYM_COMMON && e.value == 0))
      addOnce(m.needs, name);
    else if (kind != objfmt::SYM_COMMON)
      addOnce(m.defines, name);
  }
  std::erase_if(m.needs, [&](const std::string& n) {
    for (const std::string& d : m.defines)
      if (d == n) return true;
    return false;
  });
  return true;
}

// Every module of an object file, named, as members.
bool readObjectFile(Run& run, const std::string& file, std::vector<Member>& members) {
  std::vector<uint8_t> bytes;
  if (!readObjectBytes(file, bytes)) {
    complain(run, Severity::Error, file, "cannot open", "cannot open " + file);
    return false;
  }
  std::vector<objfmt::ModuleSpan> spans;
  if (!objfmt::findModules(bytes.data(), bytes.size(), spans)) {
    complainAbout(run, file, "not an object file");
    return false;
  }
  for (size_t k = 0; k < spans.size(); ++k) {
    Member m;
    m.source = file;
    m.module.assign(bytes.begin() + static_cast<long>(spans[k].offset),
                    bytes.begin() + static_cast<long>(spans[k].offset + spans[k].length));
    m.name = nameField(m.module.data());
    if (m.name.empty()) {
      m.name = nameFromFile(file, k);
      setNameField(m.module, m.name);
    }
    if (!describeMember(run, m)) return false;
    members.push_back(std::move(m));
  }
  return true;
}

bool readLibraryFile(Run& run, const std::string& file, std::vector<Member>& members) {
  std::vector<uint8_t> bytes;
  if (!readLibraryBytes(file, bytes)) {
    complain(run, Severity::Error, file, "cannot open", "cannot open " + file);
    return false;
  }
  std::vector<objfmt::LibraryMemberView> views;
  const objfmt::LibraryRead rc = objfmt::readLibrary(bytes.data(), bytes.size(), views);
  if (rc != objfmt::LibraryRead::Read) {
    complainAbout(run, file, "%s",
                  rc == objfmt::LibraryRead::NotALibrary ? "not a library"
                  : rc == objfmt::LibraryRead::BadMember ? "a dictionary entry points to no module"
                  : rc == objfmt::LibraryRead::NameTooLong
                      ? "a dictionary name is longer than 256 characters"
                      : "the dictionary does not end within 2048 bytes");
    return false;
  }
  for (const objfmt::LibraryMemberView& v : views) {
    Member m;
    m.source = file;
    m.module.assign(bytes.begin() + static_cast<long>(v.offset),
                    bytes.begin() + static_cast<long>(v.offset + v.length));
    m.name = nameField(m.module.data());
    if (m.name.empty()) m.name = v.names.front().substr(0, objfmt::MODULE_NAME_SIZE);
    if (!describeMember(run, m)) return false;
    members.push_back(std::move(m));
  }
  return true;
}

// An output replaces an existing file only under its exact name.
bool isInput(const std::string& output, const std::vector<std::string>& inputs) {
  const std::string found = platform::findFile(output);
  if (found.empty() || (found != output && found != platform::hostPath(output))) return false;
  for (const std::string& input : inputs)
    if (platform::sameFile(found, input)) return true;
  return false;
}

bool writeFile(Run& run, const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = platform::createFile(name);
  if (!f) {
    complain(run, Severity::Error, name, "cannot create", "cannot create " + name);
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (platform::closeWritten(f, ok) != 0) {
    complain(run, Severity::Error, name, "cannot write", "cannot write " + name);
    return false;
  }
  return true;
}

// Joins names for a sentence: two give "A and B", three give "A, B and C". The numbers in `which`
// index `members`.
std::string nameList(const std::vector<Member>& members, const std::vector<size_t>& which) {
  std::string s;
  for (size_t k = 0; k < which.size(); ++k) {
    if (k > 0) s += k + 1 == which.size() ? " and " : ", ";
    s += members[which[k]].name;
  }
  return s;
}

// Orders the members, reports duplicate names and cycles, and writes the library.
bool writeLibrary(Run& run, const std::string& library, std::vector<Member> members,
                  const std::vector<std::string>& inputs) {
  for (size_t i = 0; i < members.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (members[i].name == members[j].name) {
        const std::string message =
            text("two members named %s: from %s and from %s", members[i].name.c_str(),
                 members[j].source.c_str(), members[i].source.c_str());
        complain(run, Severity::Error, members[i].source, message, message);
        return false;
      }
    }
  }
  std::vector<MemberCycle> cycles;
  std::vector<DuplicateName> duplicates;
  const std::vector<size_t> order = orderMembers(members, cycles, duplicates);
  for (const DuplicateName& d : duplicates) {
    const std::string message =
        text("%s is defined in both %s and %s; the linker takes the one it meets first",
             d.name.c_str(), members[d.first].name.c_str(), members[d.second].name.c_str());
    complain(run, Severity::Warning, library, message, "warning: " + message);
  }
  std::vector<Member> ordered;
  for (size_t i : order) ordered.push_back(std::move(members[i]));
  for (const MemberCycle& c : cycles) {
    const std::string times =
        c.listings <= 2 ? std::string("twice") : std::to_string(c.listings) + " times";
    const std::string message = text(
        "members %s need each other, so no order lets one walk of the dictionary find "
        "them all; listing the library %s on the sixlink command line resolves it",
        nameList(ordered, c.members).c_str(), times.c_str());
    complain(run, Severity::Warning, library, message, "warning: " + message);
  }
  std::vector<objfmt::LibraryMember> parts;
  for (const Member& m : ordered) parts.push_back({m.module, m.defines});
  objfmt::LibraryLayout layout;
  const objfmt::LayoutResult rc = objfmt::layoutLibrary(parts, layout);
  if (rc == objfmt::LayoutResult::DictionaryFull) {
    complainAbout(
        run, library,
        "the dictionary of %zu symbols needs %zu bytes, more than its "
        "2048: only the first %zu symbols fit; put the members into more than one library",
        layout.symbols, layout.dictionaryBytes, layout.symbolsThatFit);
    return false;
  }
  if (rc != objfmt::LayoutResult::Built) {
    complainAbout(run, library, "the members pass the last block a dictionary can name (8 MiB)");
    return false;
  }
  if (isInput(library, inputs)) {
    complainAbout(run, library, "the library would overwrite one of the object files");
    return false;
  }
  // "sixlib a.r b.r" meant as two inputs would replace a.r: only a library is replaced, or an
  // empty file (which holds nothing; a run that locked a library it was to make leaves one).
  const std::string found = platform::findFile(library);
  if (!found.empty() && (found == library || found == platform::hostPath(library)) &&
      !isEmptyFile(found) && !isLibraryFile(found)) {
    complainAbout(run, library, "the file exists and is not a library, so it is not replaced");
    return false;
  }
  if (!writeFile(run, library, layout.bytes)) return false;
  std::fprintf(run.out, "%s: %zu members, %zu symbols, dictionary %zu of 2048 bytes\n",
               library.c_str(), ordered.size(), layout.symbols, layout.dictionaryBytes);
  return true;
}

void listMembers(Run& run, const std::vector<Member>& members) {
  for (const Member& m : members) {
    std::fprintf(run.out, "%-8s code %04x  data %04x  udata %04x\n", m.name.c_str(), m.code, m.data,
                 m.udata);
    std::string defines, needs;
    for (const std::string& s : m.defines) defines += " " + s;
    for (const std::string& s : m.needs) needs += " " + s;
    std::fprintf(run.out, "  defines:%s\n", defines.empty() ? " -" : defines.c_str());
    std::fprintf(run.out, "  needs:  %s\n", needs.empty() ? " -" : needs.c_str());
  }
}

// The members that the names choose, in library order; all of them without names.
bool chooseMembers(Run& run, const std::string& library, const std::vector<Member>& members,
                   const std::vector<std::string>& names, std::vector<bool>& chosen) {
  chosen.assign(members.size(), names.empty());
  bool ok = true;
  for (const std::string& name : names) {
    bool found = false;
    for (size_t i = 0; i < members.size(); ++i) {
      if (members[i].name == name) {
        chosen[i] = true;
        found = true;
      }
    }
    if (!found) {
      complain(run, Severity::Error, library, "no member " + name,
               library + " has no member " + name);
      ok = false;
    }
  }
  return ok;
}

// A member name becomes a file name in the current directory: none that leads elsewhere.
bool safeFileName(const std::string& name) {
  // An empty name would give the bare file name ".r". Both kinds of slash are refused whatever the
  // platform.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

bool extractMembers(Run& run, const std::string& library, const std::vector<Member>& members,
                    const std::vector<bool>& chosen) {
  for (size_t i = 0; i < members.size(); ++i) {
    if (!chosen[i]) continue;
    if (!safeFileName(members[i].name)) {
      complainAbout(run, library, "member %s cannot be written as a file of its own name",
                    members[i].name.c_str());
      return false;
    }
  }
  for (size_t i = 0; i < members.size(); ++i) {
    if (!chosen[i]) continue;
    // Beside the library, as every output goes beside its input.
    const size_t slash = library.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? "" : library.substr(0, slash + 1);
    const std::string file = dir + members[i].name + ".r";
    if (isInput(file, {library})) {
      complainAbout(run, library, "extracting %s would overwrite the library", file.c_str());
      return false;
    }
    if (!writeFile(run, file, members[i].module)) return false;
  }
  return true;
}

// A run that changes a library holds it locked from its read to its rename, so that two runs
// at once take turns and neither writes back a library that lacks the other's change. A run
// that waits longer than this for the lock gives up.
constexpr int LOCK_SECONDS = 5;

// The lock of the library a run changes, given up however the run ends.
struct LibraryLock {
  platform::FileLock lock;
  std::string library;
  ~LibraryLock() { platform::unlockFile(lock, library); }
};

constexpr const char* USAGE =
    "usage: SIXLIB LIBRARY FILE...           make LIBRARY from the modules of the object files\n"
    "       SIXLIB -t LIBRARY                list each member, its sizes and symbols\n"
    "       SIXLIB -x LIBRARY [MEMBER...]    write members as MEMBER.r beside the library\n"
    "       SIXLIB -r LIBRARY FILE...        replace or add members\n"
    "       SIXLIB -d LIBRARY MEMBER...      delete members\n"
    "Exit code: 0, or 1 when a file could not be read or written.\n";

}  // namespace

const char* librarianUsage() { return USAGE; }

int runLibrarian(const std::vector<std::string>& words, FILE* out, FILE* err) {
  Run run{out, err};
  platform::DiagnosticsLayout layout;
  std::string bad;
  if (!platform::chooseDiagnostics(words, layout, bad)) {
    complain(run, Severity::Error, "", "unknown --diagnostics value " + bad + " (gnu or classic)",
             "unknown --diagnostics value " + bad + " (gnu or classic)");
    return 1;
  }
  run.gnu = layout == platform::DiagnosticsLayout::Gnu;
  std::vector<std::string> args;
  for (const std::string& word : words) {
    if (platform::isDiagnosticsOption(word)) continue;
    if (word.size() > 2 && word.compare(0, 2, "--") == 0) {
      complain(run, Severity::Error, "", "unknown option " + word, "unknown option " + word);
      std::fputs(USAGE, err);
      return 1;
    }
    args.push_back(word);
  }
  char command = 'c';
  size_t first = 0;
  if (!args.empty() && args[0].size() == 2 && args[0][0] == '-') {
    command = static_cast<char>(std::tolower(static_cast<unsigned char>(args[0][1])));
    first = 1;
    if (std::strchr("txrd", command) == nullptr) {
      complain(run, Severity::Error, "", "unknown option " + args[0], "unknown option " + args[0]);
      std::fputs(USAGE, err);
      return 1;
    }
  }
  if (args.size() <= first ||
      ((command == 'c' || command == 'r' || command == 'd') && args.size() < first + 2) ||
      (command == 't' && args.size() != first + 1)) {
    std::fputs(USAGE, err);
    return 1;
  }
  const std::string library = args[first];
  const std::vector<std::string> rest(args.begin() + static_cast<long>(first) + 1, args.end());
  LibraryLock held;
  if (command == 'c' || command == 'r' || command == 'd') {
    // The file the run will read: a library found under another case is locked, not a new
    // empty file made under the name as typed.
    const std::string found = platform::findFile(library);
    held.library = found.empty() ? library : found;
    held.lock = platform::lockExclusive(held.library, LOCK_SECONDS);
    if (held.lock.status == platform::LockStatus::TimedOut) {
      complainAbout(run, library,
                    "another run has held the library locked for %d seconds; "
                    "nothing was changed",
                    LOCK_SECONDS);
      return 1;
    }
    // A lock that cannot be had at all (no such directory, no permission) is no turn to wait
    // for: the run goes on and meets the same failure where it reads or writes, with its message.
  }
  std::vector<Member> members;
  if (command == 'c') {
    for (const std::string& file : rest)
      if (!readObjectFile(run, file, members)) return 1;
    return writeLibrary(run, library, std::move(members), rest) ? 0 : 1;
  }
  if (command == 'd' && held.lock.created) {
    complain(run, Severity::Error, library, "cannot open", "cannot open " + library);
    return 1;
  }
  if (command == 'r' && (!platform::fileExists(library) || isEmptyFile(library))) {
    for (const std::string& file : rest)
      if (!readObjectFile(run, file, members)) return 1;
    return writeLibrary(run, library, std::move(members), rest) ? 0 : 1;
  }
  if (!readLibraryFile(run, library, members)) return 1;
  if (command == 't') {
    listMembers(run, members);
    return 0;
  }
  if (command == 'x') {
    std::vector<bool> chosen;
    if (!chooseMembers(run, library, members, rest, chosen)) return 1;
    return extractMembers(run, library, members, chosen) ? 0 : 1;
  }
  if (command == 'd') {
    std::vector<bool> chosen;
    if (!chooseMembers(run, library, members, rest, chosen)) return 1;
    std::vector<Member> kept;
    for (size_t i = 0; i < members.size(); ++i)
      if (!chosen[i]) kept.push_back(std::move(members[i]));
    return writeLibrary(run, library, std::move(kept), {}) ? 0 : 1;
  }
  // -r: a member of the same name is replaced where it stands, a new one goes at the end.
  std::vector<Member> added;
  for (const std::string& file : rest)
    if (!readObjectFile(run, file, added)) return 1;
  for (Member& m : added) {
    bool replaced = false;
    for (Member& old : members) {
      if (old.name == m.name) {
        old = std::move(m);
        replaced = true;
        break;
      }
    }
    if (!replaced) members.push_back(std::move(m));
  }
  return writeLibrary(run, library, std::move(members), rest) ? 0 : 1;
}

}  // namespace sixlib
