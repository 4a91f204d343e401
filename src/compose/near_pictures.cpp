/*
 * Keeps decoded frames and film strips by file path and answers which one best stands for a source
 * time. Decoded frames count against a byte budget and the least recently kept go first; strips
 * are outside that budget. `NearFrames` puts this store behind the frame source interface, so a
 * draw is served from memory. One mutex guards the maps, the byte total and the age clock, and it
 * is not recursive, so public methods must not call each other while holding it.
 */
#include "compose/near_pictures.h"

#include "compose/composition.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovik::Composer {

namespace {

std::size_t bytesOf(const Image& image) { return std::size_t(image.stride()) * std::size_t(image.height()); }

// Whether a w × h picture has the shape of `natural`, within a few percent
// (strips and scaled frames round their sides to whole pixels).
bool sameShape(const Image& image, media::PixelSize natural) {
    if (image.empty()) return false;
    if (natural.width <= 0 || natural.height <= 0) return true;
    // A 320 × 180 strip frame of a 1920 × 1088 video differs by about 0.7 % and passes; a 180 ×
    // 320 one does not. An unknown natural size, tested above, accepts any picture that is not
    // empty.
    const double a = double(image.width()) / image.height(), b = double(natural.width) / natural.height;
    return std::abs(a / b - 1) < 0.04;
}

}  // namespace

void NearPictures::keep(const std::string& file, double seconds, Image image, double duration) {
    if (image.empty()) return;
    std::lock_guard lock(mutex_);
    std::vector<Kept>& kept = decoded_[file];
    for (Kept& k : kept)
        if (std::abs(k.seconds - seconds) < 1e-6) {
            // The byte total must drop the old picture before it is replaced, while its size can
            // still be read.
            bytes_ -= bytesOf(k.image);
            bytes_ += bytesOf(image);
            k.image = std::move(image);
            // The longer duration stays, so keeping the same moment again without one does not
            // undo its mark as a full frame.
            k.duration = std::max(k.duration, duration);
            k.age = ++clock_;
            trim();
            return;
        }
    bytes_ += bytesOf(image);
    kept.push_back({std::move(image), seconds, duration, ++clock_});
    trim();
}

// Expects the caller to hold the mutex. It removes the lowest age across all files until the total
// fits, so a single picture larger than the budget is itself removed.
void NearPictures::trim() {
    while (bytes_ > budget_) {
        std::vector<Kept>* from = nullptr;
        std::size_t at = 0;
        for (auto& [file, kept] : decoded_)
            for (std::size_t i = 0; i < kept.size(); ++i)
                if (!from || kept[i].age < (*from)[at].age) from = &kept, at = i;
        if (!from) return;
        bytes_ -= bytesOf((*from)[at].image);
        from->erase(from->begin() + long(at));
    }
}

void NearPictures::setStrip(const std::string& file, double step, std::vector<Image> frames) {
    std::lock_guard lock(mutex_);
    if (!(step > 0) || frames.empty())
        strips_.erase(file);
    else
        strips_[file] = {step, std::move(frames)};
}

void NearPictures::setNatural(const std::string& file, media::PixelSize size) {
    std::lock_guard lock(mutex_);
    naturals_[file] = size;
}

media::PixelSize NearPictures::natural(const std::string& file) const {
    std::lock_guard lock(mutex_);
    auto it = naturals_.find(file);
    return it == naturals_.end() ? media::PixelSize{} : it->second;
}

std::optional<NearPictures::Picture> NearPictures::nearest(const std::string& file, double seconds,
                                                           media::PixelSize natural) const {
    std::lock_guard lock(mutex_);
    std::optional<Picture> best;
    auto consider = [&](const Image& image, double at) {
        if (!sameShape(image, natural)) return;
        if (best) {
            const double d = std::abs(at - seconds), bestD = std::abs(best->seconds - seconds);
            // A clearly farther picture loses; within a nanosecond of a tie the wider one wins,
            // and at equal width the first considered stays.
            if (d > bestD + 1e-9) return;
            if (std::abs(d - bestD) <= 1e-9 && image.width() <= best->image.width()) return;
        }
        best = Picture{image, at};
    };
    if (auto it = decoded_.find(file); it != decoded_.end())
        for (const Kept& k : it->second) consider(k.image, k.seconds);
    if (auto it = strips_.find(file); it != strips_.end()) {
        const StripOf& strip = it->second;
        const long last = long(strip.frames.size()) - 1;
        // Only the strip frames on either side of the time can be nearest. With a step of 2 and a
        // time of 5, frames 2 and 3 are considered, showing 4 and 6 s. The clamp covers times
        // before the start or past the last frame.
        const long k = std::clamp(long(std::floor(seconds / strip.step)), 0L, last);
        for (long i : {k, std::min(k + 1, last)}) consider(strip.frames[size_t(i)], double(i) * strip.step);
    }
    return best;
}

std::optional<NearPictures::Picture> NearPictures::exact(const std::string& file, double seconds,
                                                         media::PixelSize size) const {
    std::lock_guard lock(mutex_);
    auto it = decoded_.find(file);
    if (it == decoded_.end()) return std::nullopt;
    for (const Kept& k : it->second) {
        const media::VideoReader::Frame span{{}, k.seconds, k.duration};
        // Frames kept without a duration are passed over, since the span they stand for is
        // unknown.
        if (k.duration > 0 && span.shows(seconds) && k.image.width() == size.width && k.image.height() == size.height)
            return Picture{k.image, k.seconds};
    }
    return std::nullopt;
}

media::PixelSize NearFrames::natural(const Draw& draw) {
    // Opening a reader of its own would cost the stand-in more than the picture.
    const media::PixelSize known = pictures_.natural(composition_.assets.at(size_t(draw.asset)).url.path());
    // A width of 0 means no size was recorded, and only then is the other source asked.
    return known.width > 0 ? known : naturalSizes_.natural(draw);
}

Image NearFrames::frame(const Draw& draw) {
    const Asset& asset = composition_.assets.at(size_t(draw.asset));
    if (asset.silent) return {};
    // `natural` takes and releases the store's mutex before `nearest` locks it.
    std::optional<NearPictures::Picture> near = pictures_.nearest(asset.url.path(), draw.sourceSeconds, natural(draw));
    if (!near) return {};
    // Set by the first draw that finds a picture and not cleared by later draws that find none.
    found_ = true;
    return std::move(near->image);
}

}  // namespace tovik::Composer
