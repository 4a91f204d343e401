#pragma once
// A picture in memory: premultiplied 8-bit BGRA, Cairo's ARGB32 layout on a
// little-endian machine (bytes B, G, R, A; colour already multiplied by
// alpha). Rows are `stride` bytes apart (a multiple of 64, so SIMD loops and
// libswscale can run whole lines). Copies of an Image share one pixel
// buffer; write only into an image you made or `clone`d, and hand it to
// other threads only when nobody writes into it any more.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tovik {

class Image {
public:
    // An empty image (no pixels); `empty()` is true.
    Image() = default;
    // A new image of width × height, fully transparent. Throws
    // std::invalid_argument for a negative or huge size.
    Image(int width, int height);

    int width() const noexcept { return width_; }
    int height() const noexcept { return height_; }
    int stride() const noexcept { return stride_; }
    bool empty() const noexcept { return width_ == 0 || height_ == 0; }

    std::uint8_t* data() noexcept { return pixels_.get(); }
    const std::uint8_t* data() const noexcept { return pixels_.get(); }
    std::uint8_t* row(int y) noexcept { return pixels_.get() + std::ptrdiff_t(y) * stride_; }
    const std::uint8_t* row(int y) const noexcept { return pixels_.get() + std::ptrdiff_t(y) * stride_; }
    // One pixel as 0xAARRGGBB (Cairo's view of ARGB32).
    std::uint32_t pixel(int x, int y) const noexcept;

    // A deep copy with its own pixel buffer.
    Image clone() const;
    // True when no other Image shares these pixels, so writing into them
    // cannot be seen elsewhere (buffer pools reuse such images).
    bool unique() const noexcept { return pixels_.use_count() == 1; }
    // True when `other` has the same size and the same visible pixels
    // (padding at the end of rows is ignored).
    bool samePixels(const Image& other) const noexcept;

private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::shared_ptr<std::uint8_t[]> pixels_;
};

}  // namespace tovik
