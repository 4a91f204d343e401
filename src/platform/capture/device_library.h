#pragma once
// Internal: libavdevice, opened at the first device asked for. Linked, it
// and the libraries it needs (sound servers, X, SDL, libavfilter…) were
// loaded on every start of the program, cameras or not.
extern "C" {
#include <libavdevice/avdevice.h>
}

#include <string>

namespace tovik::capture {

struct DeviceCalls {
    decltype(&avdevice_list_input_sources) listInputSources;
    decltype(&avdevice_free_list_devices) freeListDevices;
};

// The calls, with the device formats registered with libavformat. Throws
// TovikError(`sentence`) when the library cannot be opened.
const DeviceCalls& deviceCalls(const std::string& sentence);

}  // namespace tovik::capture
