/*
 * Checks the conversion of BGRA images to planar YUV frames against the same sums done in floating
 * point. A Matrix supplies both the tags put on the target frame and the coefficients for the
 * reference, so the converter and exact() work from the same description. One test compares each
 * sample of a frame of the image's own size; the other converts into a frame twice as large and
 * samples its middle.
 */
#include "platform/media/pixel_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovik::media::av {
namespace {

struct Matrix {
    AVColorSpace space;
    AVColorRange range;
    double kr, kb;
    bool full;
};

// The exact luma and chroma of an RGB colour under a matrix.
struct Exact {
    double y, u, v;
};
// Green's weight is what red and blue leave of 1. Limited range squeezes luma into 16 to 235 and
// chroma into 16 to 240: pure blue under BT.709 gives u = 128 + 112 = 240. In full range the same
// blue gives 255.5, past what a byte holds, so the callers that reach such colours clamp the
// result.
Exact exact(const Matrix& m, double r, double g, double b) {
    const double kg = 1 - m.kr - m.kb, luma = m.kr * r + kg * g + m.kb * b;
    const double ys = m.full ? 1 : 219.0 / 255, cs = m.full ? 1 : 224.0 / 255;
    return {(m.full ? 0 : 16) + ys * luma, 128 + cs * (b - luma) / (2 * (1 - m.kb)),
            128 + cs * (r - luma) / (2 * (1 - m.kr))};
}

// Format and size must be set before av_frame_get_buffer, which works out the planes from them. It
// may pad the rows, so samples are addressed through linesize and not through the width.
Frame yuvFrame(int w, int h, const Matrix& m) {
    Frame frame = makeFrame();
    frame->format = AV_PIX_FMT_YUV420P, frame->width = w, frame->height = h;
    frame->colorspace = m.space, frame->color_range = m.range;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

// Each pixel's luma and each 2 × 2 block's chroma (of the block's mean colour)
// rounded to nearest, on a width that is no multiple of a vector and with the
// colours that reach the ends of each range.
TEST(FromBgra, lumaOfEachPixelAndChromaOfEachBlockAreRoundedToNearest) {
    const Matrix matrices[] = {{AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722, false},
                               {AVCOL_SPC_BT709, AVCOL_RANGE_JPEG, 0.2126, 0.0722, true},
                               {AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG, 0.299, 0.114, false}};
    const std::uint32_t colours[] = {0x000000, 0xffffff, 0xff0000, 0x00ff00, 0x0000ff, 0xffff00,
                                     0x3366cc, 0xcc6633, 0x808080, 0x010203, 0xfefdfc, 0x7f3a91};
    const int w = 38, h = 6;
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<std::uint32_t*>(image.row(y))[x] = 0xff000000u | colours[(x * 5 + y * 7) % 12];
    auto channel = [&](int x, int y, int shift) { return double(image.pixel(x, y) >> shift & 0xff); };
    for (const Matrix& m : matrices) {
        Frame frame = yuvFrame(w, h, m);
        FromBgra().convert(image, frame.get());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Exact e = exact(m, channel(x, y, 16), channel(x, y, 8), channel(x, y, 0));
                // Half a step is the most that rounding to nearest can be off; the extra
                // thousandth absorbs floating-point error.
                ASSERT_NEAR(frame->data[0][y * frame->linesize[0] + x], std::clamp(e.y, 0.0, 255.0), 0.5 + 1e-3)
                    << m.kr << " " << m.full << " at " << x << "," << y;
            }
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x) {
                double r = 0, g = 0, b = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        r += channel(2 * x + dx, 2 * y + dy, 16) / 4, g += channel(2 * x + dx, 2 * y + dy, 8) / 4,
                            b += channel(2 * x + dx, 2 * y + dy, 0) / 4;
                Exact e = exact(m, r, g, b);
                ASSERT_NEAR(frame->data[1][y * frame->linesize[1] + x], std::clamp(e.u, 0.0, 255.0), 0.5 + 1e-3)
                    << m.kr << " " << m.full << " at " << x << "," << y;
                ASSERT_NEAR(frame->data[2][y * frame->linesize[2] + x], std::clamp(e.v, 0.0, 255.0), 0.5 + 1e-3)
                    << m.kr << " " << m.full << " at " << x << "," << y;
            }
    }
}

// Another size or format goes through the scaler and still comes out right.
TEST(FromBgra, aFrameOfAnotherSizeIsScaled) {
    const Matrix bt709{AVCOL_SPC_BT709, AVCOL_RANGE_MPEG, 0.2126, 0.0722, false};
    Image image(20, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) reinterpret_cast<std::uint32_t*>(image.row(y))[x] = 0xff3366cc;
    Frame frame = yuvFrame(40, 20, bt709);
    FromBgra().convert(image, frame.get());
    // Works out to about y 100.6, u 177.9 and v 101.5; scaling a flat colour should leave it
    // there, within one step.
    Exact e = exact(bt709, 0x33, 0x66, 0xcc);
    EXPECT_NEAR(frame->data[0][10 * frame->linesize[0] + 20], e.y, 1);
    EXPECT_NEAR(frame->data[1][5 * frame->linesize[1] + 10], e.u, 1);
    EXPECT_NEAR(frame->data[2][5 * frame->linesize[2] + 10], e.v, 1);
}

}  // namespace
}  // namespace tovik::media::av
