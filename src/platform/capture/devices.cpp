#include "platform/capture/devices.h"

#include "platform/capture/device_library.h"
#include "platform/log/log.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <exception>
#include <mutex>

namespace tovik::capture {

namespace {

// libavdevice's calls, its formats registered; none when it cannot be opened
// (then no device is listed, as when none is found, and the log says why,
// once).
const DeviceCalls* registered() {
    try {
        return &deviceCalls("Não deu para listar os dispositivos");
    } catch (const std::exception& error) {
        static std::once_flag told;
        std::call_once(told, [&] { diagnosis::note(error); });
        return nullptr;
    }
}

// What libavdevice lists for an input format; nothing when it cannot list.
std::vector<Device> listed(const char* format, int* defaultIndex = nullptr) {
    std::vector<Device> out;
    const DeviceCalls* calls = registered();
    if (!calls) return out;
    const AVInputFormat* input = av_find_input_format(format);
    if (!input) return out;
    AVDeviceInfoList* list = nullptr;
    if (calls->listInputSources(input, nullptr, nullptr, &list) < 0 || !list) {
        calls->freeListDevices(&list);
        return out;
    }
    for (int i = 0; i < list->nb_devices; ++i) {
        const AVDeviceInfo* info = list->devices[i];
        if (!info || !info->device_name) continue;
        Device d;
        d.format = format;
        d.url = info->device_name;
        d.id = std::string(format) + ":" + d.url;
        d.name = info->device_description && *info->device_description ? info->device_description : d.url;
        out.push_back(std::move(d));
    }
    if (defaultIndex) *defaultIndex = list->default_device;
    calls->freeListDevices(&list);
    return out;
}

}  // namespace

std::vector<Device> SystemDevices::cameras() const { return listed("v4l2"); }

std::vector<Device> SystemDevices::microphones() const {
    std::vector<Device> pulse = listed("pulse");
    if (!pulse.empty()) return pulse;
    std::vector<Device> alsa = listed("alsa");
    // ALSA's "null" takes sound in and gives none back: no microphone.
    std::erase_if(alsa, [](const Device& d) { return d.url == "null"; });
    if (!alsa.empty()) return alsa;
    // Some set-ups cannot list their inputs but still record from the
    // default one: offer it, and let opening it tell.
    if (!registered()) return {};
    for (const char* format : {"pulse", "alsa"})
        if (av_find_input_format(format)) return {{std::string(format) + ":default", "Microfone padrão", format, "default"}};
    return {};
}

std::optional<Device> SystemDevices::defaultMicrophone() const {
    int index = -1;
    std::vector<Device> pulse = listed("pulse", &index);
    if (index >= 0 && index < int(pulse.size())) return pulse[std::size_t(index)];
    return std::nullopt;
}

GraphDevices::GraphDevices(std::vector<std::string> cameraGraphs, std::vector<std::string> microphoneGraphs) {
    auto make = [](const std::vector<std::string>& graphs, const char* kind) {
        std::vector<Device> out;
        for (std::size_t i = 0; i < graphs.size(); ++i)
            out.push_back({std::string("lavfi:") + kind + std::to_string(i + 1),
                           std::string(kind == std::string("camera") ? "Câmera de teste " : "Microfone de teste ") +
                               std::to_string(i + 1),
                           "lavfi", graphs[i]});
        return out;
    };
    cameras_ = make(cameraGraphs, "camera");
    mics_ = make(microphoneGraphs, "mic");
}

}  // namespace tovik::capture
