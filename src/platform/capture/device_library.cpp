#include "platform/capture/device_library.h"

#include "platform/media/lazy_library.h"

#include <mutex>
#include <optional>

namespace tovik::capture {

const DeviceCalls& deviceCalls(const std::string& sentence) {
    static media::LazyLibrary library("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR));
    static std::mutex mutex;
    static std::optional<DeviceCalls> calls;
    std::lock_guard lock(mutex);
    if (!calls) {
        auto registerAll = TOVIK_LAZY_FUNCTION(library, avdevice_register_all, sentence);
        DeviceCalls found{TOVIK_LAZY_FUNCTION(library, avdevice_list_input_sources, sentence),
                          TOVIK_LAZY_FUNCTION(library, avdevice_free_list_devices, sentence)};
        registerAll();
        calls = found;
    }
    return *calls;
}

}  // namespace tovik::capture
