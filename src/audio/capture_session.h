#pragma once
// The recorder's one capture session: the chosen camera and microphone open
// as feeds, the newest picture kept for the preview, and, while a take runs,
// everything they deliver written into one movie file (H.264 and AAC; a
// microphone alone gives an M4A file).
//
// Feeds are stopped and joined before the writer they fill goes away: by
// `configure`, `close`, `finishTake` and the destructor. Main thread only;
// the feeds' threads touch only the picture and the writer, under a lock.
#include "platform/capture/devices.h"
#include "platform/image/image.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tovik {

class CaptureSession {
public:
    // How a take ended: its file, or the sentence of its failure.
    struct Take {
        std::filesystem::path file;
        double seconds = 0;
        std::optional<std::string> failure;
    };
    CaptureSession();
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Closes the open feeds and opens these devices (none: that side stays
    // off). A device that does not open is skipped; its sentence is kept in
    // `lastFailure`. Does nothing to a running take's feeds: call it
    // outside a take.
    void configure(const std::optional<capture::Device>& camera, const std::optional<capture::Device>& mic);
    // Stops and closes every feed (a running take is ended first).
    void close();
    bool hasCamera() const;
    bool hasMicrophone() const;
    const std::optional<std::string>& lastFailure() const { return lastFailure_; }

    // The newest camera picture, when a camera runs.
    std::optional<Image> picture() const;

    // Starts writing to `target` (its folder must exist); the sound is AAC
    // at `soundBitRate`. Throws TovikError
    // "Nenhuma câmera ou microfone ligado para gravar" when no feed runs;
    // no file is made then.
    void startTake(const std::filesystem::path& target, int soundBitRate = 128000);
    bool recording() const;
    // Seconds of the take so far (sound when there is a microphone).
    double takeSeconds() const;
    // Ends the take and completes its file. A take that received neither a
    // picture nor a sample leaves no file and fails with "A gravação não
    // recebeu imagem nem som".
    Take finishTake();

private:
    struct Shared;
    struct Feeds;
    std::shared_ptr<Shared> shared_;
    std::unique_ptr<Feeds> feeds_;
    std::optional<std::string> lastFailure_;
};

}  // namespace tovik
