// Input files opened and read on several threads ahead of a program that takes them one by one
// in order: the kernel's cost for each open, fstat, read and close runs in parallel, while the
// program still meets every file in its own order and sees what openInput would have given it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/opened.h"

namespace platform {

class ReadAhead {
 public:
  // Starts `threads` readers over `names` (none for fewer than 2: take then opens each file
  // itself). A reader runs at most a window of files and a budget of bytes ahead of take.
  ReadAhead(std::vector<std::string> names, size_t wholeLimit, int threads);
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;
  // Stops the readers; files read and not taken are let go (a stream left open is closed).
  ~ReadAhead();

  const std::vector<std::string>& names() const { return names_; }
  int threads() const { return static_cast<int>(readers_.size()); }

  // The file at `index` of the names, as openInput(names()[index], wholeLimit) gives it.
  // Indexes are taken in increasing order; files passed over are let go.
  [[nodiscard]] OpenOutcome take(size_t index, OpenedFile& out);

 private:
  enum SlotState : int { PENDING, DONE, PASSED };
  struct Slot {
    std::atomic<int> state{PENDING};  // DONE: a reader has filled it; PASSED: take went past
    OpenOutcome outcome = OpenOutcome::Failed;
    OpenedFile file;
    bool openByTake = false;  // a stream, which take opens itself
  };
  void readerLoop();

  std::vector<std::string> names_;
  size_t wholeLimit_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<size_t> next_{0};       // the next index a reader starts on
  std::atomic<size_t> taken_{0};      // every index below is taken or passed over
  std::atomic<size_t> heldBytes_{0};  // bytes read and not yet taken
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> readers_;
};

}  // namespace platform
