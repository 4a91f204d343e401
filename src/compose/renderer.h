#pragma once
// The one frame renderer, shared by the preview and the export: a Built and
// a composition time in, a BGRA frame of the render size out. It draws what
// the build decided (the instruction at that time, its layers bottom to top
// with their transform, crop and opacity) and never re-decides which clip
// shows; then the content mask, then the overlay tree.
#include "compose/built.h"
#include "platform/image/image.h"
#include "platform/media/pixel_size.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tovik::Composer {

// One picture to lay at a time: a source frame and how it is placed.
struct Draw {
    int asset = 0;          // the asset whose first video track is shown
    int track = 0;          // the composition track it plays on
    double sourceSeconds = 0;
    AffineTransform transform;
    std::optional<Rect> crop;
    double opacity = 1;
    bool frozen = false;  // part of the freeze frame on screen, drawn after every live picture
};

// The pictures of frame time `t`, bottom first; empty stretches and layers
// at opacity 0 are left out. While a freeze frame shows, the pictures of its
// frame follow, marked frozen.
std::vector<Draw> drawsAt(const Built& built, Ticks t);

// Where source pictures come from: the frame of an asset's video showing at a
// source time. An empty image draws nothing. A source may hand pictures
// smaller than the video's natural size (a preview decodes at its own
// scale); `natural` then says the size the picture stands for.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual Image frame(const Draw& draw) = 0;
    // The natural size of the draw's picture; {0, 0}: the picture's own.
    virtual media::PixelSize natural(const Draw& /*draw*/) { return {}; }
};

class NearPictures;

// Reads source frames on demand with one reader per asset, kept open between
// calls so that walking forward decodes on (the preview, scrubbing). With a
// `pictureScale` below 1 pictures are decoded at that fraction of their
// natural size.
class ReaderFrames : public FrameSource {
public:
    explicit ReaderFrames(const Composition& composition, double pictureScale = 1, int decoderThreads = 1);
    ~ReaderFrames() override;
    Image frame(const Draw& draw) override;
    media::PixelSize natural(const Draw& draw) override;
    // How many times the readers went back to a key frame (tests, benchmarks).
    long seeks() const;
    // Asked between packets: yes abandons the frame on its way with
    // media::Cancelled (the preview's newer position wins).
    void setCancelled(std::function<bool()> cancelled);
    // Where the key frames each seek starts from go (for readers opened
    // from then on), and with `eachFrame` the frames handed out too;
    // nothing: kept nowhere.
    void keepPictures(NearPictures* near, bool eachFrame = false);
    // Hands the key frames of the last seeks to where pictures are kept:
    // called once the frame asked for is out, so their conversion never
    // delays it.
    void handKeyFrames();

private:
    struct Readers;
    std::unique_ptr<Readers> readers_;
};

// The canvas of a render at `scale`: the render size times the scale,
// rounded, at least 1×1.
media::PixelSize renderSize(const Built& built, double scale = 1);

// `draw` laid on a canvas `scale` times the render size, for a picture of
// `picture` pixels that stands for `natural` pixels: the transform and crop
// are mapped so the picture lands where its natural self would, scaled.
Draw placed(const Draw& draw, media::PixelSize natural, media::PixelSize picture, double scaleX, double scaleY);

// The frame at `t` from pictures already fetched, one per draw, drawn into
// `canvas` (whatever it held is replaced). The draws are in canvas pixels;
// on a canvas other than the render size the content mask and the overlay
// are scaled to it. `entered` names an overlay drawn without its entrance
// (a paused picture of the item being edited); none when empty.
void renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& pictures,
                 Image& canvas, std::string_view entered = {});
// The same into a new image.
Image renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& pictures);
// The frame at `t`, fetching its pictures from `frames`.
Image renderFrame(const Built& built, Ticks t, FrameSource& frames);
// The frame at `t` on a canvas of renderSize(built, scale): the same
// drawing at a smaller size, which the preview shows. Scale 1 is the export's
// frame exactly.
Image renderFrame(const Built& built, Ticks t, FrameSource& frames, double scale, std::string_view entered = {});
// The same into `canvas`, which must be renderSize(built, scale): a canvas
// drawn before costs no fresh memory (faulting in a new one can take longer
// than the drawing).
void renderFrame(const Built& built, Ticks t, FrameSource& frames, double scale, Image& canvas,
                 std::string_view entered = {});

}  // namespace tovik::Composer
