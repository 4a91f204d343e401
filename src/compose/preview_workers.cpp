#include "compose/preview_workers.h"

#include "compose/audio_mixdown.h"
#include "compose/built.h"
#include "compose/renderer.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

namespace tovik::Composer {

namespace {

// The moment the display has to show a stand-in before its exact decode
// starts: started at once, the decoder threads took both processors from
// the main thread showing it, several milliseconds on two cores. The exact
// frame comes as much later.
constexpr auto kShowing = std::chrono::milliseconds(6);

// The canvases a thread drew into, drawn into again once nobody else holds
// them (the display and the scheduler let go). A new canvas is faulted in
// page by page: on a busy machine that took a stand-in's millisecond of
// drawing to ten and more.
class Canvases {
public:
    // A transparent canvas of `size`, as a new one would be.
    Image take(media::PixelSize size) {
        std::erase_if(kept_, [&](const Image& k) { return k.width() != size.width || k.height() != size.height; });
        for (Image& kept : kept_)
            if (kept.unique()) {
                std::memset(kept.data(), 0, std::size_t(kept.stride()) * std::size_t(kept.height()));
                return kept;
            }
        if (kept_.size() >= kMost) kept_.erase(kept_.begin());  // held elsewhere: it goes its own way
        kept_.emplace_back(size.width, size.height);
        return kept_.back();
    }
    // Made ahead, while nothing waits for them: the next frames find them ready.
    void keepAhead(media::PixelSize size) {
        std::erase_if(kept_, [&](const Image& k) { return k.width() != size.width || k.height() != size.height; });
        auto free = std::count_if(kept_.begin(), kept_.end(), [](const Image& k) { return k.unique(); });
        for (; free < kAhead && kept_.size() < kMost; ++free) kept_.emplace_back(size.width, size.height);
    }

private:
    // A still and its stand-in on screen or on their way, and the frames of play.
    static constexpr std::size_t kMost = 5;
    static constexpr long kAhead = 2;
    std::vector<Image> kept_;
};

}  // namespace

PreviewFrames::PreviewFrames(int workers, double scale, std::function<void()> stillReady)
    : stillReady_(std::move(stillReady)), scale_(scale) {
    for (int i = 0; i < std::max(1, workers); ++i) workers_.emplace_back([this] { work(); });
    workers_.emplace_back([this] { drawStandIns(); });
}

PreviewFrames::~PreviewFrames() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void PreviewFrames::setItem(std::shared_ptr<const Built> built) {
    std::lock_guard lock(mutex_);
    shared_ = std::move(built);
    ++epoch_;
}

void PreviewFrames::setScale(double scale) {
    std::lock_guard lock(mutex_);
    scale_ = scale;
    ++epoch_;
}

void PreviewFrames::setEntered(std::string id) {
    std::lock_guard lock(mutex_);
    entered_ = std::move(id);
}

void PreviewFrames::setNow(double now) {
    now_.store(now);
    wake_.notify_all();
}

void PreviewFrames::restart(Mode mode, double now, double stillAt, bool quickFirst) {
    {
        std::lock_guard lock(mutex_);
        now_.store(now);
        if (mode == Mode::play)
            scheduler_.play();
        else if (mode == Mode::still)
            scheduler_.still(stillAt, quickFirst);
        else
            scheduler_.reset();
    }
    wake_.notify_all();
}

void PreviewFrames::work() {
    long epoch = -1;
    std::shared_ptr<const Built> built;
    std::unique_ptr<ReaderFrames> frames;
    Canvases canvases;
    long madeFor = -1;  // the epoch the canvases were made ahead for while idle
    double scale = 1;
    std::string entered;
    for (;;) {
        std::optional<FrameScheduler::Job> job;
        {
            std::unique_lock lock(mutex_);
            const auto ready = [&] {
                if (quit_) return true;
                if (scheduler_.holdsForDisplay() && std::chrono::steady_clock::now() >= exactFrom_) scheduler_.letGo();
                job = scheduler_.take(now_.load());
                return job.has_value();
            };
            // One wait at a time: a stand-in coming in moves the time to look again.
            if (!ready()) {
                const auto idle = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
                wake_.wait_until(lock, scheduler_.holdsForDisplay() ? std::min(exactFrom_, idle) : idle);
                ready();
            }
            if (quit_) return;
            if (!job) {
                // An idle worker makes its canvases for the item ahead.
                if (shared_ && madeFor != epoch_) {
                    madeFor = epoch_;
                    const media::PixelSize size = renderSize(*shared_, scale_);
                    lock.unlock();
                    canvases.keepAhead(size);
                }
                continue;
            }
            // Only stills show the edited item as it stands once in; play shows its way in.
            entered = job->index < 0 ? entered_ : std::string();
            if (epoch != epoch_) {
                // Readers stay open for the item; a new item or scale opens new ones.
                epoch = epoch_, built = shared_, scale = scale_;
                frames.reset();
                // Two decoder threads each: a still decodes alone while the
                // other worker waits, and frame threads give it both cores.
                if (built) frames = std::make_unique<ReaderFrames>(built->composition, scale, 2);
            }
        }
        Image image;
        if (built) try {
                const long generation = job->generation;
                frames->setCancelled([this, generation] { return scheduler_.generation() != generation; });
                frames->keepPictures(&near_, job->index < 0);
                image = canvases.take(renderSize(*built, scale));
                renderFrame(*built, ticks(job->seconds), *frames, scale, image, entered);
            } catch (const media::Cancelled&) {
                continue;  // a newer position took its place
            } catch (const std::exception&) {
                // A source that does not read shows black, as the export would fail on it.
                image = {};
            }
        scheduler_.done(*job, std::move(image), now_.load());
        if (job->index < 0 && stillReady_) stillReady_();
        if (frames) try {
                frames->handKeyFrames();
            } catch (const std::exception&) {
                // A key frame that does not convert is only a stand-in less.
            }
        if (built) canvases.keepAhead(renderSize(*built, scale));
    }
}

void PreviewFrames::drawStandIns() {
    long epoch = -1;
    std::shared_ptr<const Built> built;
    // Natural sizes come from the workers' readers; this one opens a reader
    // only for a file none of them opened yet.
    std::unique_ptr<ReaderFrames> sizes;
    Canvases canvases;
    double scale = 1;
    std::string entered;
    for (;;) {
        std::optional<FrameScheduler::Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(20), [&] {
                if (quit_) return true;
                job = scheduler_.takeStandIn();
                return job.has_value();
            });
            if (quit_) return;
            if (epoch != epoch_) {
                epoch = epoch_, built = shared_, scale = scale_;
                sizes.reset();
                if (built) {
                    sizes = std::make_unique<ReaderFrames>(built->composition, scale, 1);
                    sizes->keepPictures(&near_);
                }
                lock.unlock();
                if (built) canvases.keepAhead(renderSize(*built, scale));
                lock.lock();
            }
            if (!job) continue;
            entered = entered_;
        }
        Image image;
        if (built) try {
                image = canvases.take(renderSize(*built, scale));
                NearFrames near(built->composition, near_, *sizes);
                renderFrame(*built, ticks(job->seconds), near, scale, image, entered);
                if (!near.found()) image = {};  // nothing at hand: the picture shown stays
            } catch (const std::exception&) {
                image = {};
            }
        {
            // Under the workers' lock, so a worker about to wait sees the hold and its end.
            std::lock_guard lock(mutex_);
            exactFrom_ = std::chrono::steady_clock::now() + kShowing;
            scheduler_.done(*job, std::move(image), now_.load());
        }
        wake_.notify_all();
        if (stillReady_) stillReady_();
        if (built) canvases.keepAhead(renderSize(*built, scale));
    }
}

