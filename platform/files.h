// Files as DOS names them: case-insensitive lookup for reading, exact names for creating, and
// '\' accepted as a directory separator.
//
// The inputs a run opened, the outputs it holds back and the name the user typed are globals of
// this layer on purpose: like DOS's open files, they belong to the one run of the one machine.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// The longest path the system takes, terminator included (PATH_MAX): the picture programs take
// any name shorter than this; a longer one is refused (see refuseLongName), never cut.
constexpr size_t NAME_BUFFER_SIZE = PATH_MAX;

// True, after saying "<name>: name too long (N bytes, at most M)\n" on `to`, when `name` does not
// fit NAME_BUFFER_SIZE with its terminator.
bool refuseLongName(FILE* to, const std::string& name);

// The path openRead would open: first the name the user typed (see noteTypedName) when `name`
// was built from it, that is the same up to the typed name's base-name "." and the same after it
// ignoring case; then the name as built if it is a regular file; else the regular file of its
// directory whose name matches the last component ignoring case (the first in byte order when
// several do); "" if none. So with "pic.bmp" and "PIC.BMP" side by side, the one typed wins.
std::string findFile(const std::string& name);

// Remembers the input name as the user typed it, for findFile: a reader that appends its own
// extension to the base name ("pic.bmp" -> "pic" -> "pic.BMP") still opens the spelling typed.
void noteTypedName(const std::string& typed);

// Opens a regular file for binary reading, found as findFile finds it; nullptr otherwise
// (missing files and directories alike). Every file opened is remembered as an input of the run
// (see isRunInput).
FILE* openRead(const std::string& name);

// A file opened for reading, closed when it goes out of scope: a reader returns on any path
// without closing by hand. Only for files read; a written file's close reports success and goes
// through closeWritten.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using InputFile = std::unique_ptr<FILE, FileCloser>;

// openRead's file, owned: remembered as an input of the run the same way; empty when openRead
// gives nullptr.
[[nodiscard]] InputFile openInputFile(const std::string& name);

// True for the names of the standard input itself ("/dev/stdin", "/dev/fd/0",
// "/proc/self/fd/0"), which openReadOnce takes as the standard input.
bool namesStandardInput(const std::string& name);

// True for a name of an open descriptor rather than of a file: the standard input's, or
// "/dev/fd/N" and "/proc/self/fd/N" (what "<(...)" hands over). No output can be named after it;
// the programs name theirs after themselves instead.
bool namesDescriptor(const std::string& name);

// Opens an input that the program reads once, from start to end: the standard input for a name
// that namesStandardInput, else what openRead opens, else a FIFO or a character device of that
// exact name (a named pipe, "<(...)"), which openRead refuses because it cannot be read twice.
// Remembered as an input of the run like openRead's files. nullptr for missing files and
// directories.
FILE* openReadOnce(const std::string& name);

// openReadOnce's file, owned (see InputFile).
[[nodiscard]] InputFile openInputFileOnce(const std::string& name);

// True when `name` (taken as spelled) is a file that this run opened with openRead: the same
// device and inode. So an output named by the environment (a screenshot) never replaces an input.
bool isRunInput(const std::string& name);

// The input of this run (a file opened with openRead, still where it was opened) that creating
// `output` would replace: the file the name leads to, through any symbolic links, is that
// input (the same device and inode). "" when there is none.
std::string inputReplacedBy(const std::string& output);

// The check every writing program makes before it writes anything: when creating `output`
// would replace an input of this run, says so on `to` ("INPUT: would be overwritten by the
// output OUTPUT\n") and returns true.
bool refuseOutputOverInput(FILE* to, const std::string& output);

// Creates a file for binary writing (and reading back), with the name exactly as built. The
// bytes go to a temporary file beside it (".NAME.XXXXXX" in the same directory, NAME cut so
// that the whole fits 255 bytes), which takes the final name only when closeWritten finds every
// write and the close good: a full disk, a crash or a kill never leaves a partial file under the
// final name, and an earlier file of that name stays as it was until the new one is complete.
// The temporary file is locked while its run owns it; temporary files of NAME that a killed run
// left (written before this run started, locked by none) are removed first. The file gets the mode
// a plain create would give: an existing file's own mode, else 0666 less the umask. nullptr when
// the file cannot be created (no such directory, the name is a directory, no permission), and
// (errno EEXIST) when the name is a symbolic link to an input of this run opened under another
// name, which would be destroyed by the write.
FILE* createFile(const std::string& name);

