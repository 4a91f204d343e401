/*
 * Builds the layers laid over the whole video and appends them to the root layer, where a later
 * layer lies above an earlier one, so the order of calls is the stacking order. Clips have no
 * stored start time here: the passes find it by adding up clip durations as they walk the list.
 * The logo is read once in furniturePasses and shared by the end screens and the corner logo. The
 * two contents classes draw their bitmap when asked for a scale and keep the last result under a
 * lock, which lets a const call reuse it.
 */
#include "compose/frame_furniture.h"

#include "compose/animation.h"
#include "compose/fonts.h"
#include "compose/layer_animations.h"
#include "compose/text_layer.h"
#include "platform/draw/canvas.h"
#include "platform/media/picture_file.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>

namespace tovik::Composer {

// One image per scale is enough: a frame is drawn at one scale.
struct PictureContents::Kept {
    // Held for the whole draw, so a second caller waits and then finds the finished image instead
    // of drawing it again.
    std::mutex lock;
    double scale = 0;
    Image image;
};
struct GradientContents::Kept {
    std::mutex lock;
    // Zero together with an empty image means nothing has been drawn yet.
    double scale = 0;
    Image image;
};

namespace {

// Rounds to whole pixels but never below 1 × 1, so a tiny size still yields an image: 0.3 wide at
// scale 1 becomes 1 pixel.
Size pixels(Size size, double scale) {
    return {std::max(1.0, std::round(size.width * scale)), std::max(1.0, std::round(size.height * scale))};
}

// The logo as a picture, or nothing when its file does not load.
std::optional<Image> logoPicture(const Project& project) {
    if (!project.logo || !project.logo->isFile()) return std::nullopt;
    try {
        Image picture = media::readPicture(project.logo->path());
        // An empty picture counts as no logo, so the passes need to test just the optional.
        if (picture.empty()) return std::nullopt;
        return picture;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A layer `width` wide showing the picture at its aspect, centred on `centre`.
Layer pictureLayer(const Image& picture, double width, Point centre) {
    // The max keeps a picture without width from dividing by zero. A 400 × 200 picture shown 360
    // wide gets a height of 180.
    const double height = width * picture.height() / std::max(picture.width(), 1);
    Layer l = Layer::withFrame({centre.x - width / 2, centre.y - height / 2, width, height});
    l.contents = std::make_shared<PictureContents>(picture, l.size);
    return l;
}

// Searching backwards from position 0 tests the first character alone: "ana" becomes "@ana" and
// "@ana" stays as it is. An empty handle would become a bare "@", so callers rule that out first.
std::string withAt(const std::string& handle) { return handle.rfind('@', 0) == 0 ? handle : "@" + handle; }

// A text of the frame furniture: one word, centred, in the default look.
TextRequest line(const std::string& text, double from, double to, double x, double y, draw::Font font) {
    TextRequest r;
    r.words = {{text, from, false}};
    r.from = from, r.to = to;
    r.x = x, r.y = y;
    r.font = std::move(font);
    return r;
}

// Takes its size in the root's own units, not in scaled pixels.
Layer fullFrame(Size size) { return Layer::withFrame({0, 0, size.width, size.height}); }

// Adds for each card clip a dimming layer, then the logo, then the texts, so the dimming darkens
// the video and not what is written on it.
void endScreens(const Project& project, const std::optional<Image>& logo, Layer& root) {
    const Size size = root.size;
    const double W = size.width, H = size.height;
    const bool hasHandle = project.handle && !project.handle->empty();
    double t = 0;
    for (const Clip& clip : project.clips) {
        const double start = t, d = clip.duration();
        // Time moves on before the card test, so ordinary clips push later cards back: after a 4 s
        // clip, a 2 s card runs from 4 to 6.
        t += d;
        if (!clip.card.value_or(false)) continue;
        Layer dim = fullFrame(size);
        dim.background = draw::Color::black(0.6);
        show(dim, start, start + d);
        root.add(std::move(dim));
        if (logo) {
            Layer l = pictureLayer(*logo, 0.36 * W, {W / 2, 0.6 * H});
            show(l, start, start + d);
            bounce(l, start, {0.8, 1.06, 1.0});
            root.add(std::move(l));
        }
        // Without a handle the title falls back to a fixed line of thanks, and the invitation to
        // follow further down is left out.
        TextRequest title = line(hasHandle ? withAt(*project.handle) : "Obrigado por assistir", start, start + d, 0.5,
                                 0.42, font(project.font, 90, std::nullopt));
        title.pop = true;
        addText(title, root);
        if (hasHandle) {
            // Comes in 0.3 s after the title and leaves with it at the end of the card.
            TextRequest follow = line("Siga para mais", start + 0.3, start + d, 0.5, 0.34, font(project.font, 56, std::nullopt));
            follow.color = draw::Color::fromHex(project.style().color);
            follow.animation = TextAnimation::rise;
            addText(follow, root);
        }
    }
}

void handleLabel(const Project& project, Layer& root) {
    if (!project.showHandle.value_or(false) || !project.handle || project.handle->empty()) return;
    // The label lasts for the total less the time of the cards, which is the moment the cards
    // begin when they close the video: 10 s with a 2 s card gives 0 to 8.
    double end = project.duration();
    for (const Clip& clip : project.clips)
        if (clip.card.value_or(false)) end -= clip.duration();
    Layer wrapper = fullFrame(root.size);
    wrapper.opacity = 0.7;
    // The text must go into the layer that now sits in the root, since the local wrapper has been
    // moved from. Its 0.7 opacity then dims the label as a whole.
    Layer& w = root.add(std::move(wrapper));
    addText(line(withAt(*project.handle), 0, end, 0.5, 0.11, font(project.font, 38, std::nullopt)), w);
}

void cornerLogo(const Image& logo, Layer& root) {
    const double W = root.size.width, H = root.size.height;
    // The height repeats the sum in pictureLayer, so the margin comes out equal on both sides. In
    // a 1000 × 1800 frame a square logo is 180 wide with a margin of 40, centred on (870, 1670).
    const double L = 0.18 * W, m = 0.04 * W, h = L * logo.height() / std::max(logo.width(), 1);
    Layer l = pictureLayer(logo, L, {W - L - m + L / 2, H - h - m + h / 2});
    l.opacity = 0.9;
    root.add(std::move(l));
}

void fades(const Project& project, Layer& root) {
    const double D = project.duration();
    // Over one second the key times below stay in rising order and the two fades cannot meet.
    // Written as a negated test, it also turns away a NaN duration.
    if (!project.fades.value_or(false) || !(D > 1)) return;
    Layer black = fullFrame(root.size);
    black.background = draw::Color::black();
    black.opacity = 0;
    // Key times are fractions of the duration, so dividing by D gives fades of fixed length: 0.25
    // s in and 0.3 s out. For 10 s the times are 0, 0.025, 0.97 and 1.
    black.add(Animation::keyframes(KeyPath::opacity, {1, 0, 0, 1}, {0, 0.25 / D, (D - 0.3) / D, 1}, kBeginTimeAtZero, D));
    root.add(std::move(black));
}

void progressBar(const Project& project, Layer& root) {
    const double D = project.duration();
    // A zero duration would leave nothing to animate over.
    if (!project.progressBar.value_or(false) || !(D > 0)) return;
    const double W = root.size.width, H = root.size.height;
    Layer bar = Layer::withFrame({0, H - 12, W, 12});
    bar.background = draw::Color::fromHex(project.style().color);
    // Layers turn about their centre; a scale about the left edge is that
    // scale with the centre moved by (s − 1)·W/2, both linear in time.
    bar.scaleX = 0.0001;
    bar.translationX = (0.0001 - 1) * W / 2;
    bar.add(Animation::basic(KeyPath::scaleX, 0, 1, kBeginTimeAtZero, D));
    // Must keep the same begin time and duration as the scale, or the left edge would drift. With
    // W = 1000, halfway through the scale is 0.5 and the shift −250, so the bar covers 0 to 500.
    bar.add(Animation::basic(KeyPath::translationX, -W / 2, 0, kBeginTimeAtZero, D));
    root.add(std::move(bar));
}

}  // namespace

PictureContents::PictureContents(Image picture, Size size)
    : picture_(std::move(picture)), size_(size), kept_(std::make_unique<Kept>()) {}
// Defined here because the unique_ptr needs the full definition of Kept to delete it, and the
// header just declares that type.
PictureContents::~PictureContents() = default;

Image PictureContents::image(double scale) const {
    std::lock_guard hold(kept_->lock);
    // Scales are compared exactly, so the slightest change draws again and replaces the kept
    // image.
    if (kept_->scale == scale && !kept_->image.empty()) return kept_->image;
    const Size px = pixels(size_, scale);
    Image out(int(px.width), int(px.height));
    // A picture without area would divide by zero below; the image then stays undrawn but is still
    // kept and returned.
    if (picture_.width() > 0 && picture_.height() > 0) {
        // The smaller ratio lets the whole picture fit, and the offsets share out the spare room.
        // A 400 × 200 picture in 100 × 100 gets k = 0.25 and sits 25 pixels down.
        const double k = std::min(px.width / picture_.width(), px.height / picture_.height());
        const double x = (px.width - picture_.width() * k) / 2, y = (px.height - picture_.height() * k) / 2;
        draw::Canvas canvas(out);
        canvas.drawImage(picture_, {k, 0, 0, k, x, y}, 1);
    }
    kept_->scale = scale, kept_->image = out;
    return out;
}

GradientContents::GradientContents(Size size, std::vector<draw::Color> colors)
    : size_(size), colors_(std::move(colors)), kept_(std::make_unique<Kept>()) {}
GradientContents::~GradientContents() = default;

Image GradientContents::image(double scale) const {
    std::lock_guard hold(kept_->lock);
    if (kept_->scale == scale && !kept_->image.empty()) return kept_->image;
    const Size px = pixels(size_, scale);
    Image out(int(px.width), int(px.height));
    const size_t n = colors_.size();
    // With no colours the loop must not run, because n − 1 would wrap around to a huge index.
    for (int y = 0; n > 0 && y < out.height(); ++y) {
        std::uint8_t* row = out.row(y);
        for (int x = 0; x < out.width(); ++x) {
            // Progress along the diagonal from the top-left to the bottom-right corner.
            const double p = ((x + 0.5) / px.width + (y + 0.5) / px.height) / 2;
            // Spreads progress over the n − 1 gaps between colours. With three colours, p = 0.75
            // gives 1.5, halfway from the second to the third. The clamps on i and j keep a single
            // colour within the list.
            const double at = p * double(n - 1);
            const size_t i = std::min(size_t(at), n - 1), j = std::min(i + 1, n - 1);
            const double f = at - double(i);
            const draw::Color &a = colors_[i], &b = colors_[j];
            const double alpha = a.alpha + (b.alpha - a.alpha) * f;
            // Colour is blended first and then multiplied by alpha, so the stored pixels are
            // premultiplied, in the order blue, green, red, alpha. Full red at alpha 0.5 stores
            // 128 in both bytes. Components must lie in 0 to 1 to fit a byte.
            auto channel = [&](double u, double v) { return std::uint8_t(std::lround(255 * alpha * (u + (v - u) * f))); };
            row[x * 4 + 0] = channel(a.blue, b.blue);
            row[x * 4 + 1] = channel(a.green, b.green);
            row[x * 4 + 2] = channel(a.red, b.red);
            row[x * 4 + 3] = std::uint8_t(std::lround(255 * alpha));
        }
    }
    kept_->scale = scale, kept_->image = out;
    return out;
}

void flashPass(const Project& project, Layer& root) {
    double t = 0;
    for (const Clip& clip : project.clips) {
        const double start = t;
        t += clip.duration();
        if (!clip.transition) continue;
        Layer flash = fullFrame(root.size);
        Animation a;
        switch (*clip.transition) {
        case Transition::flash:
            flash.background = draw::Color::white();
            // Peaks 0.2 × 0.25 = 0.05 s after it begins, which is right on the cut. For a cut at 4
            // s it runs from 3.95 to 4.2; near time 0 the begin is held at 0 and the peak comes
            // later.
            a = Animation::keyframes(KeyPath::opacity, {0, 0.85, 0}, {0, 0.2, 1}, beginTime(std::max(start - 0.05, 0.0)), 0.25);
            break;
        case Transition::fade:
            flash.background = draw::Color::black();
            // Fully black at the middle of its 0.5 s, so the cut itself is hidden: a cut at 4 s is
            // covered from 3.75 to 4.25.
            a = Animation::keyframes(KeyPath::opacity, {0, 1, 0}, {0, 0.5, 1}, beginTime(std::max(start - 0.25, 0.0)), 0.5);
            break;
        case Transition::light:
            // A warm glow from the top-left corner fading out across the frame.
            flash.contents = std::make_shared<GradientContents>(
                root.size, std::vector<draw::Color>{{1, 0.55, 0.15, 0.95}, {1, 0.85, 0.6, 0.7}, {0, 0, 0, 0}});
            // The peak comes about 0.19 s in, just before the cut, and the glow is gone 0.35 s
            // after it.
            a = Animation::keyframes(KeyPath::opacity, {0, 0.95, 0.6, 0}, {0, 0.35, 0.6, 1},
                                     beginTime(start - 0.2 > 0 ? start - 0.2 : 0), 0.55);
            break;
        // Continues the clip loop, not just the switch, so other transitions add no layer here.
        default: continue;
        }
        // The resting value, which keeps the layer invisible outside its short animation.
        flash.opacity = 0;
        flash.add(std::move(a));
        root.add(std::move(flash));
    }
}

void furniturePasses(const Project& project, Layer& root) {
    const std::optional<Image> logo = logoPicture(project);
    endScreens(project, logo, root);
    handleLabel(project, root);
    if (logo) cornerLogo(*logo, root);
    fades(project, root);
    progressBar(project, root);
}

}  // namespace tovik::Composer
