// A private X display for window tests: Xvfb started on a display number it picks itself
// (named back on a pipe, so tests side by side never meet), stopped when the object goes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/cli.h"

class XvfbDisplay {
 public:
  XvfbDisplay() {
    int named[2];
    if (pipe2(named, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      fcntl(named[1], F_SETFD, 0);  // the one end Xvfb keeps
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(named[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(named[1]);
    std::string number;
    struct pollfd ready = {named[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && poll(&ready, 1, 10000) == 1 && read(named[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(named[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XvfbDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N", or "" when Xvfb did not start.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Why a window test cannot run here ("" when it can): the window must be built and Xvfb,
// xdotool and ImageMagick's import must be installed.
inline std::string windowTestMissing() {
#ifndef SIXKIT_HAVE_WINDOW
  return "built without SDL2 (libsdl2-dev): no window to test";
#else
  for (const char* tool : {"Xvfb", "xdotool", "import"})
    if (!toolAvailable(tool))
      return std::string(tool) + " is not installed (Debian: xvfb, xdotool, imagemagick)";
  return "";
#endif
}

// The X window id of the first visible window named sixkit on the display (waiting for one
// to appear), "" when none does in time.
inline std::string findSixkitWindow(const CliOptions& onDisplay) {
  CliResult found =
      runTool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "sixkit"}, onDisplay);
  return found.out.substr(0, found.out.find('\n'));
}

// Pixel (x, y) of a bottom-up 24- or 32-bit BMP (a window captured by import) as R, G, B;
// empty when outside the file.
inline std::vector<int> capturedPixel(const std::string& bmp, int x, int y) {
  if (bmp.size() < 54) return {};
  auto field = [&](int at) {
    return static_cast<uint8_t>(bmp[at]) | static_cast<uint8_t>(bmp[at + 1]) << 8 |
           static_cast<uint8_t>(bmp[at + 2]) << 16;
  };
  int width = field(18), height = field(22), bytes = field(28) / 8;
  size_t rowBytes = (static_cast<size_t>(width) * bytes + 3) / 4 * 4;
  size_t at = field(10) + static_cast<size_t>(height - 1 - y) * rowBytes + x * bytes;
  if (y >= height || at + 3 > bmp.size()) return {};
  return {static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]),
          static_cast<uint8_t>(bmp[at])};
}

// The window of one program run and what was typed into it.
struct WindowSession {
  CliOptions tool;       // for xdotool and import on the display
  std::string windowId;  // "" when no window appeared
  std::string capture;   // the window as X showed it, when `typist` captured it
  std::string log;       // each step, seconds after the program was started, for a failure
  std::mutex logLock;    // the program's end is noted from the other thread
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Notes one step and what its tool said.
  void note(const std::string& step, const CliResult& r) {
    double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char when[32];
    std::snprintf(when, sizeof when, "%7.2f s  ", at);
    std::string said = r.out + r.err;
    while (!said.empty() && said.back() == '\n') said.pop_back();
    std::lock_guard<std::mutex> hold(logLock);
    log +=
        when + step + " -> " + std::to_string(r.status) + (said.empty() ? "" : ": " + said) + "\n";
  }
  // Types the keys (xdotool key names) one by one, with a pause after each.
  void type(std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
      note(std::string("key ") + k, runTool("xdotool", {"key", k}, tool));
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
  }
  // Captures the window as a BMP into `capture`.
  void captureWindow(const std::string& scratchFile) {
    note("import",
         runTool("import", {"-window", windowId, "-type", "TrueColor", "BMP3:" + scratchFile},
                 tool));
    capture = readFileBytes(scratchFile);
  }
};

// Runs a program in the SDL2 window on `display` while `typist` works on its window from
// another thread, once the window shows and has the focus. Generous limits: on a loaded machine
// the window can take many seconds to appear.
inline CliResult runInWindow(const std::string& display, const std::string& program,
                             const std::vector<std::string>& args, CliOptions run,
                             WindowSession& session,
                             const std::function<void(WindowSession&)>& typist) {
  session.tool.env = {{"DISPLAY", display}};
  session.tool.timeoutSeconds = 90;
  session.start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    session.windowId = findSixkitWindow(session.tool);
    session.note("window " + session.windowId, {});
    if (session.windowId.empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // Focus, asked again until the window reports it, where "windowfocus --sync" would wait
    // with no limit.
    for (int i = 0; i < 150; ++i) {
      session.note("windowfocus",
                   runTool("xdotool", {"windowfocus", session.windowId}, session.tool));
      CliResult focus = runTool("xdotool", {"getwindowfocus"}, session.tool);
      session.note("getwindowfocus", focus);
      if (focus.out.substr(0, focus.out.find('\n')) == session.windowId) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    typist(session);
  });
  // The run's own settings stay (a screenshot, say); these three replace any of the same name.
  // D-Bus, which SDL2 loads, keeps buffers until exit: no leak of ours.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"DISPLAY", display}, {"SIXKIT_VIDEO", "window"}, {"ASAN_OPTIONS", "detect_leaks=0"}}) {
    bool set = false;
    for (auto& [n, v] : run.env)
      if (n == name) v = value, set = true;
    if (!set) run.env.emplace_back(name, value);
  }
  run.timeoutSeconds = 150;
  CliResult r = runProgram(program, args, run);
  CliResult ended;
  ended.status = r.status;
  session.note("program ended", ended);
  worker.join();
  return r;
}
