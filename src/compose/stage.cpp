/*
 * Builds the tree of effect layers that lie over the video. stage walks the clips in order, adding
 * up their durations to find each one's span, and gives a clip with a drawn effect a full-frame
 * container filled by that effect's function. The container is visible only during the clip, so
 * layers inside it need no timing of their own. Film grain for the whole project is added last,
 * over everything else. Noise and scan lines are drawn once per scale and kept, and the animations
 * only move or fade them.
 */
#include "compose/stage.h"

#include "compose/animation.h"
#include "compose/fonts.h"
#include "compose/frame_furniture.h"
#include "compose/text_layer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovik::Composer {

namespace {

// Pixels of bounds `size` at `scale`, at least one.
std::array<int, 2> pixels(Size size, double scale) {
    // Rounding alone could give 0 for a tiny layer, such as 0.4 units at scale 1, hence the floor
    // of one pixel.
    return {std::max(1, int(std::lround(size.width * scale))), std::max(1, int(std::lround(size.height * scale)))};
}

// Contents drawn once per scale and kept.
class KeptContents : public Contents {
public:
    explicit KeptContents(Size size) : size_(size) {}
    Image image(double scale) const override {
        std::lock_guard hold(lock_);
        // Only the latest scale is kept, so callers that alternate between two scales redraw each
        // time.
        if (scale_ != scale || image_.empty()) {
            auto [w, h] = pixels(size_, scale);
            // Every drawing gets a new image. ScanLines depends on that: it writes nothing but
            // alpha on its own rows, so old pixels would show through.
            image_ = Image(w, h);
            draw(image_, scale);
            scale_ = scale;
        }
        return image_;
    }

protected:
    // Called with the lock held, so an override must not call image() on the same object; the
    // mutex isn't recursive.
    virtual void draw(Image& out, double scale) const = 0;
    Size size_;

private:
    mutable std::mutex lock_;
    mutable double scale_ = 0;
    mutable Image image_;
};

// 360 × 360 grey specks between 96 and 159, the same every run.
const std::vector<std::uint8_t>& noise() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> out(360 * 360);
        std::uint32_t s = 0x92D68CA2u;
        for (std::uint8_t& b : out) {
            // A xorshift step. The seed must not be 0, because 0 maps to itself and every speck
            // would then be 96.
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            b = std::uint8_t((s & 63) + 96);
        }
        return out;
    }();
    return bytes;
}

// The noise stretched over the bounds, each speck a block (nearest neighbour).
class NoiseContents : public KeptContents {
public:
    using KeptContents::KeptContents;

protected:
    void draw(Image& out, double) const override {
        const std::vector<std::uint8_t>& n = noise();
        for (int y = 0; y < out.height(); ++y) {
            std::uint8_t* row = out.row(y);
            // Integer division picks the speck row: at 720 high, rows 0 and 1 read speck row 0 and
            // row 719 reads 359.
            const int ny = std::min(359, y * 360 / out.height());
            for (int x = 0; x < out.width(); ++x) {
                const std::uint8_t g = n[size_t(ny * 360 + std::min(359, x * 360 / out.width()))];
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = g;
                row[x * 4 + 3] = 255;
            }
        }
    }
};

// Lines 2 high every 6 from the bottom, black at 28 %, as many as fit whole.
class ScanLines : public KeptContents {
public:
    using KeptContents::KeptContents;

protected:
    void draw(Image& out, double scale) const override {
        const int count = int(size_.height / 6);
        const std::uint8_t a = std::uint8_t(std::lround(0.28 * 255));
        for (int y = 0; y < out.height(); ++y) {
            const double up = size_.height - (y + 0.5) / scale;  // layer space, y up
            const int k = int(std::floor(up / 6));
            // Rows are tested at their centre, counted from the bottom. With height 12 and scale
            // 1, the bottom two rows give 0.5 and 1.5 and are painted, the next gives 2.5 and is
            // skipped, and the second line starts at 6.5. The count leaves out an unfinished
            // period of 6 at the top.
            if (k < 0 || k >= count || up - 6 * k >= 2) continue;
            std::uint8_t* row = out.row(y);
            for (int x = 0; x < out.width(); ++x) row[x * 4 + 3] = a;
        }
    }
};

