#pragma once
// The one frame renderer, shared by the preview and the export: a Built and
// a composition time in, a BGRA frame of the render size out. It draws what
// the build decided (the instruction at that time, its layers bottom to top
// with their transform, crop and opacity) and never re-decides which clip
// shows; then the content mask, then the overlay tree.
#include "compose/built.h"
#include "platform/image/image.h"

#include <memory>
#include <optional>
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
};

// The pictures of frame time `t`, bottom first; empty stretches and layers
// at opacity 0 are left out.
std::vector<Draw> drawsAt(const Built& built, Ticks t);

// Where source pictures come from: the frame of an asset's video showing at a
// source time, at its natural size. An empty image draws nothing.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual Image frame(const Draw& draw) = 0;
};

// Reads source frames on demand with one reader per asset (the preview).
class ReaderFrames : public FrameSource {
public:
    explicit ReaderFrames(const Composition& composition);
    ~ReaderFrames() override;
    Image frame(const Draw& draw) override;

private:
    struct Readers;
    std::unique_ptr<Readers> readers_;
};

// The frame at `t` from pictures already fetched, one per draw, drawn into
// `canvas` (of the render size; whatever it held is replaced).
void renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& pictures,
                 Image& canvas);
// The same into a new image.
Image renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& pictures);
// The frame at `t`, fetching its pictures from `frames`.
Image renderFrame(const Built& built, Ticks t, FrameSource& frames);

}  // namespace tovik::Composer
