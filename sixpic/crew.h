// A few threads, made once a picture, that share out the tasks of a job: each takes the next
// task left until none is, the calling thread too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace sixpic {

class Crew {
 public:
  Crew();
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;
  int size() const { return n; }

  // Runs task(thread, i) for i = 0 .. count - 1 (count below 65536), thread 0 .. size() - 1.
  template <typename Task>
  void share(int count, Task task) {
    run(count, [](void* j, int t, int i) { (*static_cast<Task*>(j))(t, i); }, &task);
  }

 private:
  void run(int count, void (*job)(void*, int, int), void* jobContext);
  void work(int t);
  void serve(int t);
  template <typename T>
  void awaitChange(const std::atomic<T>& a, T old, std::condition_variable& woken);
  void wake(std::condition_variable& woken, bool all);

  const int n;
  std::vector<std::thread> threads;
  void (*call)(void*, int, int) = nullptr;
  void* context = nullptr;
  // The job's number (bits 32 up), its count of tasks (16 .. 31) and the next task to take
  // (0 .. 15).
  std::atomic<uint64_t> ticket{0};
  std::atomic<int> finished{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::condition_variable jobWoken, doneWoken;
};

}  // namespace sixpic
