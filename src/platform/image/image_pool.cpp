/*
 * Keeps a stock of images of one size: giveBack puts them in and take moves them out, so an image
 * is never both kept and in use.
 */
#include "platform/image/image_pool.h"

#include <algorithm>

namespace tovik {

Image ImagePool::take(int width, int height) {
    auto it = std::find_if(kept_.begin(), kept_.end(),
                           [&](const Image& kept) { return kept.width() == width && kept.height() == height; });
    if (it == kept_.end()) return Image(width, height);
    Image image = std::move(*it);
    // The moved-from entry still reports its old size but has no pixels, so it must go before
    // another take can match it.
    kept_.erase(it);
    return image;
}

void ImagePool::giveBack(Image image) {
    // The image arrives by value, so a caller has to move it in: a copy the caller kept would make
    // it shared and it would be dropped.
    if (image.empty() || !image.unique()) return;
    // A size change (another video) lets the old frames go.
    if (!kept_.empty() && (kept_.front().width() != image.width() || kept_.front().height() != image.height()))
        kept_.clear();
    if (kept_.size() < most_) kept_.push_back(std::move(image));
}

}  // namespace tovik
