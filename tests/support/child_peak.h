#pragma once
// Peak resident memory of work run alone in a forked child, so that what the
// test process already holds does not count.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tovik::testing {

// The child's peak in kilobytes, or -1 when the work threw, returned false
// or the child did not end normally.
template <typename Work>
long childPeakKilobytes(Work&& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            ::_exit(work() ? 0 : 2);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

}  // namespace tovik::testing
