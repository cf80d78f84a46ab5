#include "sixpic/crew.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace sixpic {

namespace {

// How long a waiter spins before it sleeps: a byte of the hi-res search takes tens of
// microseconds, so a short wait is mostly over within this, and a long one costs a sleep.
constexpr auto SPIN = std::chrono::microseconds(4);

void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

// The mark and what a waiter wants are stored and read in one order by both threads
// (sequentially consistent): either the waiter sees the mark already there, or the reacher sees
// what it wants and then can take the lock only once the waiter sleeps, so no wake-up is lost.
// The waiter sleeps on a condition, not on std::atomic::wait, whose own spinning yields the
// processor to whatever else is runnable there.
void Mark::reach(int value) {
  at.store(value);
  if (value < wanted.load()) return;
  const std::lock_guard<std::mutex> lock(sleeping);
  wanted.store(INT_MAX);
  woken.notify_one();
}

int Mark::await(int value, int sleepUntil) {
  sleepUntil = std::max(sleepUntil, value);
  int now = at.load(std::memory_order_acquire);
  if (now >= value) return now;
  const auto until = std::chrono::steady_clock::now() + SPIN;
  for (int spins = 1;; ++spins) {
    pause();
    now = at.load(std::memory_order_acquire);
    if (now >= value) return now;
    if (spins % 16 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  std::unique_lock<std::mutex> lock(sleeping);
  for (;;) {
    wanted.store(sleepUntil);
    now = at.load();
    if (now >= sleepUntil) break;
    woken.wait(lock);
  }
  wanted.store(INT_MAX);
  return now;
}

void runCrew(int threads, int count, void (*task)(void*, int, int), void* context) {
  std::atomic<int> next{0};
  auto serve = [&](int t) {
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) task(context, t, i);
  };
  std::vector<std::thread> crew;
  for (int t = 1; t < threads && t < count; ++t) crew.emplace_back(serve, t);
  serve(0);
  for (std::thread& t : crew) t.join();
}

}  // namespace sixpic
