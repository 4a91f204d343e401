/*
 * Turns a picture overlay into one animated layer. The file, or a prepared copy when the overlay
 * asks for a special look, is read through a small cache shared by all builds, then framed by
 * layout and given its zoom, its time on screen, and its entrance, exit and loop. Boxes come in
 * video space, y down, and are flipped into layer space, y up, before use. Problems with a file or
 * a look become sentences in `notDrawn`, and drawing goes on with what is left.
 */
#include "compose/picture_layer.h"

#include "compose/framing.h"
#include "compose/layer_animations.h"
#include "compose/overlay_tree.h"
#include "compose/services.h"
#include "compose/text_layer.h"
#include "document/media_kinds.h"
#include "document/tovik_error.h"
#include "document/unicode_text.h"
#include "platform/draw/canvas.h"
#include "platform/media/picture_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>

namespace tovik::Composer {

namespace {

// Scales one picture into fixed bounds. Whole images are kept per scale and parts are drawn
// afresh; the mutex guards the kept images, which the const `image` adds to.
class PlacedPictureContents : public Contents {
public:
    PlacedPictureContents(Image picture, Size size, Gravity gravity)
        : picture_(std::move(picture)), size_(size), gravity_(gravity) {}

    Image image(double scale) const override {
        // Held while drawing too, so a second thread asking for the same scale waits and gets the
        // kept image instead of drawing it again.
        std::lock_guard lock(mutex_);
        auto it = drawn_.find(scale);
        if (it != drawn_.end()) return it->second;
        const int w = int(std::ceil(size_.width * scale)), h = int(std::ceil(size_.height * scale));
        Image out = drawn(scale, {0, 0, w, h});
        drawn_.emplace(scale, out);
        return out;
    }

    // Takes no lock, as `drawn` reads only members fixed at construction.
    Image part(double scale, double, const PictureArea& area) const override { return drawn(scale, area); }

private:
    Image drawn(double scale, const PictureArea& area) const {
        if (area.empty() || picture_.empty()) return {};
        Image out(area.width, area.height);
        // The whole bounds, not the area: the picture is centred in them and then shifted by the
        // area's corner, so parts line up with the whole image.
        const double w = std::ceil(size_.width * scale), h = std::ceil(size_.height * scale);
        const double pw = picture_.width(), ph = picture_.height();
        double sx = size_.width * scale / pw, sy = size_.height * scale / ph;
        // A 200 × 100 picture in 100 × 100 bounds starts with factors 0.5 and 1. Fit takes 0.5 and
        // leaves 25 free above and below; fill takes 1 and cuts 50 off each side; stretch keeps
        // both.
        if (gravity_ == Gravity::fit) sx = sy = std::min(sx, sy);
        if (gravity_ == Gravity::fill) sx = sy = std::max(sx, sy);
        draw::Canvas canvas(out);
        canvas.drawImage(picture_, {sx, 0, 0, sy, (w - pw * sx) / 2 - area.x, (h - ph * sy) / 2 - area.y}, 1);
        return out;
    }

