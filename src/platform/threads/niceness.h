#pragma once
// Lowering the priority of the calling thread only. Niceness is per thread
// on Linux and inherited by the threads it starts; a thread that fails to
// lower itself simply runs at its caller's priority. Never call it on a
// thread that must rise again: an unprivileged process cannot.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace tovik::threads {

inline void lowerThisThread(int niceness) {
    if (niceness <= 0) return;
    const id_t self = id_t(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(19, now + niceness));
}

}  // namespace tovik::threads