void MixAhead::start(std::shared_ptr<const Built> built, double position) {
    stop();
    {
        std::lock_guard lock(mutex_);
        samples_.clear();
        quit_ = false;
    }
    mixer_ = std::thread([this, built = std::move(built), position]() mutable { mix(std::move(built), position); });
}

void MixAhead::stop() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (mixer_.joinable()) mixer_.join();
}

std::size_t MixAhead::read(float* out, std::size_t want) {
    std::size_t got = 0;
    {
        std::lock_guard lock(mutex_);
        got = std::min(want, samples_.size());
        std::copy_n(samples_.begin(), got, out);
        samples_.erase(samples_.begin(), samples_.begin() + std::ptrdiff_t(got));
    }
    wake_.notify_all();
    return got;
}

void MixAhead::mix(std::shared_ptr<const Built> built, double position) {
    try {
        AudioMixdown mixdown(*built, {rate_, channels_});
        mixdown.seek(ticks(position));
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return quit_ || samples_.size() < ahead_ * std::size_t(channels_); });
                if (quit_) return;
            }
            std::vector<float> chunk = mixdown.read(chunk_);
            std::lock_guard lock(mutex_);
            samples_.insert(samples_.end(), chunk.begin(), chunk.end());
        }
    } catch (const std::exception&) {
        // A source that stops reading leaves the rest silent.
    }
}

}  // namespace tovik::Composer
