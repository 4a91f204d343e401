#pragma once
// The cameras and microphones this computer offers, and where they come
// from. `SystemDevices` asks libavdevice (V4L2 cameras; PulseAudio, else
// ALSA, microphones); `GraphDevices` offers FFmpeg lavfi sources as a
// camera and a microphone, so everything above runs without hardware.
#include <optional>
#include <string>
#include <vector>

namespace tovik::capture {

// One device: `id` is unique and stable while it is plugged in; `format`
// and `url` are what libavdevice opens ("v4l2" "/dev/video0", "pulse"
// "default", "lavfi" "testsrc2=…").
struct Device {
    std::string id;
    std::string name;
    std::string format;
    std::string url;
    friend bool operator==(const Device&, const Device&) = default;
};

class Devices {
public:
    virtual ~Devices() = default;
    virtual std::vector<Device> cameras() const = 0;
    virtual std::vector<Device> microphones() const = 0;
    // The system's default input, when it names one.
    virtual std::optional<Device> defaultMicrophone() const = 0;
};

class SystemDevices : public Devices {
public:
    std::vector<Device> cameras() const override;
    std::vector<Device> microphones() const override;
    std::optional<Device> defaultMicrophone() const override;
};

// Lavfi filter graphs as devices ("testsrc2=size=320x240:rate=25,realtime",
// "sine=frequency=440:sample_rate=48000,arealtime"). A graph should pace
// itself in real time, as a device does.
class GraphDevices : public Devices {
public:
    GraphDevices(std::vector<std::string> cameraGraphs, std::vector<std::string> microphoneGraphs);
    std::vector<Device> cameras() const override { return cameras_; }
    std::vector<Device> microphones() const override { return mics_; }
    std::optional<Device> defaultMicrophone() const override { return std::nullopt; }

private:
    std::vector<Device> cameras_;
    std::vector<Device> mics_;
};

}  // namespace tovik::capture
