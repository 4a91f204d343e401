/*
 * Runs camera and microphone feeds whose callbacks keep the newest picture and, while a take runs,
 * write into one movie file. `configure` opens the feeds, `startTake` installs a writer in the
 * shared state, and `finishTake` takes it out again and completes the file. A take is running
 * exactly while that shared writer is set. The feeds' threads and the calling thread meet only in
 * `Shared`, under its lock.
 */
#include "audio/capture_session.h"

#include "document/tovik_error.h"
#include "platform/capture/feed.h"
#include "platform/media/movie_writer.h"

#include <cmath>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace tovik {

// What the feeds' threads and the main thread share.
struct CaptureSession::Shared {
    mutable std::mutex lock;
    std::optional<Image> picture;
    // The running take.
    std::unique_ptr<media::MovieWriter> writer;
    std::filesystem::path target;
    bool withVideo = false;
    bool withSound = false;
    std::optional<double> videoStart;  // the camera's clock at the take's first picture
    // Starts at -1 so that the take's first picture, which lands at 0, passes the `at <=
    // lastVideo` test.
    double lastVideo = -1;
    long frames = 0;
    long samples = 0;
    // The first write error of either side; once set, both sides stop writing, while the preview
    // picture keeps being refreshed.
    std::optional<std::string> failure;

    static constexpr int fps = 30;

    void picturesIn(const Image& image, double seconds) {
        std::lock_guard hold(lock);
        picture = image;
        if (!writer || !withVideo || failure) return;
        if (!videoStart) videoStart = seconds;
        // Take time counts from the first picture and snaps to the 1/30 s grid: pictures 0.040 s
        // and 0.045 s after it give 1.2 and 1.35 steps, both round to step 1, and the second is
        // dropped.
        double at = std::round((seconds - *videoStart) * fps) / fps;
        if (at <= lastVideo) return;  // two pictures on one grid step: keep the first
        try {
            writer->writeVideo(image, at);
            lastVideo = at;
            ++frames;
        } catch (const TovikError& e) {
            failure = e.what();
        }
    }

    void soundIn(std::span<const float> mono) {
        std::lock_guard hold(lock);
        if (!writer || !withSound || failure) return;
        try {
            writer->writeAudio(mono);
            samples += long(mono.size());
        } catch (const TovikError& e) {
            failure = e.what();
        }
    }
};

struct CaptureSession::Feeds {
    std::unique_ptr<capture::Feed> camera;
    std::unique_ptr<capture::Feed> mic;
    int width = 0, height = 0;  // of the camera's pictures, once one came
};

CaptureSession::CaptureSession() : shared_(std::make_shared<Shared>()), feeds_(std::make_unique<Feeds>()) {}

CaptureSession::~CaptureSession() {
    close();
}

void CaptureSession::configure(const std::optional<capture::Device>& camera, const std::optional<capture::Device>& mic) {
    if (recording()) return;
    close();
    lastFailure_.reset();
    // The callbacks hold the shared state weakly, so a feed doesn't keep it alive; a delivery
    // after it is gone does nothing.
    std::weak_ptr<Shared> weak = shared_;
    if (camera) {
        try {
            capture::Feed::Sinks sinks;
            sinks.picture = [weak](const Image& image, double seconds) {
                if (auto s = weak.lock()) s->picturesIn(image, seconds);
            };
            feeds_->camera = std::make_unique<capture::Feed>(*camera, capture::Feed::Kind::camera, std::move(sinks));
        } catch (const TovikError& e) {
            lastFailure_ = e.what();
        }
    }
    if (mic) {
        try {
            capture::Feed::Sinks sinks;
            sinks.sound = [weak](std::span<const float> mono, double) {
                if (auto s = weak.lock()) s->soundIn(mono);
            };
            feeds_->mic = std::make_unique<capture::Feed>(*mic, capture::Feed::Kind::microphone, std::move(sinks));
        } catch (const TovikError& e) {
            // Replaces the camera's sentence when both devices fail to open.
            lastFailure_ = e.what();
        }
    }
}

