#pragma once
// Lowering the priority of the calling thread only. Niceness is per thread
// on Linux and inherited by the threads it starts; a thread that fails to
// lower itself simply runs at its caller's priority. Never call it on a
// thread that must rise again: an unprivileged process cannot.
// Lowered to the bottom (19), a thread also leaves the time-sharing class
// for the idle one: a niceness-19 thread still holds a processor for a
// whole time slice against a waking thread of the exports, an idle-class
// one gives it up at once, and runs only on processors nothing else wants.
#include <sched.h>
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
    if (errno != 0) return;
    ::setpriority(PRIO_PROCESS, self, std::min(19, now + niceness));
    if (now + niceness >= 19) {
        const sched_param none{};
        ::sched_setscheduler(pid_t(self), SCHED_IDLE, &none);
    }
}

}  // namespace tovik::threads