// Visible only over [from, to]: model opacity 0 and an opacity held at `v`.
void between(Layer& layer, double from, double to, double v = 1) {
    // The animation doesn't fill beyond its ends, so outside the span the layer falls back to this
    // 0. Any opacity set earlier is overwritten; pass it as `v` instead.
    layer.opacity = 0;
    Animation a = Animation::basic(KeyPath::opacity, v, v, beginTime(from), to - from);
    a.key = "entre";
    layer.add(std::move(a));
}

// Repeated from `from` for the span, as a fractional count.
Animation repeated(Animation a, double from, double to) {
    a.begin = beginTime(from);
    // The fraction makes the last cycle stop at the end of the span: 0.2 s over 3.1 s is 15.5
    // repeats. The duration must not be 0.
    a.repeatCount = float((to - from) / a.duration);
    return a;
}

void letterbox(Layer& c, double from, double to) {
    const double W = c.size.width, H = c.size.height, m = 0.12 * H;
    // At most a third of the clip, so the two slides never overlap: a 3 s clip uses 0.35 s, a 0.6
    // s clip 0.2 s in, 0.2 s still and 0.2 s out.
    const double u = std::min((to - from) / 3, 0.35);
    for (double side : {-1.0, 1.0}) {  // the bottom bar, then the top one
        Layer bar = Layer::withFrame({0, side < 0 ? 0 : H - m, W, m});
        bar.background = draw::Color::black();
        Animation in = Animation::keyframes(KeyPath::translationY, {side * m, 0}, {0, 1}, beginTime(from), u);
        in.fillsForwards = true;
        bar.add(std::move(in));
        Animation out = Animation::basic(KeyPath::translationY, 0, side * m, beginTime(to - u), u);
        // Keeps the bar outside the frame once it has slid away; without it the bar could jump
        // back at the end.
        out.fillsForwards = true;
        out.key = "sai";
        bar.add(std::move(out));
        c.add(std::move(bar));
    }
}

void strobe(Layer& c, double from, double to) {
    Layer flash = Layer::withFrame({0, 0, c.size.width, c.size.height});
    flash.background = draw::Color::white();
    flash.opacity = 0;
    // Discrete values switch without fading: white at 0.65 for the first 0.07 s of each 0.2 s,
    // then nothing until the next flash.
    Animation a = Animation::keyframes(KeyPath::opacity, {0.65, 0, 0}, {0, 0.35, 1}, 0, 0.2);
    a.discrete = true;
    flash.add(repeated(std::move(a), from, to));
    c.add(std::move(flash));
}

void lightLeak(Layer& c, double from, double to) {
    const double W = c.size.width, H = c.size.height;
    // Spans -0.5 W to 1.1 W at rest and -0.05 W to 1.55 W at the far end of its sweep, so its
    // edges stay out of the frame.
    Layer leak = Layer::withFrame({-0.5 * W, 0, 1.6 * W, H});
    leak.contents = std::make_shared<GradientContents>(
        leak.size, std::vector<draw::Color>{{1, 0.45, 0.1, 0.85}, {1, 0.8, 0.5, 0.55}, {0, 0, 0, 0}, {1, 0.3, 0.4, 0.4}});
    leak.blend = draw::Blend::screen;
    Animation a = Animation::keyframes(KeyPath::translationX, {0, 0.45 * W, 0}, {}, beginTime(from), std::max(to - from, 0.1));
    a.fillsForwards = true;
    leak.add(std::move(a));
    c.add(std::move(leak));
}

// Film grain over the picture, jittered through six offsets twice a second.
Layer grain(double opacity, double from, double to, Size size) {
    const double W = size.width, H = size.height;
    // A tenth of the frame spare on each side hides the layer's edges while it jumps. The largest
    // jumps are 37 across and 41 up, so that margin must stay above them.
    Layer g = Layer::withFrame({-0.1 * W, -0.1 * H, 1.2 * W, 1.2 * H});
    g.contents = std::make_shared<NoiseContents>(g.size);
    g.blend = draw::Blend::overlay;
    const std::array<std::array<double, 2>, 6> offsets{{{0, 0}, {31, -17}, {-23, 29}, {13, 41}, {-37, -11}, {19, -33}}};
    std::vector<double> xs, ys;
    for (auto [dx, dy] : offsets) xs.push_back(W / 2 + dx), ys.push_back(H / 2 + dy);
    // Both axes share start, length and repeat count, so each x offset stays paired with its y
    // offset.
    for (auto [path, values] : {std::pair{KeyPath::positionX, xs}, std::pair{KeyPath::positionY, ys}}) {
        Animation a = Animation::keyframes(path, values, {}, beginTime(from), 0.5);
        a.discrete = true;
        a.repeatCount = float((to - from) * 2);
        g.add(std::move(a));
    }
    between(g, from, to, opacity);
    return g;
}

