/*
 * Converts pixels between FFmpeg frames and BGRA images in both directions, and turns images or
 * applies and removes their alpha. Decoded frames go through a cached libswscale context into a
 * pooled image and are premultiplied when their format has alpha. The way back uses a fixed-point
 * pass for even-sided 4:2:0 frames of unchanged size and a cached scaler for the rest. Both
 * converters keep state between calls without a lock, so one object serves one thread at a time.
 */
#include "platform/media/pixel_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tovik::media::av {

namespace {

// The JPEG ("yuvj") formats are only full-range copies of the plain ones;
// libswscale wants the plain format and the range said separately.
AVPixelFormat plainFormat(AVPixelFormat f, bool& fullRange) {
    // fullRange is only ever raised here: a plain format keeps what the frame's color_range tag
    // said.
    switch (f) {
        case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P: fullRange = true; return AV_PIX_FMT_YUV411P;
        default: return f;
    }
}

// Untagged HD material is BT.709 in practice, SD is BT.601.
int coefficientsFor(const AVFrame* frame) {
    switch (frame->colorspace) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        // The source height decides, not the output size: 1080 rows give BT.709, 576 give BT.601.
        default: return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// BGRA to 4:2:0 planes in one pass of our own: the luma of each pixel and
// the chroma of each 2 × 2 block's mean colour, rounded to nearest. A third
// of what the scaler costs for the same picture, which is in every exported
// frame. Alpha is ignored: premultiplied pixels come out laid over black.
struct YuvWeights {
    // 16.16 fixed point; chroma weights apply to a sum of four pixels.
    std::int32_t yr, yg, yb, yOffset;
    std::int32_t ur, ug, ub, vr, vg, vb, cOffset;
};

// For limited-range BT.709 the luma weights are 11966, 40254 and 4064, together 56284, so white
// gives (255 * 56284 + yOffset) >> 16 = 235 and black gives yOffset >> 16 = 16. The three weights
// of each chroma channel cancel out, so grey lands on 128.
YuvWeights yuvWeights(bool bt709, bool fullRange) {
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
    const double ys = fullRange ? 1.0 : 219.0 / 255, cs = fullRange ? 1.0 : 224.0 / 255;
    const double cu = cs / (2 * (1 - kb)), cv = cs / (2 * (1 - kr));
    auto fixed = [](double v) { return std::int32_t(std::lround(v * 65536)); };
    const std::int32_t half = 1 << 15;
    // Both offsets carry half a unit, which makes the later shift round to nearest. Chroma is
    // summed over four pixels, so its centre is 512 = 4 * 128 and its half is four times larger,
    // to match the shift by 18.
    return {fixed(kr * ys), fixed(kg * ys), fixed(kb * ys), (fullRange ? 0 : 16 << 16) + half,
            fixed(-kr * cu), fixed(-kg * cu), fixed((1 - kb) * cu),
            fixed((1 - kr) * cv), fixed(-kg * cv), fixed(-kb * cv), (512 << 16) + (half << 2)};
}

// Plain loops the vectoriser turns into AVX2 code where the processor has it
// (O3: the cost model of O2 leaves strided loads alone). Full-range chroma can
// round up to 256.
[[gnu::target_clones("avx2", "default"), gnu::optimize("O3")]] void bgraLumaRow(
    const std::uint8_t* __restrict in, std::uint8_t* __restrict y, int n, YuvWeights w) {
    for (int x = 0; x < n; ++x) {
        const std::int32_t b = in[4 * x], g = in[4 * x + 1], r = in[4 * x + 2];
        // No clamp is needed: the rounded full-range weights add up to exactly 65536, so white
        // stays 255.
        y[x] = std::uint8_t((r * w.yr + g * w.yg + b * w.yb + w.yOffset) >> 16);
    }
}

[[gnu::target_clones("avx2", "default"), gnu::optimize("O3")]] void bgraChromaRow(
    const std::uint8_t* __restrict upper, const std::uint8_t* __restrict lower, std::uint8_t* __restrict u,
    std::uint8_t* __restrict v, int n, YuvWeights w) {
    for (int x = 0; x < n; ++x) {
        const std::uint8_t* a = upper + 8 * x;
        const std::uint8_t* c = lower + 8 * x;
        const std::int32_t b = a[0] + a[4] + c[0] + c[4];
        const std::int32_t g = a[1] + a[5] + c[1] + c[5];
        const std::int32_t r = a[2] + a[6] + c[2] + c[6];
        // Full-range pure blue makes 1020 * 32768 + cOffset = 256 << 18; without the min the byte
        // would wrap to 0. Yellow, the opposite end, comes to 1, so nothing drops below zero.
        u[x] = std::uint8_t(std::min((r * w.ur + g * w.ug + b * w.ub + w.cOffset) >> 18, 255));
        v[x] = std::uint8_t(std::min((r * w.vr + g * w.vg + b * w.vb + w.cOffset) >> 18, 255));
    }
}

// Both sides must be even, which FromBgra::convert checks: the chroma loop takes rows and columns
// in pairs, so an odd last one would get no chroma.
void bgraToYuv420(const Image& image, AVFrame* frame, const YuvWeights& w) {
    const int width = image.width(), height = image.height();
    for (int y = 0; y < height; ++y)
        bgraLumaRow(image.row(y), frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0], width, w);
    for (int y = 0; y < height / 2; ++y)
        bgraChromaRow(image.row(2 * y), image.row(2 * y + 1), frame->data[1] + std::ptrdiff_t(y) * frame->linesize[1],
                      frame->data[2] + std::ptrdiff_t(y) * frame->linesize[2], width / 2, w);
}

}  // namespace

