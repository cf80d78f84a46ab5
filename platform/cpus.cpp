/*
 * Asks the scheduler first and the C++ library second.
 */
#include "platform/cpus.h"

#include <sched.h>

#include <thread>

namespace platform {

int usableProcessors() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int n = CPU_COUNT(&mask);
    if (n > 0) return n;
  }
  const unsigned machine = std::thread::hardware_concurrency();
  // hardware_concurrency gives 0 when it cannot tell, hence the 1.
  return machine > 0 ? static_cast<int>(machine) : 1;
}

}  // namespace platform
