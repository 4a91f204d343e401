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

Treatment::Matte personMatte(const std::vector<Item>& items, const std::function<Image(double)>& frameAt,
                             double duration, const Registration& registration) {
    // Whether a person ever stands over a patch, from 12 frames spread over
    // the video; only then is every frame segmented.
    // Each key is followed over the samples, so that a matte lying only on
    // what the key saw (the object taken for a person) sets nothing.
    bool personFlag = false;
    std::vector<Key> sampled;
    for (const Item& item : items) sampled.push_back(item.chave);
    for (int k = 0; k < 12; ++k) {
        const Image sample = frameAt(duration * k / 12);
        for (Key& key : sampled) follow(key, sample, false, registration);
        if (personFlag) continue;
        // Segmenting a frame costs a third of a second; where every key's
        // place is as it was, no person can stand over it.
        if (std::all_of(sampled.begin(), sampled.end(), [&](const Key& key) { return placeUnchanged(key, sample); }))
            continue;
        const auto found = backdrop::classicalSegmenter(1)->next(sample);
        if (!found || personFlag) continue;
        const GreyPlane matte = retouch::scaled(*found, sample.width(), sample.height(), retouch::Scaling::linear);
        for (const Key& key : sampled)
            if (planeMean(*inFront(matte, key, sample), movedBy(key.lugar, wholeAway(key.est.dx), wholeAway(key.est.dy))) >
                0.004) {
                personFlag = true;
                break;
            }
    }
    Treatment::Matte person;
    if (personFlag) {
        std::shared_ptr<backdrop::PersonSegmenter> segmenter = backdrop::classicalSegmenter();
        person = [segmenter](const Image& frame) -> std::optional<GreyPlane> {
            auto found = segmenter->next(frame);
            if (!found) return std::nullopt;
            return retouch::scaled(*found, frame.width(), frame.height(), retouch::Scaling::linear);
        };
    }
    return person;
}

}  // namespace tovik::tools::removal