void grainEffect(Layer& c, double from, double to) { c.add(grain(0.45, from, to, c.size)); }

void vhs(Layer& c, double from, double to) {
    const double W = c.size.width, H = c.size.height;
    Layer lines = Layer::withFrame({0, 0, W, H});
    lines.contents = std::make_shared<ScanLines>(lines.size);
    c.add(std::move(lines));
    c.add(grain(0.3, from, to, c.size));
    // "PLAY ▶" near the top-left corner, blinking.
    Layer blink = Layer::withFrame({0, 0, W, H});
    Animation a = Animation::keyframes(KeyPath::opacity, {1, 0}, {0, 0.5}, 0, 1.2);
    // Shown for 0.6 s, then hidden for 0.6 s.
    a.discrete = true;
    blink.add(repeated(std::move(a), from, to));
    TextRequest r;
    r.words = {{"PLAY ▶", from, false}};
    r.from = from, r.to = to;
    r.width = 0.5;
    r.y = (0.86 * H + 35) / H;
    r.font = font(std::string("Menlo"), 52, 9);
    r.align = draw::Align::left;
    r.look.outline = 0;
    r.look.shadow = draw::Shadow{draw::Color::black(0.8), 4, 0, 0};
    addText(r, blink);
    // Placed text is centred on x; this one starts at 7 % of the width.
    if (!blink.sublayers.empty()) {
        Layer& text = blink.sublayers.back();
        // Shifts by the gap between the wanted and actual left edge: with W 1000 and an edge at
        // 200, the text moves by -130.
        text.position.x += 0.07 * W - text.frame().x;
    }
    c.add(std::move(blink));
}

void oldFilm(Layer& c, double from, double to) {
    c.add(grain(0.45, from, to, c.size));
    Layer flicker = Layer::withFrame({0, 0, c.size.width, c.size.height});
    flicker.background = draw::Color::black();
    flicker.opacity = 0;
    Animation a = Animation::keyframes(KeyPath::opacity, {0.05, 0.14, 0.02, 0.1, 0, 0.12, 0.04, 0.08}, {}, 0, 0.66);
    // Jumps between black levels of 0 to 14 % without blending, above the grain added before it.
    a.discrete = true;
    flicker.add(repeated(std::move(a), from, to));
    c.add(std::move(flicker));
}

}  // namespace

OverlayTree stage(const Project& project) {
    const Size size = project.size();
    OverlayTree tree;
    tree.root = Layer::withFrame({0, 0, size.width, size.height});
    double start = 0;
    for (const Clip& clip : project.clips) {
        const double from = start, to = start + clip.duration();
        // Advanced before the early exits, so clips without an effect still take up time: after a
        // 2 s plain clip, a 3 s clip's effect runs from 2 to 5.
        start = to;
        if (!clip.effect) continue;
        void (*make)(Layer&, double, double) = nullptr;
        switch (*clip.effect) {
        case VideoEffect::letterbox: make = letterbox; break;
        case VideoEffect::strobe: make = strobe; break;
        case VideoEffect::lightLeak: make = lightLeak; break;
        case VideoEffect::grain: make = grainEffect; break;
        case VideoEffect::vhs: make = vhs; break;
        case VideoEffect::oldFilm: make = oldFilm; break;
        // Other effects draw no layer here, and leaving `make` null skips the container.
        default: break;
        }
        if (!make) continue;
        Layer container = Layer::withFrame({0, 0, size.width, size.height});
        make(container, from, to);
        between(container, from, to);
        tree.root.add(std::move(container));
    }
    // Outside any clip's container, so its own opacity span covers the whole project. The setting
    // is halved: 0.6 gives an opacity of 0.3.
    if (project.color && project.color->grain && *project.color->grain > 0)
        tree.root.add(grain(double(float(*project.color->grain * 0.5)), 0, project.duration(), size));
    return tree;
}

}  // namespace tovik::Composer
