#include "harnesses.h"

#include <cstdio>
#include <cstdlib>

namespace tovik::fuzz {

void require(bool promise, const char* what) {
    if (promise) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

}  // namespace tovik::fuzz