// Removes, on a thread of its own, the leftovers of killed runs (as createFile removes them) for
// each of `outputs`, the names a program expects to create: reading a large directory then
// overlaps the program's other work. createFile of a name swept this way waits for the sweep
// instead of reading the directory again; a name not among them is swept by createFile itself,
// so a wrong guess costs only time. A later call first waits for the earlier sweep.
void clearLeftoversAhead(std::vector<std::string> outputs);

// Waits for the sweep clearLeftoversAhead started, if any: a run that stops before it creates
// its outputs ends it here, so that no thread of the run outlives it.
void finishLeftoverSweep();

// Closes a file that was written. 0 when every write succeeded (`writesOk`) and so did the
// close, which flushes what is still buffered; -1 otherwise, so a full disk is no success. A file
// from createFile then takes its final name; on failure its temporary file is removed and an
// earlier file of the final name is untouched.
int closeWritten(FILE* f, bool writesOk);

// Like closeWritten, but a file from createFile keeps its temporary name until commitHeld: for
// outputs written as one set (.2FC/.AUX/.BIN), so that a failure part way leaves none of the set
// replaced. -1 (and the temporary file removed) when the writes or the close failed.
int closeHeld(FILE* f, bool writesOk);

// Gives every held file its final name, in the order they were held. 0, or -1 when a rename
// failed (the rest are still tried). discardHeld removes the held files instead.
int commitHeld();
void discardHeld();

// Closes a file from createFile and removes it: the final name is never touched. For a run that
// stops before its output is complete.
void discardFile(FILE* f);

// True when both names are one existing file (the same device and inode, however spelled or
// linked). Names are found as findFile finds them, so an output that would replace an input is
// caught before it is created.
bool sameFile(const std::string& a, const std::string& b);

// Length of an open file in bytes, -1 on failure; the file position is unchanged.
long fileLength(FILE* f);

// Why openRead could not open `name`, as an errno value (ENOENT, EISDIR, EACCES, ...), so a
// program can say so in its own words.
int openReadError(const std::string& name);

// True when findFile finds a regular file.
bool fileExists(const std::string& name);

// True when the name, exactly as built, is an existing file that is neither a regular file nor a
// directory: a FIFO, a device or a socket, which a reader refuses as "not a regular file".
bool isSpecialFile(const std::string& name);

// True when the name is the very file open as standard input (the same device and inode), so an
// output that would replace a redirected input can be refused.
bool isStandardInput(const std::string& name);

// True when standard input is a terminal.
bool standardInputIsTerminal();

// True when standard error is a terminal: progress lines, which redraw themselves with a carriage
// return, are for a person watching, never for a log or a test that reads the error stream.
bool standardErrorIsTerminal();

// 0 on success, -1 on failure. The source is found as openRead finds it; the target is taken as
// built and replaced if it exists.
int renameFile(const std::string& from, const std::string& to);

// 0 on success, -1 on failure. The file is found as openRead finds it.
int deleteFile(const std::string& name);

// The names matching a DOS wildcard pattern (* and ? in the last component, case-insensitive),
// each with the pattern's directory part in front, sorted.
std::vector<std::string> listMatches(const std::string& pattern);

// The value of an environment variable, "" when it is not set.
std::string getEnv(const char* name);

// Where a DOS base name ends: the first "." of the last path component ('/' or '\\' end a
// directory) that follows a character other than "."; std::string::npos when there is none.
size_t baseNameDot(const std::string& name);

// A DOS base name: the name cut at baseNameDot, so "PIC.BMP" gives "PIC", "../PIC.BMP" or
// "..\PIC.BMP" keep their directory, and "v1.0/PIC.BMP" gives "v1.0/PIC".
std::string cutBaseName(const std::string& name);

// A C identifier made from a file's base name, for the arrays the converters write: characters
// other than letters, digits and '_' become '_', a leading digit (or nothing) gets a '_' in
// front and a C keyword a '_' behind. "my-ship" gives "my_ship", "9x" "_9x", "int" "int_".
std::string cIdentifier(const std::string& name);

// The name with every '\' turned into '/'.
std::string hostPath(const std::string& name);

// True when creating `output` (the name exactly as built, as createFile takes it, through a
// symbolic link to its target) would replace the file that `input` names, found as openRead
// finds it: the same device and inode. Unlike sameFile, the output is not looked up ignoring
// case, because createFile never does so.
bool outputReplaces(const std::string& output, const std::string& input);

}  // namespace platform
