#pragma once
// The state behind the recorder screen: the cameras and microphones, the one
// capture session, the 3-2-1 countdown before a take, the clock the
// teleprompter scrolls from, and the hand-over of every finished take.
//
// Main thread only. A screen makes one per opening and calls `stop()`
// before it lets it go; `stop()` also cancels a running countdown, so a
// closed screen never starts a take. Every change of state emits `changed`.
#include "audio/capture_session.h"
#include "editor/clock.h"
#include "platform/capture/devices.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

class Recorder : public QObject {
    Q_OBJECT

public:
    // `devices` none: the system's. The countdown runs on `clock`.
    Recorder(std::shared_ptr<Clock> clock, std::shared_ptr<const capture::Devices> devices = nullptr,
             QObject* parent = nullptr);
    ~Recorder() override;

    // The takes folder: the projects folder + "Gravações".
    static std::filesystem::path folder();

    const std::vector<capture::Device>& cameras() const { return cameras_; }
    const std::vector<capture::Device>& mics() const { return mics_; }
    const std::optional<capture::Device>& camera() const { return camera_; }
    const std::optional<capture::Device>& mic() const { return mic_; }
    // Stores the device and reconfigures the session (outside a take).
    void setCamera(std::optional<capture::Device> device);
    void setMic(std::optional<capture::Device> device);
    // None: not asked yet. This system asks no one, so `start` grants it.
    std::optional<bool> allowed() const { return allowed_; }
    bool recording() const { return recording_; }
    std::optional<int> countdown() const { return countdown_; }
    std::optional<TimePoint> rolling() const { return rolling_; }
    const std::optional<std::string>& error() const { return error_; }
    void setError(std::string sentence);

    // Lists the devices, chooses the defaults and opens them.
    void start();
    // A take after a 3, 2, 1 countdown of one second each; ignored unless
    // allowed, or while counting down or recording.
    void record();
    // Starts the teleprompter clock when it stands still, stops it when it runs.
    void rehearse();
    // Ends a take in progress (the camera stays on); its file goes to
    // `finished`, or its failure to `error`.
    void stopRecording();
    // Ends a take, cancels a countdown and closes the devices.
    void stop();

    // The newest camera picture, for the preview.
    std::optional<Image> picture() const { return session_.picture(); }
    // The file of every take that finished well.
    std::function<void(const std::filesystem::path&)> finished;

signals:
    void changed();

private:
    void configure();
    void tick(int shown);
    void beginTake();
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<const capture::Devices> devices_;
    std::vector<capture::Device> cameras_;
    std::vector<capture::Device> mics_;
    std::optional<capture::Device> camera_;
    std::optional<capture::Device> mic_;
    std::optional<bool> allowed_;
    bool recording_ = false;
    std::optional<int> countdown_;
    std::optional<TimePoint> rolling_;
    std::optional<std::string> error_;
    std::unique_ptr<Timer> countdownTimer_;
    CaptureSession session_;
};

}  // namespace tovik
