// A few threads, made for one piece of work, that take its tasks in order, and marks one task
// sets as it goes and another waits on.
#pragma once

#include <atomic>

namespace sixpic {

// How far a task has come, for the tasks after it: a waiter spins for a few microseconds, then
// sleeps until the mark moves.
class Mark {
 public:
  void reach(int value);
  // Returns once the mark is at least `value`.
  void await(int value) const;

 private:
  std::atomic<int> at{0};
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
