#pragma once
// One opened camera or microphone, read on a thread of its own. Pictures
// arrive as BGRA images (even sizes, as encoders want them), sound as mono
// float samples at 48 kHz; each with its seconds on the device's own clock,
// counted from the feed's first picture or sample. The sinks run on the
// feed's thread, one call at a time.
//
// `stop()` (and the destructor) ends the reading and joins the thread, so
// no sink runs after it returns: an owner stops its feeds before it lets the
// sinks' targets go.
#include "platform/capture/devices.h"
#include "platform/image/image.h"

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace tovik::capture {

class Feed {
public:
    enum class Kind { camera, microphone };
    static constexpr int sampleRate = 48000;

    struct Sinks {
        std::function<void(const Image& picture, double seconds)> picture;
        std::function<void(std::span<const float> mono, double seconds)> sound;
        // The device stopped giving data (unplugged, failed): its sentence.
        std::function<void(const std::string& sentence)> ended;
    };

    // Opens the device. Throws TovikError "A câmera não abriu" or
    // "O microfone não abriu" (the FFmpeg reason as the detail).
    Feed(const Device& device, Kind kind, Sinks sinks);
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    // Ends the reading and waits for the thread; safe to call twice.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::capture
