// The libFuzzer entry of one harness, chosen at build time. It declares its
// one function instead of including harnesses.h: compiled once per binary,
// it would parse <filesystem> each time.
#include <cstddef>
#include <cstdint>

namespace tovik::fuzz {
int MERVEX_FUZZ_FUNCTION(const uint8_t* data, size_t size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tovik::fuzz::MERVEX_FUZZ_FUNCTION(data, size);
}
