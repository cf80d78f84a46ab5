// End-to-end test helper: runs a program in a fresh temporary directory with given arguments,
// standard input and files, and returns what it printed, its exit status and every file it left.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

struct CliOptions {
  std::string stdinData;                                 // fed to standard input, then closed
  std::map<std::string, std::string> files;              // made first: relative path -> bytes;
                                                         // a key ending in "/" makes a directory
  std::vector<std::pair<std::string, std::string>> env;  // extra environment variables
  std::string cwd;                                       // relative subdirectory to run in
  int timeoutSeconds = 60;                               // killed after this (status 128 + 9)
};

struct CliResult {
  std::string out;
  std::string err;
  int status = -1;                           // exit code, or 128 + signal number
  std::map<std::string, std::string> files;  // regular files left, relative to the
                                             // temporary directory ("sub/NAME")
  std::string dir;                           // the temporary directory (already removed)
};

// Runs a built sixkit program (by name, from the build's bin directory).
CliResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const CliOptions& options = {});

// Runs any executable found on PATH (or given by path) the same way.
CliResult runTool(const std::string& tool, const std::vector<std::string>& args,
                  const CliOptions& options = {});

// True when the executable is found on PATH.
bool toolAvailable(const std::string& tool);

// The full path of the first `convert` on PATH that is ImageMagick (its -version says so), or ""
// when there is none: another program of that name may come first.
std::string imageMagickConvert();

// A python3 that can import PIL, or "" when there is none.
std::string pythonWithPil();

// The bytes of a file, or "" when it cannot be read.
std::string readFileBytes(const std::string& path);

// Writes bytes to a file; false on failure.
bool writeFileBytes(const std::string& path, const std::string& bytes);
