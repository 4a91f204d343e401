#pragma once
// The preview's threads, apart from any window: frame workers that render
// what the scheduler asks for ahead of the clock, each with its own readers
// kept open for the item and scale, a thread that draws a scrub's stand-ins
// from pictures at hand and never decodes (so a stand-in never waits for a
// worker busy with a decode), and a mixer that keeps the sound about 0.3 s
// ahead of the sound card. The player drives both from the main
// thread; the workers never touch it.
#include "compose/built_fwd.h"
#include "compose/frame_scheduler.h"
#include "compose/near_pictures.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tovik::Composer {

class PreviewFrames {
public:
    // `stillReady` is called on a worker thread when a still frame is done,
    // so that the player shows it without waiting for its next tick.
    PreviewFrames(int workers, double scale, std::function<void()> stillReady);
    ~PreviewFrames();
    PreviewFrames(const PreviewFrames&) = delete;
    PreviewFrames& operator=(const PreviewFrames&) = delete;

    // A new item or scale: the workers open new readers for it.
    void setItem(std::shared_ptr<const Built> built);
    void setScale(double scale);
    // The overlay (by id; none when empty) whose still pictures are drawn as
    // it stands once in: the one the person edits.
    void setEntered(std::string id);
    // The clock as the main thread last read it; wakes the workers.
    void setNow(double now);
    double now() const { return now_.load(); }
    // What the scheduler should make from now on. A still with `quickFirst`
    // (a scrub) shows the nearest picture at hand before its exact frame,
    // and abandons the decode of the still before it.
    enum class Mode { play, still, none };
    void restart(Mode mode, double now, double stillAt = 0, bool quickFirst = false);
    // The pictures a scrub may show at once: the film strips go in here.
    NearPictures& near() { return near_; }
    std::optional<FrameScheduler::Frame> show() { return scheduler_.show(now_.load()); }
    long dropped() const { return scheduler_.dropped(); }

private:
    void work();
    void drawStandIns();

    FrameScheduler scheduler_;
    NearPictures near_;
    std::function<void()> stillReady_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    long epoch_ = 0;  // item and scale: workers reopen their readers when it moves
    std::shared_ptr<const Built> shared_;
    double scale_ = 0.5;
    std::string entered_;
    std::atomic<double> now_{0};
    // When a stand-in's exact job may go.
    std::chrono::steady_clock::time_point exactFrom_;
    std::vector<std::thread> workers_;
};

// Interleaved float samples of the mix from a position, made on a thread of
// its own about `ahead` samples before they are read.
class MixAhead {
public:
    MixAhead(int rate, int channels, std::size_t ahead, std::size_t chunk)
        : rate_(rate), channels_(channels), ahead_(ahead), chunk_(chunk) {}
    ~MixAhead() { stop(); }
    MixAhead(const MixAhead&) = delete;
    MixAhead& operator=(const MixAhead&) = delete;

    void start(std::shared_ptr<const Built> built, double position);
    void stop();
    // Copies up to `want` samples into `out`; the number copied. A mix that
    // fell behind gives fewer, so the caller plays silence and its clock runs on.
    std::size_t read(float* out, std::size_t want);

private:
    void mix(std::shared_ptr<const Built> built, double position);

    int rate_, channels_;
    std::size_t ahead_, chunk_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<float> samples_;
    bool quit_ = false;
    std::thread mixer_;
};

}  // namespace tovik::Composer
