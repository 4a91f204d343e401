/*
 * Stretches sound by overlapping input frames at a fixed output hop while the input place advances
 * by hop times ratio. The caller feeds what wanted() asks for, then calls produce(), which runs
 * step() whenever the finished hop is used up. Each step lets bestOffset() pick the frame, blends
 * its rising half with the saved tail and keeps its falling half for the next. Positions are
 * absolute input frames; inputStart_ marks the first one still buffered.
 */
#include "compose/time_stretch.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tovik::Composer {

TimeStretch::TimeStretch(int channels, int sampleRate, double ratio)
    : channels_(std::max(channels, 1)), ratio_(ratio > 0 && std::isfinite(ratio) ? ratio : 1) {
    // Kept even so that two hops make exactly one frame: 48000 Hz gives frame 960, hop 480, search
    // 240.
    frame_ = std::max<std::int64_t>(64, std::int64_t(sampleRate) / 50) & ~std::int64_t(1);
    hop_ = frame_ / 2;
    search_ = frame_ / 4;
    window_.resize(size_t(frame_));
    for (std::int64_t i = 0; i < frame_; ++i)
        window_[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(frame_)));
    // The frame before the first continues straight into it, so the sound
    // starts at full level instead of fading in.
    previous_ = -hop_;
    tail_.assign(size_t(hop_ * channels_), 0.f);
}

std::size_t TimeStretch::wanted() const {
    std::int64_t nominal = std::llround(double(steps_) * double(hop_) * ratio_);
    // Covers both the furthest candidate frame and the continuation it is compared with. At 48000
    // Hz and ratio 2 the first step needs 1200 frames, the second 2160.
    std::int64_t need = std::max(nominal + search_ + frame_, previous_ + hop_ + hop_);
    std::int64_t have = inputStart_ + std::int64_t(input_.size()) / channels_;
    return need > have ? size_t(need - have) : 0;
}

void TimeStretch::feed(const float* samples, std::size_t frames) {
    input_.insert(input_.end(), samples, samples + frames * size_t(channels_));
}

std::size_t TimeStretch::produce(std::vector<float>& out, std::size_t frames) {
    std::size_t made = 0;
    while (made < frames) {
        if (readyPos_ == ready_.size()) {
            // Returns short rather than reading past the input; finished samples stay in ready_
            // between calls.
            if (wanted() > 0) break;
            ready_.clear(), readyPos_ = 0;
            step();
        }
        std::size_t n = std::min(frames - made, (ready_.size() - readyPos_) / size_t(channels_));
        out.insert(out.end(), ready_.begin() + std::ptrdiff_t(readyPos_),
                   ready_.begin() + std::ptrdiff_t(readyPos_ + n * size_t(channels_)));
        readyPos_ += n * size_t(channels_);
        made += n;
    }
    return made;
}

std::int64_t TimeStretch::bestOffset(std::int64_t nominal) const {
    if (steps_ == 0) return 0;
    // The natural continuation of the last frame, compared on a mono mix.
    const std::int64_t target = previous_ + hop_;
    // Slow ratios can reach before the input: nominal 120 less 240 is -120, raised here to 0.
    const std::int64_t lo = std::max(nominal - search_, inputStart_), hi = nominal + search_;
    auto score = [&](std::int64_t p, int stride) {
        double sum = 0;
        for (std::int64_t i = 0; i < hop_; i += stride) {
            const float* a = at(target + i);
            const float* b = at(p + i);
            for (int c = 0; c < channels_; ++c) sum += double(a[c]) * double(b[c]);
        }
        return sum;
    };
    // Coarse search on every fourth place and sample, then the neighbours.
    std::int64_t best = std::clamp(nominal, lo, hi);
    double bestScore = score(best, 4);
    for (std::int64_t p = lo; p <= hi; p += 4)
        if (double s = score(p, 4); s > bestScore) bestScore = s, best = p;
    // Fixed before the fine pass, because best changes while that loop runs.
    std::int64_t centre = best;
    bestScore = score(best, 1);
    for (std::int64_t p = std::max(lo, centre - 3); p <= std::min(hi, centre + 3); ++p)
        if (double s = score(p, 1); s > bestScore) bestScore = s, best = p;
    return best;
}

void TimeStretch::step() {
    const std::int64_t nominal = std::llround(double(steps_) * double(hop_) * ratio_);
    const std::int64_t p = bestOffset(nominal);
    ready_.resize(size_t(hop_ * channels_));
    for (std::int64_t i = 0; i < hop_; ++i) {
        const float* rise = at(p + i);
        const float* fall = at(p + hop_ + i);
        for (int c = 0; c < channels_; ++c) {
            size_t k = size_t(i * channels_ + c);
            // The window's two halves add up to 1 at each sample, so overlaps keep their level;
            // the first frame has no tail and goes in unwindowed.
            float first = steps_ == 0 ? rise[c] : tail_[k] + rise[c] * window_[size_t(i)];
            ready_[k] = first;
            tail_[k] = fall[c] * window_[size_t(hop_ + i)];
        }
    }
    previous_ = p;
    ++steps_;
    // Drop input no later search or continuation can reach.
    std::int64_t keep = std::min<std::int64_t>(previous_ + hop_, std::llround(double(steps_) * double(hop_) * ratio_) - search_);
    if (keep > inputStart_) {
        std::int64_t drop = std::min<std::int64_t>(keep - inputStart_, std::int64_t(input_.size()) / channels_);
        input_.erase(input_.begin(), input_.begin() + std::ptrdiff_t(drop * channels_));
        inputStart_ += drop;
    }
}

}  // namespace tovik::Composer
