#pragma once
// Internal: pixels between FFmpeg frames and our BGRA images. One scaler is
// kept per direction and remade only when the frame's shape changes.
#include "platform/image/image.h"
#include "platform/media/av_handles.h"

#include <vector>

namespace tovik::media::av {

// Decoded frames (any pixel format) to premultiplied BGRA of a given size.
// Images the caller has let go of are reused: a fresh 8 MB buffer per frame
// costs more in page faults and zeroing than the conversion itself.
class ToBgra {
public:
    Image convert(const AVFrame* frame, int width, int height);

private:
    Image reusable(int width, int height);

    Sws sws_;
    std::vector<Image> pool_;
    int srcW_ = 0, srcH_ = 0, srcFormat_ = -1, dstW_ = 0, dstH_ = 0;
    int colorspace_ = -1, range_ = -1;
};

// BGRA images to a planar YUV frame (BT.709, limited range) of the same size.
class FromBgra {
public:
    // `frame` has its format, width and height set and its buffers allocated.
    void convert(const Image& image, AVFrame* frame);

private:
    Sws sws_;
    int key_[7] = {};  // sizes, format, matrix and range the scaler was made for
};

// `image` turned clockwise by 0, 90, 180 or 270 degrees.
Image rotated(const Image& image, int clockwise);

// Colour channels multiplied by alpha (straight alpha in, premultiplied out),
// and back. Opaque pixels are left alone.
void premultiply(Image& image);
void unpremultiply(Image& image);

}  // namespace tovik::media::av
