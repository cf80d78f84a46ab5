// A program on a pseudo-terminal of its own, as a user at a terminal runs it: the terminal is
// its controlling terminal and its three standard streams; the test types keys, reads what the
// terminal shows, and looks at the terminal's settings as the program left them.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The terminal settings a program may change, comparable.
struct TermiosSnapshot {
  tcflag_t iflag, oflag, cflag, lflag;
  std::string cc;
  bool operator==(const TermiosSnapshot&) const = default;
};

class TerminalSession {
 public:
  TerminalSession() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slaveName_ = ptsname(master_);
    slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
  }
  ~TerminalSession() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
    }
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool ok() const { return slave_ >= 0; }
  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }

  TermiosSnapshot settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return {t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag,
            std::string(reinterpret_cast<const char*>(t.c_cc), sizeof t.c_cc)};
  }

  // Forks a child in a session of its own with the terminal as its controlling terminal; the
  // child runs `child` with the terminal's descriptor and exits with what it returns.
  bool startChild(const std::function<int(int tty)>& child) {
    if (!ok()) return false;
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int tty = open(slaveName_.c_str(), O_RDWR);  // becomes the controlling terminal
      _exit(child(tty));
    }
    fcntl(master_, F_SETFL, O_NONBLOCK);
    return pid_ > 0;
  }

  // Runs `program` of the build with `args` in `dir`, on the terminal; `prepare` runs in the
  // child just before the program starts (its environment, its signals).
  bool start(const std::string& program, const std::vector<std::string>& args,
             const std::string& dir, const std::function<void()>& prepare = {}) {
    std::string path = std::string(SIXKIT_BIN_DIR) + "/" + program;
    return startChild([&](int tty) {
      dup2(tty, 0);
      dup2(tty, 1);
      dup2(tty, 2);
      if (chdir(dir.c_str()) != 0) return 127;
      if (prepare) prepare();
      std::vector<char*> argv{const_cast<char*>(path.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(path.c_str(), argv.data());
      return 127;
    });
  }

  // Takes in what the terminal has shown so far.
  void drain() {
    char buf[4096];
    ssize_t got;
    while ((got = read(master_, buf, sizeof buf)) > 0)
      output_.append(buf, static_cast<size_t>(got));
  }

  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  // True once the child has ended (its wait status is then status()).
  bool finished() {
    int status = 0;
    if (status_ < 0 && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return status_ >= 0;
  }
  int status() const { return status_; }

  // Waits until the terminal is in raw mode (the program reads keys one by one and flushes those
  // typed ahead when it gets there); false when the child ended first or `seconds` passed.
  bool waitForRawMode(double seconds) {
    const double until = elapsed() + seconds;
    while (settings().lflag & ICANON) {
      if (finished() || elapsed() > until) return false;
      drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Types `keys` after a pause of `pauseMs`, so that the program reads them as they come.
  bool type(const std::string& keys, int pauseMs = 300) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    drain();
    return write(master_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
  }

  // Waits for the child to end, killing it after `seconds` more; its wait status.
  int wait(double seconds) {
    const double until = elapsed() + seconds;
    while (!finished()) {
      drain();
      if (elapsed() > until) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    drain();
    return status_;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::string slaveName_;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};
