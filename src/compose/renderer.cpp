#include "compose/renderer.h"

#include "compose/composite.h"
#include "platform/media/video_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace tovik::Composer {

namespace {

// The overlay pass: the tree is drawn over each finished frame here.
void drawOverlay(const OverlayTree& tree, Ticks t, Image& canvas) {
    if (tree.empty()) return;
    drawTree(tree, seconds(t), canvas);
}

}  // namespace

std::vector<Draw> drawsAt(const Built& built, Ticks t) {
    std::vector<Draw> out;
    const Instruction* instruction = built.video.instructionAt(t);
    if (!instruction) return out;
    for (auto it = instruction->layers.rbegin(); it != instruction->layers.rend(); ++it) {
        const LayerInstruction& layer = built.video.layers.at(size_t(*it));
        double opacity = layer.opacityAt(t);
        if (!(opacity > 0)) continue;
        const Segment* segment = built.composition.track(layer.trackID).segmentAt(t);
        if (!segment || !segment->source) continue;
        out.push_back({segment->source->asset, layer.trackID, segment->sourceSeconds(t), layer.transformAt(t),
                       layer.cropAt(t), opacity});
    }
    return out;
}

namespace {

// Whether an opaque picture laid with `draw` covers every pixel centre of
// the box, so nothing under it needs clearing first.
bool covers(const Draw& draw, const Image& picture, const PixelBox& box) {
    if (picture.empty() || draw.opacity < 1) return false;
    const AffineTransform& t = draw.transform;
    if (!(t.b == 0 && t.c == 0) && !(t.a == 0 && t.d == 0)) return false;
    Rect valid{0, 0, double(picture.width()), double(picture.height())};
    if (draw.crop) {
        // Crop edges are rounded to whole texels: leave half a texel of doubt.
        const Rect& c = *draw.crop;
        double x0 = std::max(c.minX(), 0.0) + 0.5, y0 = std::max(c.minY(), 0.0) + 0.5;
        double x1 = std::min(c.maxX(), double(picture.width())) - 0.5;
        double y1 = std::min(c.maxY(), double(picture.height())) - 0.5;
        valid = {x0, y0, x1 - x0, y1 - y0};
    }
    Rect r = mapped(valid, t);
    return r.minX() <= box.x0 && r.minY() <= box.y0 && r.maxX() >= box.x1 && r.maxY() >= box.y1;
}

}  // namespace

void renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& pictures,
                 Image& canvas) {
    const int W = canvas.width(), H = canvas.height();
    // With a content rectangle the video is masked to it; the blurred
    // background that fills the rest is not drawn yet, so the rest stays black.
    PixelBox clip{0, 0, W, H};
    if (built.content)
        clip = {int(std::lround(built.content->minX())), int(std::lround(built.content->minY())),
                int(std::lround(built.content->maxX())), int(std::lround(built.content->maxY()))};
    bool covered = !draws.empty() && !pictures.empty() && !built.content && covers(draws[0], pictures[0], clip);
    if (!covered) fillBlack(canvas, {0, 0, W, H});
    for (size_t i = 0; i < draws.size() && i < pictures.size(); ++i)
        composite(canvas, pictures[i], draws[i].transform, draws[i].crop, draws[i].opacity, clip);
    drawOverlay(built.overlay, t, canvas);
}

Image renderFrame(const Built& built, Ticks t, const std::vector<Draw>& draws, const std::vector<Image>& pictures) {
    Image canvas(int(std::lround(built.size.width)), int(std::lround(built.size.height)));
    renderFrame(built, t, draws, pictures, canvas);
    return canvas;
}

Image renderFrame(const Built& built, Ticks t, FrameSource& frames) {
    std::vector<Draw> draws = drawsAt(built, t);
    std::vector<Image> pictures;
    pictures.reserve(draws.size());
    for (const Draw& d : draws) pictures.push_back(frames.frame(d));
    return renderFrame(built, t, draws, pictures);
}

struct ReaderFrames::Readers {
    struct Open {
        media::VideoReader reader;
        std::optional<media::VideoReader::Frame> last;  // a second layer of the same file at the same time reuses it
    };
    const Composition& composition;
    std::map<int, Open> byAsset;
};

ReaderFrames::ReaderFrames(const Composition& composition) : readers_(new Readers{composition, {}}) {}
ReaderFrames::~ReaderFrames() = default;

Image ReaderFrames::frame(const Draw& draw) {
    const Asset& asset = readers_->composition.assets.at(size_t(draw.asset));
    if (asset.silent) return {};
    auto it = readers_->byAsset.find(draw.asset);
    if (it == readers_->byAsset.end()) {
        media::VideoReader::Options options;
        options.threads = 1;
        it = readers_->byAsset.emplace(draw.asset, Readers::Open{media::VideoReader(asset.url.path(), options), {}}).first;
    }
    auto& [reader, last] = it->second;
    const double t = draw.sourceSeconds;
    if (!last || !last->shows(t)) last = reader.frame(t);
    return last->image;
}

}  // namespace tovik::Composer
