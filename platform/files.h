// Files as DOS names them: case-insensitive lookup for reading, exact names for creating, and
// '\' accepted as a directory separator.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The path openRead would open: the name as built if it is a regular file, else the regular
// file of its directory whose name matches the last component ignoring case (the first in byte
// order when several do); "" if none.
std::string findFile(const std::string& name);

// Opens a regular file for binary reading, found as findFile finds it; nullptr otherwise
// (missing files and directories alike).
FILE* openRead(const std::string& name);

// Creates (or truncates) a file for binary writing, with the name exactly as built.
FILE* createFile(const std::string& name);

// Opens an existing regular file, found as findFile finds it, for binary reading and writing.
FILE* openUpdate(const std::string& name);

// Closes a file that was written. 0 when every write succeeded (`writesOk`) and so did the
// close, which flushes what is still buffered; -1 otherwise, so a full disk is no success.
int closeWritten(FILE* f, bool writesOk);

// Length of an open file in bytes, -1 on failure; the file position is unchanged.
long fileLength(FILE* f);

// Why openRead could not open `name`, as an errno value (ENOENT, EISDIR, EACCES, ...), so a
// program can say so in its own words.
int openReadError(const std::string& name);

// True when findFile finds a regular file.
bool fileExists(const std::string& name);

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

// A DOS base name: the name cut at its first "." that follows a character other than ".", so
// "PIC.BMP" gives "PIC" and "../PIC.BMP" or "..\PIC.BMP" keep their directory.
std::string cutBaseName(const std::string& name);

// The name with every '\' turned into '/'.
std::string hostPath(const std::string& name);
