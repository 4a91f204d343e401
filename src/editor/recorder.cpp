/*
 * Takes a recording from device choice to finished file: the chosen camera and microphone go to
 * the capture session, a countdown ticks on the clock's timer, and the take's file is handed to
 * `finished`. `start` has to come first, because it sets the permission that `record` and
 * `configure` test. From there `record` leads through `tick` to `beginTake`, and `stopRecording`
 * or `stop` ends the take.
 */
#include "editor/recorder.h"

#include "editor/take_names.h"
#include "platform/folders/folders.h"

#include <system_error>

namespace tovik {

Recorder::Recorder(std::shared_ptr<Clock> clock, std::shared_ptr<const capture::Devices> devices, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), devices_(std::move(devices)) {
    if (!devices_) devices_ = std::make_shared<capture::SystemDevices>();
}

// The session's destructor ends a take and joins the feeds; the timer is
// dropped first so no countdown fires into a recorder being torn down.
Recorder::~Recorder() { countdownTimer_.reset(); }

std::filesystem::path Recorder::folder() { return folders::projects() / "Gravações"; }

void Recorder::setCamera(std::optional<capture::Device> device) {
    camera_ = std::move(device);
    configure();
    emit changed();
}

void Recorder::setMic(std::optional<capture::Device> device) {
    mic_ = std::move(device);
    configure();
    emit changed();
}

void Recorder::setError(std::string sentence) {
    error_ = std::move(sentence);
    emit changed();
}

// `allowed_` is optional, and an empty one also differs from true, so choices made before `start`
// are stored without touching the session.
void Recorder::configure() {
    // A device chosen during a take is applied at the next choice outside one.
    if (allowed_ != true || recording_) return;
    session_.configure(camera_, mic_);
}

void Recorder::start() {
    allowed_ = true;
    cameras_ = devices_->cameras();
    mics_ = devices_->microphones();
    // Only `microphone` is initialised by this line; `cam` stays empty unless a camera is listed.
    std::optional<capture::Device> cam, microphone = devices_->defaultMicrophone();
    if (!cameras_.empty()) cam = cameras_.front();
    if (!microphone && !mics_.empty()) microphone = mics_.front();
    camera_ = std::move(cam);
    mic_ = std::move(microphone);
    configure();
    emit changed();
}

void Recorder::record() {
    if (allowed_ != true || recording_ || countdown_) return;
    countdownTimer_ = clock_->timer();
    tick(3);
}

// Each call shows one number and books the next: 3 at once, 2 after one second, 1 after two, and
// the take begins after three.
void Recorder::tick(int shown) {
    if (shown == 0) {
        countdown_.reset();
        countdownTimer_.reset();
        emit changed();
        beginTake();
        return;
    }
    countdown_ = shown;
    emit changed();
    countdownTimer_->start(1000, [this, shown] { tick(shown - 1); });
}

void Recorder::beginTake() {
    std::error_code ignored;
    std::filesystem::create_directories(folder(), ignored);
    std::filesystem::path file = freePath(folder(), takeFileName(clock_->now()));
    try {
        session_.startTake(file);
    } catch (const std::exception& e) {
        error_ = e.what();
        emit changed();
        return;
    }
    recording_ = true;
    // Replaces the start of a running rehearsal, so the scroll counts from the take's own
    // beginning.
    rolling_ = clock_->now();
    emit changed();
}

void Recorder::rehearse() {
    if (rolling_)
        rolling_.reset();
    else
        rolling_ = clock_->now();
    emit changed();
}

void Recorder::stopRecording() {
    if (!recording_) return;
    CaptureSession::Take take = session_.finishTake();
    recording_ = false;
    rolling_.reset();
    if (take.failure) error_ = *take.failure;
    emit changed();
    // Called last, so the callback meets a recorder that already reads as not recording.
    if (!take.failure && finished) finished(take.file);
}

void Recorder::stop() {
    // A countdown left running would start a take on closed devices.
    if (countdown_) {
        countdownTimer_.reset();
        countdown_.reset();
        emit changed();
    }
    stopRecording();
    session_.close();
}

}  // namespace tovik
