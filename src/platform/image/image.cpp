/*
 * Allocates, copies and compares pixel buffers whose rows are padded to a whole number of 64-byte
 * steps. The buffer is made first and the size fields are set after it, so an image has either no
 * pixels and zero sizes or a full buffer that matches them.
 */
#include "platform/image/image.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace tovik {

namespace {

// Rows start on 64-byte boundaries so vector code never straddles a row.
constexpr int kAlignment = 64;

// Memory from the aligned operator new[] has to go back through the delete that takes the same
// alignment; a shared_ptr's default delete[] would not match it.
struct AlignedDelete {
    void operator()(std::uint8_t* p) const noexcept { ::operator delete[](p, std::align_val_t(kAlignment)); }
};

}  // namespace

Image::Image(int width, int height) {
    if (width < 0 || height < 0)
        throw std::invalid_argument("Image: negative size");
    // Leaves all fields at their defaults, so asking for 0 × 50 gives a height of 0 as well.
    if (width == 0 || height == 0)
        return;
    // Keeps the stride sum below within int, where an overflow would be undefined.
    if (width > (std::numeric_limits<int>::max() - kAlignment) / 4)
        throw std::invalid_argument("Image: largura demais");
    // Rounds up to the next multiple of 64: a width of 17 needs 68 bytes, and (68 + 63) / 64 * 64
    // gives 128.
    int stride = (width * 4 + kAlignment - 1) / kAlignment * kAlignment;
    std::size_t bytes = std::size_t(stride) * std::size_t(height);
    // Dividing back shows whether the product wrapped; the second test caps one image at 16 GiB.
    if (bytes / std::size_t(stride) != std::size_t(height) || bytes > (std::size_t(1) << 34))
        throw std::invalid_argument("Image: grande demais");
    auto* raw = static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t(kAlignment)));
    std::memset(raw, 0, bytes);
    // If the shared_ptr cannot allocate its control block it runs the deleter on raw, so the
    // buffer does not leak.
    pixels_ = std::shared_ptr<std::uint8_t[]>(raw, AlignedDelete{});
    width_ = width;
    height_ = height;
    stride_ = stride;
}

std::uint32_t Image::pixel(int x, int y) const noexcept {
    const std::uint8_t* p = row(y) + std::ptrdiff_t(x) * 4;
    // Built by shifts, so the value does not depend on byte order: bytes 10 20 30 FF give
    // 0xFF302010.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

Image Image::clone() const {
    Image copy;
    if (empty())
        return copy;
    // Every byte is copied over, so the new buffer is not cleared first (a
    // video frame is cloned many times a second).
    const std::size_t bytes = std::size_t(stride_) * std::size_t(height_);
    auto* raw = static_cast<std::uint8_t*>(::operator new[](bytes, std::align_val_t(kAlignment)));
    std::memcpy(raw, data(), bytes);
    copy.pixels_ = std::shared_ptr<std::uint8_t[]>(raw, AlignedDelete{});
    copy.width_ = width_;
    copy.height_ = height_;
    copy.stride_ = stride_;
    return copy;
}

bool Image::samePixels(const Image& other) const noexcept {
    if (width_ != other.width_ || height_ != other.height_)
        return false;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(row(y), other.row(y), std::size_t(width_) * 4) != 0)
            return false;
    return true;
}

}  // namespace tovik