Image ToBgra::convert(const AVFrame* frame, int width, int height) {
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat src = plainFormat(AVPixelFormat(frame->format), fullRange);
    int colorspace = coefficientsFor(frame);
    // The range is compared separately because a yuvj frame and its plain twin have the same src
    // by now. A failed remake leaves sws_ null, so the next call tries again although the old
    // fields remain.
    if (!sws_ || srcW_ != frame->width || srcH_ != frame->height || srcFormat_ != src || dstW_ != width ||
        dstH_ != height || colorspace_ != colorspace || range_ != int(fullRange)) {
        // Bicubic when the size changes; bilinear chroma for a same-size
        // conversion. Full-resolution chroma keeps coloured edges clean;
        // SWS_ACCURATE_RND is left out: it doubles the cost for errors of
        // one level in 255.
        int flags = (frame->width == width && frame->height == height) ? SWS_BILINEAR : SWS_BICUBIC;
        sws_.reset(sws_getContext(frame->width, frame->height, src, width, height, AV_PIX_FMT_BGRA,
                                  flags | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
        if (!sws_)
            throw std::runtime_error("sws_getContext falhou");
        const int* coefficients = sws_getCoefficients(colorspace);
        // The BGRA side is full range (the first 1); 0 leaves brightness alone, and 1 << 16 is a
        // contrast and saturation of 1.0 in 16.16.
        sws_setColorspaceDetails(sws_.get(), coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        srcW_ = frame->width;
        srcH_ = frame->height;
        srcFormat_ = src;
        dstW_ = width;
        dstH_ = height;
        colorspace_ = colorspace;
        range_ = fullRange;
    }
    Image image = reusable(width, height);
    std::uint8_t* dst[4] = {image.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {image.stride(), 0, 0, 0};
    sws_scale(sws_.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(src);
    // The scaler passes alpha through as straight alpha, while our images are premultiplied.
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA))
        premultiply(image);
    return image;
}

// An entry is free when the pool holds its only reference, so nobody still reads those pixels. The
// returned image shares them with the pool and keeps the entry taken until the caller drops it.
// Old contents are not cleared: convert draws over them.
Image ToBgra::reusable(int width, int height) {
    constexpr std::size_t kPoolSize = 4;
    for (Image& kept : pool_)
        if (kept.unique() && kept.width() == width && kept.height() == height)
            return kept;
    Image image(width, height);
    // Once the pool is full, each entry has just failed the search above, so normally the first is
    // replaced.
    if (pool_.size() < kPoolSize) {
        pool_.push_back(image);
    } else {
        // Forget one the caller still holds (or one of another size).
        auto it = std::find_if(pool_.begin(), pool_.end(), [&](const Image& kept) {
            return kept.width() != width || kept.height() != height || !kept.unique();
        });
        *(it == pool_.end() ? pool_.begin() : it) = image;
    }
    return image;
}

void FromBgra::convert(const Image& image, AVFrame* frame) {
    const bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    // An untagged frame gets BT.601 here whatever its height, unlike in the other direction.
    const int colorspace = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    // The format has to be the plain one: a frame labelled YUVJ420P takes the scaler, and so do
    // odd sides such as 641 × 480.
    if (frame->format == AV_PIX_FMT_YUV420P && image.width() == frame->width && image.height() == frame->height &&
        image.width() % 2 == 0 && image.height() % 2 == 0) {
        bgraToYuv420(image, frame, yuvWeights(colorspace == SWS_CS_ITU709, fullRange));
        return;
    }
    const int key[] = {image.width(), image.height(), frame->width, frame->height, frame->format, colorspace, fullRange};
    if (!sws_ || !std::equal(std::begin(key), std::end(key), key_)) {
        sws_.reset(sws_getContext(image.width(), image.height(), AV_PIX_FMT_BGRA, frame->width, frame->height,
                                  AVPixelFormat(frame->format), SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP,
                                  nullptr, nullptr, nullptr));
        if (!sws_)
            throw std::runtime_error("sws_getContext falhou");
        const int* coefficients = sws_getCoefficients(colorspace);
        sws_setColorspaceDetails(sws_.get(), coefficients, 1, coefficients, fullRange, 0, 1 << 16, 1 << 16);
        std::copy(std::begin(key), std::end(key), key_);
    }
    const std::uint8_t* src[4] = {image.data(), nullptr, nullptr, nullptr};
    int srcStride[4] = {image.stride(), 0, 0, 0};
    sws_scale(sws_.get(), src, srcStride, 0, image.height(), frame->data, frame->linesize);
}

Image rotated(const Image& image, int clockwise) {
    // In C++ % keeps the sign, so this makes -90 into 270 and 450 into 90.
    clockwise = ((clockwise % 360) + 360) % 360;
    if (clockwise == 0 || image.empty())
        return image;
    const int w = image.width(), h = image.height();
    const bool quarter = clockwise != 180;
    Image out(quarter ? h : w, quarter ? w : h);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(image.row(y));
        for (int x = 0; x < w; ++x) {
            int nx, ny;
            // A 3 × 2 picture turned by 90 becomes 2 × 3: pixel (0, 0) goes to (1, 0), the top
            // right, and (2, 1) to (0, 2), the bottom left.
            switch (clockwise) {
                case 90: nx = h - 1 - y; ny = x; break;
                case 180: nx = w - 1 - x; ny = h - 1 - y; break;
                default: nx = y; ny = w - 1 - x; break;  // 270
            }
            reinterpret_cast<std::uint32_t*>(out.row(ny))[nx] = src[x];
        }
    }
    return out;
}

void premultiply(Image& image) {
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            unsigned a = p[3];
            if (a == 255)
                continue;
            // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t((p[c] * a + 127) / 255);
        }
    }
}

void unpremultiply(Image& image) {
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* p = image.row(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            unsigned a = p[3];
            if (a == 255)
                continue;
            // Alpha 0 has no colour to recover and would divide by zero. The min catches channels
            // above their alpha: 130 at alpha 128 gives 259. The round trip is not exact: 200 at
            // alpha 128 was stored as 100 and comes back as 199.
            for (int c = 0; c < 3; ++c)
                p[c] = a == 0 ? 0 : std::uint8_t(std::min(255u, (p[c] * 255 + a / 2) / a));
        }
    }
}

}  // namespace tovik::media::av
