// The libFuzzer entry of one harness, chosen at build time.
#include "harnesses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return tovik::fuzz::MERVEX_FUZZ_FUNCTION(data, size);
}
