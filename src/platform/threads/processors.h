#pragma once
// The processors this process may run on: its affinity mask, so a `taskset`
// limit or a container's CPU set sizes the worker pools, not the machine.
#include <sched.h>

#include <algorithm>
#include <thread>

namespace tovik::threads {

inline unsigned usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace tovik::threads
