#include "platform/capture/device_library.h"

#include "platform/media/lazy_library.h"

namespace tovik::capture {

const DeviceCalls& deviceCalls(const std::string& sentence) {
    static media::LazyLibrary library("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR));
    // Registered once; a first use that throws leaves it to the next one.
    static const DeviceCalls calls = [&] {
        auto registerAll = TOVIK_LAZY_FUNCTION(library, avdevice_register_all, sentence);
        DeviceCalls found{TOVIK_LAZY_FUNCTION(library, avdevice_list_input_sources, sentence),
                          TOVIK_LAZY_FUNCTION(library, avdevice_free_list_devices, sentence)};
        registerAll();
        return found;
    }();
    return calls;
}

}  // namespace tovik::capture
