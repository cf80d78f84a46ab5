// A few threads, made for one piece of work, that take its tasks in order, and marks one task
// sets as it goes and another waits on.
#pragma once

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>

namespace sixpic {

// How far a task has come, for the one task after it that waits on it: the waiter spins for a
// few microseconds, then sleeps until the mark is where it wants it, woken once, not at every
// step the mark takes on the way.
class Mark {
 public:
  void reach(int value);
  // Returns the mark once it is at least `value`; a waiter that has spun for a while and goes to
  // sleep sleeps until the mark is at least `sleepUntil` (not below `value`), so that it does not
  // wake only to wait again at the next step. Only one thread at a time may wait on a mark.
  [[nodiscard]] int await(int value, int sleepUntil);

 private:
  std::atomic<int> at{0};
  // What a sleeping waiter wants (INT_MAX: none sleeps), and where it sleeps.
  std::atomic<int> wanted{INT_MAX};
  std::mutex sleeping;
  std::condition_variable woken;
};

// Runs task(thread, i) for i = 0 .. count - 1 on up to `threads` threads (the calling one is
// thread 0), each taking the next task left: tasks start in order, so a task may wait on a Mark
// of an earlier one without the crew ever standing still.
void runCrew(int threads, int count, void (*task)(void* context, int thread, int i), void* context);

template <typename Task>
void runCrew(int threads, int count, Task& task) {
  runCrew(
      threads, count, [](void* c, int t, int i) { (*static_cast<Task*>(c))(t, i); }, &task);
}

}  // namespace sixpic
