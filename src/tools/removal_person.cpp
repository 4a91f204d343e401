#include "tools/removal_person.h"
#include "tools/pixel_boxes.h"

#include "tools/backdrop.h"

#include <algorithm>

namespace tovik::tools::removal {

double planeMean(const GreyPlane& plane, PixelBox box) {
    const PixelBox b = cutTo(box, plane.width, plane.height);
    if (isEmpty(b)) return 0;
    double sum = 0;
    for (int y = b.y; y < b.y + b.h; ++y)
        for (int x = b.x; x < b.x + b.w; ++x) sum += plane.at(x, y);
    return sum / (255.0 * b.w * b.h);
}

namespace {

// The key's place on this frame, moved as the key has moved and cut to the frame.
PixelBox placeNow(const Key& key, const Image& frame) {
    return cutTo(movedBy(key.lugar, wholeAway(key.est.dx), wholeAway(key.est.dy)), frame.width(), frame.height());
}

// Which pixels of the place `at` (placeNow's) changed since the key was made;
// none where the key keeps no picture of it.
std::optional<GreyPlane> changedSince(const Key& key, const Image& frame, const PixelBox& at) {
    if (!key.ref) return std::nullopt;
    const retouch::Area refPart{at.x - key.lugar.x - wholeAway(key.est.dx), at.y - key.lugar.y - wholeAway(key.est.dy),
                                at.w, at.h};
    if (refPart.x < 0 || refPart.y < 0 || refPart.x + refPart.w > key.ref->width ||
        refPart.y + refPart.h > key.ref->height)
        return std::nullopt;
    const GreyPlane now = retouch::grey(retouch::cropped(frame, {at.x, at.y, at.w, at.h}));
    return retouch::changed(now, retouch::cropped(*key.ref, refPart), 7, 28);
}

}  // namespace

std::shared_ptr<const GreyPlane> inFront(const GreyPlane& person, const Key& key, const Image& frame) {
    auto out = std::make_shared<GreyPlane>(person);
    const PixelBox at = placeNow(key, frame);
    if (isEmpty(at) || planeMean(person, at) <= 0) return out;
    const std::optional<GreyPlane> change = changedSince(key, frame, at);
    if (!change) return out;
    for (int y = 0; y < at.h; ++y)
        for (int x = 0; x < at.w; ++x)
            if (!change->at(x, y)) out->at(at.x + x, at.y + y) = 0;
    return out;
}

std::optional<double> placeChange(const Key& key, const Image& frame) {
    const PixelBox at = placeNow(key, frame);
    if (isEmpty(at)) return std::nullopt;
    const std::optional<GreyPlane> change = changedSince(key, frame, at);
    if (!change) return std::nullopt;
    const auto changed = std::count_if(change->bytes.begin(), change->bytes.end(), [](std::uint8_t v) { return v != 0; });
    return double(changed) / double(change->bytes.size());
}

bool placeUnchanged(const Key& key, const Image& frame) {
    const PixelBox at = placeNow(key, frame);
    if (isEmpty(at)) return true;
    const std::optional<GreyPlane> change = changedSince(key, frame, at);
    return change && std::none_of(change->bytes.begin(), change->bytes.end(), [](std::uint8_t v) { return v != 0; });
}

namespace {

std::optional<GreyPlane> segmentOnce(const Image& frame) {
    const auto found = backdrop::classicalSegmenter(1)->next(frame);
    if (!found) return std::nullopt;
    return retouch::scaled(*found, frame.width(), frame.height(), retouch::Scaling::linear);
}

}  // namespace

PersonCheck::PersonCheck(const std::vector<Item>& items, double duration, double period, Registration registration,
                         Treatment::Matte segment)
    : duration_(std::max(duration, 0.0)), period_(std::max(period, 1e-6)), registration_(std::move(registration)),
      segment_(segment ? std::move(segment) : Treatment::Matte(segmentOnce)) {
    for (const Item& item : items) keys_.push_back(item.chave);
}

bool PersonCheck::look(const Image& frame, double seconds) {
    if (done() || sampleTime(next_) >= seconds + period_ - 1e-6) return found_;
    // Several samples on one frame (a very short video) look at it once.
    while (next_ < kSamples && sampleTime(next_) < seconds + period_ - 1e-6) ++next_;
    // Each key is followed over the samples, so that a matte lying only on
    // what the key saw (the object taken for a person) sets nothing.
    for (Key& key : keys_) follow(key, frame, false, registration_);
    // Segmenting a frame costs a third of a second; where every key's place
    // is as it was, no person can stand over it.
    if (std::all_of(keys_.begin(), keys_.end(), [&](const Key& key) { return placeUnchanged(key, frame); }))
        return false;
    const std::optional<GreyPlane> matte = segment_(frame);
    if (!matte || matte->width != frame.width() || matte->height != frame.height()) return false;
    for (const Key& key : keys_)
        if (planeMean(*inFront(*matte, key, frame), movedBy(key.lugar, wholeAway(key.est.dx), wholeAway(key.est.dy))) >
            0.004)
            return found_ = true;
    return false;
}

Treatment::Matte everyFrameMatte() {
    std::shared_ptr<backdrop::PersonSegmenter> segmenter = backdrop::classicalSegmenter();
    return [segmenter](const Image& frame) -> std::optional<GreyPlane> {
        auto found = segmenter->next(frame);
        if (!found) return std::nullopt;
        return retouch::scaled(*found, frame.width(), frame.height(), retouch::Scaling::linear);
    };
}

}  // namespace tovik::tools::removal
