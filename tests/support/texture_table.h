#pragma once
// A texture a test draws its scenes from, worked out once over the frame and
// a margin around it: tests that make frames by the dozen pay its sines once.
// A place beyond the margin is worked out again.
#include <cstddef>
#include <functional>
#include <vector>

namespace tovik::testing {

template <class T>
class TextureTable {
public:
    TextureTable(int width, int height, int reach, std::function<T(int, int)> texture)
        : width_(width + 2 * reach), height_(height + 2 * reach), reach_(reach), texture_(std::move(texture)) {
        values_.reserve(std::size_t(width_) * std::size_t(height_));
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) values_.push_back(texture_(x - reach_, y - reach_));
    }

    T operator()(int x, int y) const {
        const int tx = x + reach_, ty = y + reach_;
        if (tx < 0 || ty < 0 || tx >= width_ || ty >= height_) return texture_(x, y);
        return values_[std::size_t(ty) * std::size_t(width_) + std::size_t(tx)];
    }

private:
    int width_, height_, reach_;
    std::function<T(int, int)> texture_;
    std::vector<T> values_;
};

}  // namespace tovik::testing
