/*
 * Runs a program as a child process in a throwaway directory and gathers its output, exit status
 * and leftover files. runProgram and runTool both lead to run, which lays out the input files,
 * forks, serves the three pipes in one poll loop, waits for the child and collects its files
 * before deleting the directory. The searches for ImageMagick and Pillow probe their candidates
 * through the same path and keep the answer for the life of the process. When the directory, the
 * pipes or the fork fail, the result comes back early with status still -1.
 */
#include "tests/support/cli.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef SIXKIT_BIN_DIR
#define SIXKIT_BIN_DIR "."
#endif

extern char** environ;

namespace fs = std::filesystem;

std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

namespace {

// An unset or empty TMPDIR falls back to /tmp. mkdtemp overwrites the X's in place, hence the
// writable, null-terminated copy; "" means no directory was made.
std::string makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/sixkit-test-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return "";
  return buf.data();
}

// Keys are paths relative to root with forward slashes; directories themselves get no entry.
// Errors go to ec instead of being thrown, and a failed step ends the walk with what was gathered
// so far.
void collectFiles(const fs::path& root, std::map<std::string, std::string>& files) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_regular_file(ec))
      files[fs::relative(it->path(), root, ec).generic_string()] = readFileBytes(it->path());
  }
}

CliResult run(const std::string& path, const std::vector<std::string>& args,
              const CliOptions& options) {
  CliResult result;
  result.dir = makeTempDir();
  if (result.dir.empty()) return result;
  for (const auto& [name, bytes] : options.files) {
    fs::path p = fs::path(result.dir) / name;
    std::error_code ec;
    if (!name.empty() && name.back() == '/') {
      fs::create_directories(p, ec);
    } else {
      // Opening a file for writing does not create its directories, so a key such as "sub/NAME"
      // needs "sub" made first.
      fs::create_directories(p.parent_path(), ec);
      writeFileBytes(p.string(), bytes);
    }
  }
  fs::path cwd = fs::path(result.dir) / options.cwd;
  std::error_code ec;
  fs::create_directories(cwd, ec);

  // Close-on-exec: a program started from another thread in the meantime (a window test runs
  // xdotool beside the program) must not inherit these ends, or this run's output would not
  // end until that program did.
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC))
    return result;

  // The child gets the parent's environment without TERM, so results do not depend on the terminal
  // the tests run from; options.env can still set it. The comparison includes the "=", so
  // replacing PATH leaves a variable such as PATHEXT alone.
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "TERM=", 5) == 0) continue;
    bool replaced = false;
    for (const auto& [k, v] : options.env)
      if (std::strncmp(*e, (k + "=").c_str(), k.size() + 1) == 0) replaced = true;
    if (!replaced) envStrings.push_back(*e);
  }
  for (const auto& [k, v] : options.env) envStrings.push_back(k + "=" + v);

  pid_t pid = fork();
  if (pid == 0) {
    // The copies dup2 makes do not carry close-on-exec, so descriptors 0, 1 and 2 survive the exec
    // while the original pipe ends go.
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    // A directory that cannot be entered and a program that cannot be started both show up as
    // status 127.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    if (path.find('/') != std::string::npos)
      execve(path.c_str(), argv.data(), envp.data());
    else
      execvpe(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // The parent must give up its copies of the child's ends: while it held a write end of an output
  // pipe, read would never report end of file and the loop below would not finish.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) return result;

  // Feed standard input and drain both outputs together, so no pipe fills and blocks.
  signal(SIGPIPE, SIG_IGN);
  // A blocking write larger than the pipe's free space could wait on a child that is itself
  // waiting for its output to be read.
  fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  int inFd = inPipe[1];
  if (options.stdinData.empty()) {
    close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool killed = false;
  // The loop ends when both outputs reach end of file, not when the child exits, so output still
  // in the pipes is not lost.
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    int outIdx = -1, errIdx = -1, inIdx = -1;
    if (outOpen) {
      fds[n] = {outPipe[0], POLLIN, 0};
      outIdx = n++;
    }
    if (errOpen) {
      fds[n] = {errPipe[0], POLLIN, 0};
      errIdx = n++;
    }
    if (inFd >= 0) {
      fds[n] = {inFd, POLLOUT, 0};
      inIdx = n++;
    }
    // Waking at least every 100 ms lets the deadline be checked even when the child is silent.
    // After the kill the loop goes on draining until the pipes close.
    int ready = poll(fds, n, 100);
    if (std::chrono::steady_clock::now() > deadline && !killed) {
      kill(pid, SIGKILL);
      killed = true;
    }
    if (ready <= 0) continue;
    char buf[65536];
    // Any event leads to a read, since a hang-up may come without POLLIN; the read then returns 0
    // and closes this side.
    if (outIdx >= 0 && fds[outIdx].revents) {
      ssize_t got = read(outPipe[0], buf, sizeof buf);
      if (got > 0)
        result.out.append(buf, static_cast<size_t>(got));
      else
        outOpen = false;
    }
    if (errIdx >= 0 && fds[errIdx].revents) {
      ssize_t got = read(errPipe[0], buf, sizeof buf);
      if (got > 0)
        result.err.append(buf, static_cast<size_t>(got));
      else
        errOpen = false;
    }
    if (inIdx >= 0 && fds[inIdx].revents) {
      ssize_t put =
          write(inFd, options.stdinData.data() + written, options.stdinData.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      // A full pipe (EAGAIN) is tried again on the next round. Another error, such as EPIPE from a
      // child that stopped reading, counts the input as finished so that the descriptor is closed.
      if (put < 0 && errno != EAGAIN) written = options.stdinData.size();
      if (written >= options.stdinData.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A run killed at its deadline gives 128 + 9 = 137.
  if (WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.status = 128 + WTERMSIG(status);

  collectFiles(result.dir, result.files);
  fs::remove_all(result.dir, ec);
  return result;
}

}  // namespace

CliResult runProgram(const std::string& program, const std::vector<std::string>& args,
                     const CliOptions& options) {
  return run(std::string(SIXKIT_BIN_DIR) + "/" + program, args, options);
}

CliResult runTool(const std::string& tool, const std::vector<std::string>& args,
                  const CliOptions& options) {
  return run(tool, args, options);
}

// A name with a slash is checked as a path, without searching PATH. Empty PATH entries are
// skipped.
bool toolAvailable(const std::string& tool) {
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string imageMagickConvert() {
  // The search runs on the first call only; later changes to PATH have no effect.
  static const std::string found = [] {
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    std::stringstream ss(path);
    std::string dir;
    while (std::getline(ss, dir, ':')) {
      if (dir.empty()) continue;
      std::string candidate = dir + "/convert";
      if (access(candidate.c_str(), X_OK) != 0) continue;
      // Running the full path tests this very file, not whichever convert comes first on PATH.
      CliResult r = runTool(candidate, {"-version"});
      if (r.status == 0 && r.out.find("ImageMagick") != std::string::npos) return candidate;
    }
    return std::string();
  }();
  return found;
}

std::string pythonWithPil() {
  static const std::string found = [] {
    // The system's python3 is tried first because a distribution's Pillow package installs for
    // that one, while another python3 on PATH may lack it.
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
      if (!toolAvailable(candidate)) continue;
      CliResult r = runTool(candidate, {"-c", "import PIL"});
      if (r.status == 0) return std::string(candidate);
    }
    return std::string();
  }();
  return found;
}
