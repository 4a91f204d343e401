#include "compose/style_galleries.h"

#include "compose/fonts.h"
#include "compose/style_samples.h"
#include "document/caption_style.h"
#include "document/text_presets.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tovik {

namespace {

// The cores this process may run on (a `taskset` limit included).
int usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Samples drawn once: whoever comes first (a worker or the reader) claims
// the next position, so nothing is drawn twice and the reader never waits
// for a sample nobody has started.
class SampleSet {
public:
    SampleSet(int count, std::function<Image(int)> draw) : images_(size_t(count)), draw_(std::move(draw)) {
        // The font tables are made before any worker starts, so they outlive
        // this set (statics go in reverse order) and a worker still drawing
        // at exit never meets a freed table.
        Composer::fonts();
        Composer::installedFamily(Composer::kSystemFamily);
    }
    ~SampleSet() {
        stop_ = true;
        for (std::thread& t : workers_) t.join();
    }

    // Starts one worker per spare core (at least one), once.
    void warm() {
        std::lock_guard lock(mutex_);
        if (!workers_.empty()) return;
        const int n = std::clamp(usableCores() - 1, 1, 4);
        for (int i = 0; i < n; ++i) workers_.emplace_back([this] { drawAll(); });
    }

    const std::vector<Image>& all() {
        if (done_ == int(images_.size())) return images_;
        warm();
        drawAll();
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return done_ == int(images_.size()); });
        return images_;
    }

private:
    void drawAll() {
        for (int i = next_++; i < int(images_.size()) && !stop_; i = next_++) {
            Image image;
            try {
                image = draw_(i);
            } catch (...) {
                // A sample that fails to draw shows as an empty tile.
            }
            std::lock_guard lock(mutex_);
            images_[size_t(i)] = std::move(image);
            ++done_;
            if (done_ == int(images_.size())) finished_.notify_all();
        }
    }

    std::vector<Image> images_;
    std::function<Image(int)> draw_;
    std::atomic<int> next_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::thread> workers_;
};

SampleSet& captionSet() {
    static SampleSet set(int(CaptionStyle::presets().size()), [](int i) {
        const CaptionPreset& preset = CaptionStyle::presets()[size_t(i)];
        return Composer::captionSample(preset.style, preset.font, "Seu estilo aqui");
    });
    return set;
}

SampleSet& textSet() {
    static SampleSet set(int(TextPreset::all().size()), [](int i) {
        Overlay overlay = TextGallery::sampleOverlay();
        TextPreset::all()[size_t(i)].apply(overlay);
        return Composer::textSample(overlay, std::nullopt);
    });
    return set;
}

}  // namespace

const std::vector<Image>& CaptionGallery::samples() { return captionSet().all(); }
void CaptionGallery::warm() { captionSet().warm(); }

const std::vector<Image>& TextGallery::samples() { return textSet().all(); }
void TextGallery::warm() { textSet().warm(); }

Overlay TextGallery::sampleOverlay() {
    Overlay overlay;
    overlay.kind = Overlay::Kind::text;
    overlay.sourceStart = 0;
    overlay.duration = 1;
    overlay.text = "Seu texto";
    overlay.y = 0.75;
    overlay.scale = 1.25;
    return overlay;
}

}  // namespace tovik