    Image picture_;
    Size size_;
    Gravity gravity_;
    mutable std::mutex mutex_;
    mutable std::map<double, Image> drawn_;
};

// Video space (y down) to layer space (y up).
Rect toLayer(const Rect& r, double H) { return {r.x, H - r.maxY(), r.width, r.height}; }

Layer filled(const Rect& frame) {
    Layer l = Layer::withFrame(frame);
    l.background = draw::Color::white();
    return l;
}

// Builds come again with every edit: a picture file read once is kept
// while its size and time of change stay the same.
Image readKept(const std::string& path, media::PixelSize box) {
    // The box is part of the key because the same file read for another frame size may give
    // another picture.
    struct Kept {
        std::string path;
        std::uintmax_t bytes = 0;
        std::filesystem::file_time_type changed;
        media::PixelSize box;
        Image picture;
    };
    static std::mutex mutex;
    static std::deque<Kept> kept;
    // With an error code, a missing file gives an empty picture instead of an exception.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    if (error) return {};
    const auto changed = std::filesystem::last_write_time(path, error);
    if (error) return {};
    {
        // Released before the file is read, so a slow read does not hold up other threads. Two
        // threads may then read the same file and keep it twice.
        std::lock_guard lock(mutex);
        for (const Kept& k : kept)
            if (k.path == path && k.bytes == bytes && k.changed == changed && k.box == box) return k.picture;
    }
    Image picture;
    try {
        picture = media::readPicture(path, box);
    } catch (const TovikError&) {
        // Failures are not kept, so the next build tries the file again.
        return {};
    }
    std::lock_guard lock(mutex);
    kept.push_back({path, bytes, changed, box, picture});
    // The seventeenth entry pushes out the one added first, however recently it was used.
    if (kept.size() > 16) kept.pop_front();
    return picture;
}

}  // namespace

bool isPicture(const Url& media) { return namesPicture(media); }

std::shared_ptr<const Contents> pictureContents(Image picture, Size size, Gravity gravity) {
    return std::make_shared<PlacedPictureContents>(std::move(picture), size, gravity);
}

// A colour key or a person cut-out needs a prepared copy in every layout; shape, border and
// feather count for a window alone. An unset feather reads as 0.
bool plainMedia(const Overlay& o) {
    if (o.chroma && !o.chroma->empty()) return false;
    if (o.cutPerson.value_or(false)) return false;
    if (o.layout == MediaLayout::window) return !o.windowShape && !o.borderColor && !(o.feather.value_or(0) != 0);
    return true;
}

// `o.media` must be set, since it is dereferenced without a test; picturePass checks it first.
std::optional<Size> addPicture(const Overlay& o, double s, double e, Layer& root, std::vector<std::string>& notDrawn,
                               PreparedMedia* prepared) {
    const double W = root.size.width, H = root.size.height;
    const Size frame{W, H};
    const media::PixelSize box{int(std::ceil(2 * W)), int(std::ceil(2 * H))};
    const std::string name = o.media->lastComponent();
    // Read at most twice the frame: only the aspect and the look at frame size matter.
    Image picture;
    bool seeThrough = false;
    if (!plainMedia(o)) {
        std::optional<PreparedMedia::Copy> copy;
        std::string failure;
        try {
            if (prepared) copy = prepared->prepared(o);
        } catch (const TovikError& error) {
            failure = error.what();
        }
        if (copy) picture = readKept(copy->url.path(), box);
        // Set only when the prepared copy was read: the original shown in its place is not cut
        // out, and gets the black ground below like any other.
        seeThrough = !picture.empty() && ((o.chroma && !o.chroma->empty()) || o.cutPerson.value_or(false));
        if (!picture.empty() && copy->leftOut) notDrawn.push_back(*copy->leftOut);
        // Reached when nothing prepares copies, when none was made, when making it failed, or when
        // the copy could not be read.
        if (picture.empty()) {
            picture = readKept(o.media->path(), box);
            // A look that cannot be made leaves the picture as it is, and says so.
            if (!picture.empty())
                notDrawn.push_back(failure.empty() ? "O recorte, a forma, a borda e o esfumado da imagem " + name +
                                                         " não são feitos neste cálculo; ela aparece sem eles."
                                                   : "A imagem " + name + " aparece sem recorte nem forma: " + failure);
        }
    } else {
        picture = readKept(o.media->path(), box);
    }
    if (picture.empty()) {
        notDrawn.push_back("A imagem " + name + " não pôde ser aberta e ficou fora do vídeo.");
        return std::nullopt;
    }
    // Taken now because the picture is moved into its contents below.
    const Size natural{double(picture.width()), double(picture.height())};

    Layer layer;
    const MediaLayout layout = o.layout.value_or(MediaLayout::behind);
    if (layout == MediaLayout::split || layout == MediaLayout::side) {
        layer = Layer::withFrame(toLayer(halfBox(o, frame), H));
        layer.contents = pictureContents(std::move(picture), layer.size, Gravity::fill);
    } else if (layout == MediaLayout::react) {
        layer = Layer::withFrame({0, 0, W, H});
        layer.contents = pictureContents(std::move(picture), layer.size, Gravity::fill);
        // Everything but the react box, through which the video shows.
        const Rect hole = toLayer(reactBox(o, frame), H);
        Layer mask = Layer::withFrame({0, 0, W, H});
        // Four panels: below, above, left and right of the hole. For a hole at (100, 200) of 300 ×
        // 400 in 1080 × 1920 they are 200 high, 1320 high, 100 wide and 680 wide. The limits at 0
        // keep a hole past the edge from giving a negative size.
        mask.add(filled({0, 0, W, std::max(0.0, hole.y)}));
        mask.add(filled({0, hole.maxY(), W, std::max(0.0, H - hole.maxY())}));
        mask.add(filled({0, hole.y, std::max(0.0, hole.x), hole.height}));
        mask.add(filled({hole.maxX(), hole.y, std::max(0.0, W - hole.maxX()), hole.height}));
        layer.mask = std::make_shared<const Layer>(std::move(mask));
    } else if (layout == MediaLayout::window) {
        std::optional<double> x = o.x, y = o.y;
        double k = 1;
        if (o.keys && !o.keys->empty()) x = o.keys->front().x, y = o.keys->front().y, k = keyScale(o.keys->front().scale);
        const double size = windowSize(o);
        // The frame at the first keyframe, or at the overlay's own place without keys; the moves
        // below are measured from it.
        const Rect b = windowBox(natural, frame, x, y, size * k);
        layer = Layer::withFrame(toLayer(b, H));
        auto contents = pictureContents(std::move(picture), layer.size, Gravity::stretch);
        const double rotation = o.rotation.value_or(0);
        if (rotation != 0 && std::isfinite(rotation)) {
            // The turn sits on an inner layer, so the keyed moves and the zoom act on an outer
            // layer that is not itself turned.
            Layer turned = Layer::withFrame({0, 0, layer.size.width, layer.size.height});
            turned.contents = std::move(contents);
            // Degrees to radians, with the sign changed because y points up here: 90 becomes about
            // −1.571.
            turned.rotation = -rotation * std::numbers::pi / 180;
            layer.add(std::move(turned));
        } else {
            layer.contents = std::move(contents);
        }
        if (o.keys && !o.keys->empty())
            move(layer, *o.keys, s, e, [&](const Keyframe& key) {
                // Each key goes through windowBox as well, so the limits at the frame's edges hold
                // at every key.
                const Rect k2 = windowBox(natural, frame, key.x, key.y, keyScale(key.scale) * size);
                const double scale = k2.width / b.width;
                // Vertical distance is taken the other way round, from y down to y up. The scale
                // is relative to the first frame: 270 wide against 540 gives 0.5. A first frame of
                // zero width gives no finite ratio, so 1 is used.
                return KeyDelta{k2.midX() - b.midX(), b.midY() - k2.midY(), std::isfinite(scale) ? scale : 1};
            });
    } else {
        layer = Layer::withFrame({0, 0, W, H});
        // A keyed or cut-out picture lets the video show where it was taken
        // away; any other fills the frame over black.
        if (!seeThrough) layer.background = draw::Color::black();
        layer.contents = pictureContents(std::move(picture), layer.size, Gravity::fit);
    }

    // Grows by 6 % over the whole time on screen, whatever its length.
    Animation zoom = Animation::basic(KeyPath::scale, 1, 1.06, beginTime(s), e - s);
    zoom.key = "zoom";
    layer.add(std::move(zoom));
    show(layer, s, e);
    if (o.animation) {
        // A picture has no words to type out, so typewriter becomes a fade.
        const TextAnimation a = *o.animation == TextAnimation::typewriter ? TextAnimation::fade : *o.animation;
        enter(layer, a, s, o.inTime.value_or(0.35));
    }
    if (o.exit) leave(layer, *o.exit, e, o.outTime.value_or(0.3));
    if (o.loop) loop(layer, *o.loop, s, e);
    // Must come last, as the layer is moved away here.
    misturado(o, target(o, root)).add(std::move(layer));
    // The size of the picture as read, at most the reading box, and not that of its frame on
    // screen.
    return natural;
}

}  // namespace tovik::Composer
