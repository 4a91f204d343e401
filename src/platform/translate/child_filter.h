#pragma once
// Runs a program as a filter: argv array (no shell), `input` on its standard
// input, its standard output returned. Reads and writes are interleaved so a
// large text cannot deadlock the pipes.
#include <atomic>
#include <string>
#include <vector>

namespace tovik::translate {

struct FilterResult {
    int status = -1;  // exit status; -1 when killed by a signal
    std::string out;
    std::string err;
};

// Throws TovikError when the program cannot be started or is cancelled.
FilterResult runFilter(const std::vector<std::string>& argv, const std::string& input,
                       const std::atomic<bool>* cancel);

}  // namespace tovik::translate
