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

// The person matte of a render: a segmenter on every frame when a person
// stands over one of the items' patches on any of 12 frames spread over the
// `duration` (read by `frameAt`); none otherwise.
Treatment::Matte personMatte(const std::vector<Item>& items, const std::function<Image(double)>& frameAt,
                             double duration, const Registration& registration);

}  // namespace tovik::tools::removal
