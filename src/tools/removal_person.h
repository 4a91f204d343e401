#pragma once
// The person check of a removal: where a person stands in front of a patch,
// the patch stays behind them.
#include "tools/removal.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tovik::tools::removal {

// The share (0–1) of a frame-sized plane's value over a box.
double planeMean(const GreyPlane& plane, PixelBox box);

// The person matte without the pixels where the key's place still shows
// what it showed when the key was made: there nothing stands in front, the
// segmenter took the object itself (or its surroundings) for a person, and
// the patch must still cover it.
std::shared_ptr<const GreyPlane> inFront(const GreyPlane& person, const Key& key, const Image& frame);

// Whether the key's place on the frame shows what it showed when the key was
// made (or lies outside the frame): then no matte can put a person in front
// of it, as inFront clears every unchanged pixel.
bool placeUnchanged(const Key& key, const Image& frame);
// The share (0–1) of the key's place on the frame that changed since the key
// was made; nothing where that is not known or the place misses the frame.
std::optional<double> placeChange(const Key& key, const Image& frame);

// Whether a person ever stands over one of the items' patches, judged on 12
// frames spread over the video (at duration × k / 12, k = 0 … 11), with each
// key followed from sample to sample. The frames are handed in order, and a
// sample is looked at on the frame that shows its time (`period` is how long
// each frame shows), so any run of frames in order serves. `segment` gives
// a frame-sized person matte (none: a segmenter of the built-in kind, made
// for each sample that needs one).
class PersonCheck {
public:
    PersonCheck(const std::vector<Item>& items, double duration, double period, Registration registration,
                Treatment::Matte segment = {});
    // Looks at the frame shown from `seconds` when a sample falls on it;
    // true once a sample has shown a person over a patch.
    bool look(const Image& frame, double seconds);
    bool found() const { return found_; }
    // Whether every sample has been looked at (or a person found).
    bool done() const { return found_ || next_ >= kSamples; }
    // The time of sample k.
    double sampleTime(int k) const { return duration_ * k / kSamples; }
    static constexpr int kSamples = 12;

private:
    std::vector<Key> keys_;
    double duration_, period_;
    Registration registration_;
    Treatment::Matte segment_;
    int next_ = 0;
    bool found_ = false;
};

// A segmenter on every frame, its matte frame-sized.
Treatment::Matte everyFrameMatte();

}  // namespace tovik::tools::removal
