#pragma once
// Images handed back after use and handed out again: a fresh 8 MB frame
// costs more in page faults and clearing than most work done on it. One
// thread at a time.
#include "platform/image/image.h"

#include <cstddef>
#include <vector>

namespace tovik {

class ImagePool {
public:
    explicit ImagePool(std::size_t most) : most_(most) {}

    // An image of that size that nobody else holds. A reused one still shows
    // what was last drawn in it, so the caller writes every pixel; a new one
    // is transparent.
    Image take(int width, int height);
    // Keeps `image` for a later `take` when nobody else holds it (a copy
    // still held elsewhere is never drawn into) and fewer than `most` are
    // kept; images of another size are let go.
    void giveBack(Image image);

private:
    std::size_t most_;
    std::vector<Image> kept_;
};

}  // namespace tovik