// Ends a running take first, so its file is completed, though its `Take` result is dropped. The
// lock is taken only once the feeds are gone: a feed's thread may be waiting for it in a callback,
// and joining that thread with the lock held would never end.
void CaptureSession::close() {
    if (recording()) finishTake();
    // Joined here, before anything they write into can go.
    feeds_->camera.reset();
    feeds_->mic.reset();
    std::lock_guard hold(shared_->lock);
    shared_->picture.reset();
}

bool CaptureSession::hasCamera() const { return feeds_->camera != nullptr; }
bool CaptureSession::hasMicrophone() const { return feeds_->mic != nullptr; }

std::optional<Image> CaptureSession::picture() const {
    std::lock_guard hold(shared_->lock);
    return shared_->picture;
}

void CaptureSession::startTake(const std::filesystem::path& target, int soundBitRate) {
    if (recording()) return;
    if (!hasCamera() && !hasMicrophone())
        throw TovikError("Nenhuma câmera ou microfone ligado para gravar", target.string());
    media::MovieWriter::Settings settings;
    if (hasCamera()) {
        // The size of the pictures the camera gives now; a first picture may
        // still be on its way, so wait for it briefly.
        std::optional<Image> first;
        // At most 200 waits of 10 ms, so about 2 s during which the calling thread is blocked.
        for (int i = 0; i < 200 && !(first = picture()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!first) throw TovikError("A câmera não mandou imagem", target.string());
        media::MovieWriter::VideoSettings video;
        video.width = first->width();
        video.height = first->height();
        video.frameRate = {Shared::fps, 1};
        video.quality = 20;
        settings.video = video;
    }
    if (hasMicrophone()) settings.audio = media::MovieWriter::AudioSettings{capture::Feed::sampleRate, 1, soundBitRate};
    // Made before the lock is taken, so the feeds aren't held up meanwhile, and if it throws, the
    // shared state is still without a writer.
    auto writer = std::make_unique<media::MovieWriter>(target, settings);
    std::lock_guard hold(shared_->lock);
    // The writer and the reset counters change under one lock, so no callback can write into the
    // new file with the last take's clock or failure.
    shared_->writer = std::move(writer);
    shared_->target = target;
    shared_->withVideo = settings.video.has_value();
    shared_->withSound = settings.audio.has_value();
    shared_->videoStart.reset();
    shared_->lastVideo = -1;
    shared_->frames = 0;
    shared_->samples = 0;
    shared_->failure.reset();
}

bool CaptureSession::recording() const {
    std::lock_guard hold(shared_->lock);
    return shared_->writer != nullptr;
}

double CaptureSession::takeSeconds() const {
    std::lock_guard hold(shared_->lock);
    if (!shared_->writer) return 0;
    if (shared_->withSound) return double(shared_->samples) / capture::Feed::sampleRate;
    // The last picture lasts one frame too: with it at 1.0 s the take is about 1.033 s long.
    return shared_->lastVideo < 0 ? 0 : shared_->lastVideo + 1.0 / Shared::fps;
}

CaptureSession::Take CaptureSession::finishTake() {
    std::unique_ptr<media::MovieWriter> writer;
    Take take;
    bool empty = false;
    {
        std::lock_guard hold(shared_->lock);
        if (!shared_->writer) return {{}, 0, "Nenhuma gravação em andamento"};
        // From here `recording()` is false and callbacks skip writing; the feeds stay open and the
        // preview goes on.
        writer = std::move(shared_->writer);
        take.file = shared_->target;
        take.failure = shared_->failure;
        take.seconds = shared_->withSound ? double(shared_->samples) / capture::Feed::sampleRate
                                          : shared_->lastVideo + 1.0 / Shared::fps;
        // One chosen side that delivered nothing is enough to mark the take empty, even when the
        // other side wrote.
        empty = (shared_->withVideo && shared_->frames == 0) || (shared_->withSound && shared_->samples == 0);
    }
    // The writer is out of the feeds' reach now; it finishes on this thread.
    if (empty && !take.failure) take.failure = "A gravação não recebeu imagem nem som";
    if (take.failure) {
        writer.reset();  // the partial goes with it: no empty take is left
        return take;
    }
    try {
        writer->finish();
    } catch (const TovikError& e) {
        // The take still carries its file path and seconds here, so a caller has to look at
        // `failure` first.
        take.failure = e.what();
    }
    return take;
}

}  // namespace tovik
