// The processors this process may run on.
#pragma once

namespace platform {

// How many processors the process's affinity mask allows (taskset, a container's cpuset), at
// least 1; where the mask cannot be read, the machine's count.
int usableProcessors();

}  // namespace platform
