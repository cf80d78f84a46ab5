#include "sixpic/crew.h"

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

void Mark::reach(int value) {
  at.store(value, std::memory_order_release);
  at.notify_all();
}

void Mark::await(int value) const {
  int now = at.load(std::memory_order_acquire);
  if (now >= value) return;
  const auto until = std::chrono::steady_clock::now() + SPIN;
  for (int spins = 1;; ++spins) {
    pause();
    now = at.load(std::memory_order_acquire);
    if (now >= value) return;
    if (spins % 16 == 0 && std::chrono::steady_clock::now() > until) break;
  }
  while (now < value) {
    at.wait(now, std::memory_order_acquire);
    now = at.load(std::memory_order_acquire);
  }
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
