#pragma once
// A size in whole pixels.

namespace tovik::media {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

}  // namespace tovik::media
