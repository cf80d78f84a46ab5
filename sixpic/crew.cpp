#include "sixpic/crew.h"

#include <algorithm>

namespace sixpic {

namespace {

// How long a thread spins, in waits of a pause each (tens of microseconds): longer than the
// work between two jobs, short enough to give the processor back to other programs soon.
constexpr int SPINS = 2000;

}  // namespace

// Waits until `a` is no longer `old`: spinning, then asleep on `woken`, which whoever changes
// `a` notifies after taking and leaving `lock` (so that no wake-up is lost between the last
// look and the sleep).
template <typename T>
void Crew::awaitChange(const std::atomic<T>& a, T old, std::condition_variable& woken) {
  for (int spins = 0; spins < SPINS; ++spins) {
    if (a.load(std::memory_order_acquire) != old) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::unique_lock<std::mutex> held(lock);
  woken.wait(held, [&] { return a.load(std::memory_order_acquire) != old; });
}

void Crew::wake(std::condition_variable& woken, bool all) {
  { std::lock_guard<std::mutex> held(lock); }
  if (all) {
    woken.notify_all();
  } else {
    woken.notify_one();
  }
}

Crew::Crew() : n(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8)) {
  for (int t = 1; t < n; ++t) threads.emplace_back([this, t] { serve(t); });
}

Crew::~Crew() {
  stop = true;
  ticket.fetch_add(uint64_t{1} << 32, std::memory_order_release);
  wake(jobWoken, true);
  for (std::thread& t : threads) t.join();
}

void Crew::run(int count, void (*job)(void*, int, int), void* jobContext) {
  if (count <= 0) return;
  call = job;
  context = jobContext;
  finished.store(0, std::memory_order_relaxed);
  const uint64_t number = (ticket.load(std::memory_order_relaxed) >> 32) + 1;
  ticket.store(number << 32 | static_cast<uint64_t>(count) << 16, std::memory_order_release);
  wake(jobWoken, true);
  work(0);
  for (int now; (now = finished.load(std::memory_order_acquire)) < count;)
    awaitChange(finished, now, doneWoken);
}

// Taking a task moves the ticket on; the job's `call` and `context` stay as they are until all
// its tasks are finished, so a thread that took one may read them. A thread that wakes late
// finds the tasks taken and waits again: no job waits for a thread not working on it.
void Crew::work(int t) {
  for (uint64_t now = ticket.load(std::memory_order_acquire);;) {
    const int count = static_cast<int>(now >> 16 & 0xFFFF), next = static_cast<int>(now & 0xFFFF);
    if (next >= count) return;
    if (!ticket.compare_exchange_weak(now, now + 1, std::memory_order_acquire)) continue;
    call(context, t, next);
    if (finished.fetch_add(1, std::memory_order_release) + 1 == count) wake(doneWoken, false);
    now = ticket.load(std::memory_order_acquire);
  }
}

void Crew::serve(int t) {
  for (uint64_t seen = 0;;) {
    awaitChange(ticket, seen, jobWoken);
    if (stop) return;
    work(t);
    seen = ticket.load(std::memory_order_acquire);
    if ((seen & 0xFFFF) < (seen >> 16 & 0xFFFF)) seen = ~seen;  // tasks left: look again
    // The ticket seen may be the last, moved on by the destructor after `stop` was set.
    if (stop) return;
  }
}

}  // namespace sixpic
