#pragma once
// Which preview frames to render and which to show, without threads or
// widgets: render workers take jobs and hand in pictures, the display asks at
// each tick what to show. While playing, workers render a few frames ahead of
// the clock; a frame that is late when asked for is skipped and one that comes
// in late is thrown away, never queued, so a slow frame costs that frame and
// playback stays on time. A still (a seek or a paused item) is the frame at
// exactly its time; a still asked with a quick picture first also hands out a
// job for a stand-in made from pictures at hand, shown until the exact frame
// replaces it and never after. A new still, play or reset starts a new
// generation, which a worker may watch to abandon a job that is no longer
// wanted. All members are safe to call from any thread.
#include "compose/time_base.h"
#include "platform/image/image.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace tovik::Composer {

class FrameScheduler {
public:
    struct Job {
        long generation = 0;
        std::int64_t index = -1;  // frame number while playing; -1 for a still
        double seconds = 0;       // the timeline time to render
        double takenAt = 0;       // the clock when a worker took it
        bool quick = false;       // a still's stand-in from pictures at hand
    };
    struct Frame {
        Image image;
        double seconds = 0;
        std::int64_t index = -1;
        bool exact = true;  // false: a stand-in while a still's exact frame decodes
    };

    explicit FrameScheduler(Composer::FrameRate rate = {30, 1}, int ahead = 3);

    // Playing forward from the clock's position: frames on the rate's grid.
    void play();
    // Paused on the frame at exactly `seconds`; with `quickFirst`, a stand-in
    // job is handed out first (`takeStandIn`), and the exact one only once
    // the stand-in is in and `letGo` says the display had its moment to show
    // it: neither the stand-in (a millisecond or two) nor the display showing
    // it waits behind the exact frame's decoder threads for a processor.
    void still(double seconds, bool quickFirst = false);
    // Whether a stand-in is in and its exact job waits for `letGo`.
    bool holdsForDisplay() const;
    void letGo();
    // Forgets every job and frame (a new item, a new scale).
    void reset();

    // The next frame a worker should render when the clock reads `now`;
    // nothing when the queue is full or there is nothing to do. Workers aim
    // at the frame that will be due when they finish, by the recent cost of
    // a frame, so a source slower than the frame rate still shows every
    // frame it can.
    std::optional<Job> take(double now);
    // The stand-in job of the still, for the one who draws stand-ins and
    // nothing else, so it never waits for a worker busy decoding.
    std::optional<Job> takeStandIn();
    // A worker's picture for `job`, kept only when still wanted at `now`.
    void done(const Job& job, Image image, double now);
    // The frame to show at `now`; nothing when the one shown stays.
    std::optional<Frame> show(double now);

    // Frames of the grid passed over without being shown while playing.
    long dropped() const;
    long shown() const;
    // Lock-free: workers ask it between packets.
    long generation() const { return current_.load(std::memory_order_relaxed); }
    std::int64_t indexAt(double seconds) const;

private:
    mutable std::mutex mutex_;
    Composer::FrameRate rate_;
    int ahead_;
    long generation_ = 0;
    std::atomic<long> current_{0};  // generation_, for readers without the lock
    void advance() {
        current_.store(++generation_, std::memory_order_relaxed);
        quickOut_ = false;
        heldForDisplay_ = false;
    }
    bool playing_ = false;
    std::optional<Job> still_;     // the still to render, until taken
    std::optional<Job> quick_;     // its stand-in, handed out first
    bool quickOut_ = false;        // the stand-in was handed out and is not in yet
    bool heldForDisplay_ = false;  // the stand-in is in; the exact job waits for letGo
    bool exactLanded_ = false;     // this generation's exact still came in
    std::optional<Frame> stillFrame_;
    std::int64_t next_ = 0;        // next index to hand out
    std::int64_t lastShown_ = -1;
    std::map<std::int64_t, Image> ready_;
    long inFlight_ = 0;
    double cost_ = 0;  // recent time to render a frame, in clock seconds
    long dropped_ = 0, shown_ = 0;
};

}  // namespace tovik::Composer
