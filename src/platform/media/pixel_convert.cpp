#include "platform/media/pixel_convert.h"

#include <algorithm>
#include <stdexcept>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace tovik::media::av {

namespace {

// The JPEG ("yuvj") formats are only full-range copies of the plain ones;
// libswscale wants the plain format and the range said separately.
AVPixelFormat plainFormat(AVPixelFormat f, bool& fullRange) {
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
        default: return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

}  // namespace

Image ToBgra::convert(const AVFrame* frame, int width, int height) {
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    AVPixelFormat src = plainFormat(AVPixelFormat(frame->format), fullRange);
    int colorspace = coefficientsFor(frame);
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
            throw std::runtime_error("sws_getContext failed");
        const int* coefficients = sws_getCoefficients(colorspace);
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
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA))
        premultiply(image);
    return image;
}

Image ToBgra::reusable(int width, int height) {
    constexpr std::size_t kPoolSize = 4;
    for (Image& kept : pool_)
        if (kept.unique() && kept.width() == width && kept.height() == height)
            return kept;
    Image image(width, height);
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
    const int colorspace = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    const int key[] = {image.width(), image.height(), frame->width, frame->height, frame->format, colorspace, fullRange};
    if (!sws_ || !std::equal(std::begin(key), std::end(key), key_)) {
        sws_.reset(sws_getContext(image.width(), image.height(), AV_PIX_FMT_BGRA, frame->width, frame->height,
                                  AVPixelFormat(frame->format), SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP,
                                  nullptr, nullptr, nullptr));
        if (!sws_)
            throw std::runtime_error("sws_getContext failed");
        const int* coefficients = sws_getCoefficients(colorspace);
        sws_setColorspaceDetails(sws_.get(), coefficients, 1, coefficients, fullRange, 0, 1 << 16, 1 << 16);
        std::copy(std::begin(key), std::end(key), key_);
    }
    const std::uint8_t* src[4] = {image.data(), nullptr, nullptr, nullptr};
    int srcStride[4] = {image.stride(), 0, 0, 0};
    sws_scale(sws_.get(), src, srcStride, 0, image.height(), frame->data, frame->linesize);
}

Image rotated(const Image& image, int clockwise) {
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
            for (int c = 0; c < 3; ++c)
                p[c] = a == 0 ? 0 : std::uint8_t(std::min(255u, (p[c] * 255 + a / 2) / a));
        }
    }
}

}  // namespace tovik::media::av
