#include "platform/readahead.h"

#include <sched.h>

#include <cstdio>

namespace platform {

namespace {

// How far readers run ahead of take: enough files to keep every reader busy, and a bound on
// the memory held for files not yet taken (each reader may pass it by the file it is on).
constexpr size_t WINDOW_FILES = 512;
constexpr size_t WINDOW_BYTES = size_t{32} << 20;
// take wakes readers that wait for room only this often: waking one for every file taken
// would cost more than the reading.
constexpr size_t WAKE_EVERY = 64;

void letGo(OpenedFile& file) {
  if (file.file) std::fclose(file.file);
  file = OpenedFile{};
}

}  // namespace

ReadAhead::ReadAhead(std::vector<std::string> names, size_t wholeLimit, int threads)
    : names_(std::move(names)),
      wholeLimit_(wholeLimit),
      slots_(std::make_unique<Slot[]>(names_.size())) {
  if (threads < 2) return;
  readers_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) readers_.emplace_back([this] { readerLoop(); });
}

ReadAhead::~ReadAhead() {
  stopping_.store(true);
  taken_.store(names_.size() + WINDOW_FILES);
  taken_.notify_all();
  for (std::thread& t : readers_) t.join();
  for (size_t i = 0; i < names_.size(); ++i)
    if (slots_[i].state.load() == DONE) letGo(slots_[i].file);
}

void ReadAhead::readerLoop() {
  // A descriptor table of the reader's own: thousands of opens and closes on several threads
  // otherwise queue for the process's one table lock. A stream left open is a descriptor of
  // this table, which the thread that takes it cannot use: such a file is opened by take.
  const bool ownTable = unshare(CLONE_FILES) == 0;
  for (;;) {
    // The next file, once it is within the window of take and few enough bytes wait to be
    // taken (the file take is on is always read).
    size_t index = next_.load();
    if (index >= names_.size() || stopping_.load()) return;
    const size_t taken = taken_.load();
    if (index >= taken + WINDOW_FILES || (index != taken && heldBytes_.load() >= WINDOW_BYTES)) {
      taken_.wait(taken);
      continue;
    }
    if (!next_.compare_exchange_weak(index, index + 1)) continue;
    Slot& slot = slots_[index];
    OpenedFile file;
    const OpenOutcome outcome = openInput(names_[index], wholeLimit_, file);
    if (outcome == OpenOutcome::LeftOpen && ownTable) {
      letGo(file);
      slot.openByTake = true;
    }
    const size_t bytes = file.bytes.size();
    slot.outcome = outcome;
    slot.file = std::move(file);
    heldBytes_.fetch_add(bytes);
    int expected = PENDING;
    if (!slot.state.compare_exchange_strong(expected, DONE)) {  // passed over meanwhile
      heldBytes_.fetch_sub(bytes);
      letGo(slot.file);
      continue;
    }
    slot.state.notify_one();
  }
}

OpenOutcome ReadAhead::take(size_t index, OpenedFile& out) {
  out = OpenedFile{};
  const size_t taken = taken_.load();
  if (index < taken || index >= names_.size()) return OpenOutcome::Failed;
  for (size_t i = taken; i < index; ++i) {
    int expected = PENDING;
    if (!slots_[i].state.compare_exchange_strong(expected, PASSED)) {  // read: let it go here
      heldBytes_.fetch_sub(slots_[i].file.bytes.size());
      letGo(slots_[i].file);
    }
  }
  taken_.store(index + 1);
  if (!readers_.empty() && ((index + 1) % WAKE_EVERY == 0 || index > taken)) taken_.notify_all();
  // A file no reader has started on is read here; readers go on past it.
  size_t next = next_.load();
  while (next <= index && !next_.compare_exchange_weak(next, index + 1)) {
  }
  if (next <= index) return openInput(names_[index], wholeLimit_, out);
  Slot& slot = slots_[index];
  while (slot.state.load() == PENDING) slot.state.wait(PENDING);
  if (slot.openByTake) return openInput(names_[index], wholeLimit_, out);
  heldBytes_.fetch_sub(slot.file.bytes.size());
  out = std::move(slot.file);
  slot.file = OpenedFile{};
  return slot.outcome;
}

}  // namespace platform
