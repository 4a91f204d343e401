#include "compose/style_galleries.h"

#include "compose/fonts.h"
#include "compose/style_samples.h"
#include "document/caption_style.h"
#include "document/text_presets.h"
#include "platform/threads/processors.h"


#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tovik {

namespace {

// Samples drawn once. The samples of one font family form a group, drawn
// by one thread: each thread has its own text context, so a family loaded by
// two threads would be loaded twice. Whoever comes first (a worker or the
// reader) claims the next group, so nothing is drawn twice and the reader
// never waits for a group nobody has started.
class SampleSet {
public:
    SampleSet(const std::vector<std::optional<std::string>>& families, std::function<Image(int)> draw)
        : images_(families.size()), draw_(std::move(draw)) {
        // The font tables are made before any worker starts, so they outlive
        // this set (statics go in reverse order) and a worker still drawing
        // at exit never meets a freed table.
        Composer::fonts();
        Composer::installedFamily(Composer::kSystemFamily);
        std::vector<std::optional<std::string>> seen;
        for (size_t i = 0; i < families.size(); ++i) {
            auto at = std::find(seen.begin(), seen.end(), families[i]);
            if (at == seen.end()) {
                seen.push_back(families[i]);
                groups_.emplace_back();
                at = seen.end() - 1;
            }
            groups_[size_t(at - seen.begin())].push_back(int(i));
        }
    }
    ~SampleSet() {
        stop_ = true;
        for (std::thread& t : workers_) t.join();
    }

    // Starts one worker per spare core (at least one), once.
    void warm() {
        std::lock_guard lock(mutex_);
        if (!workers_.empty()) return;
        const int n = std::clamp(int(threads::usableProcessors()) - 1, 1, 4);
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
        for (size_t g = next_++; g < groups_.size() && !stop_; g = next_++) {
            for (int i : groups_[g]) {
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
    }

    std::vector<Image> images_;
    std::vector<std::vector<int>> groups_;  // positions by font family, in table order
    std::function<Image(int)> draw_;
    std::atomic<size_t> next_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::thread> workers_;
};

std::vector<std::optional<std::string>> captionFamilies() {
    std::vector<std::optional<std::string>> families;
    for (const CaptionPreset& preset : CaptionStyle::presets()) families.push_back(preset.font);
    return families;
}

std::vector<std::optional<std::string>> textFamilies() {
    std::vector<std::optional<std::string>> families;
    for (const TextPreset& preset : TextPreset::all()) families.push_back(preset.font);
    return families;
}

SampleSet& captionSet() {
    static SampleSet set(captionFamilies(), [](int i) {
        const CaptionPreset& preset = CaptionStyle::presets()[size_t(i)];
        return Composer::captionSample(preset.style, preset.font, "Seu estilo aqui");
    });
    return set;
}

SampleSet& textSet() {
    static SampleSet set(textFamilies(), [](int i) {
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
