/*
 * Turns a shape overlay into one square layer whose picture is a stroked line with a shadow.
 * addShape works out the centre and size factor, gets the line from shapeLines in the parent's
 * y-up space, then flips it into the layer's own y-down space for ShapeContents. The contents draw
 * it on demand for a scale and a drawn fraction, while the layer's animations handle drawing on,
 * leaving, looping and keyframed moves. The contents keep pictures behind a mutex, since their
 * drawing methods are const.
 */
#include "compose/shape_layer.h"

#include "compose/layer_animations.h"
#include "compose/overlay_tree.h"
#include "platform/draw/stroke.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace tovik::Composer {

namespace {

// Halved to 3 for the blur sigma, and taken three times as the margin round the line, so a larger
// radius also enlarges the layer.
constexpr double kShadowRadius = 6;
constexpr double kShadowOpacity = 0.5;
// Drawing on is shown in this many steps, so the pictures can be kept.
constexpr double kSteps = 60;

// The line in the bounds (top-left origin, y down, layer units), drawn on demand.
class ShapeContents : public Contents {
public:
    explicit ShapeContents(draw::Strokes strokes, Size bounds) : strokes_(std::move(strokes)), bounds_(bounds) {}

    Image image(double scale) const override { return image(scale, 1); }

    Image image(double scale, double strokeEnd) const override {
        const double step = stepOf(strokeEnd);
        // Held while drawing too, so threads asking for the same picture wait for one drawing
        // instead of each making their own.
        std::lock_guard lock(mutex_);
        auto key = std::make_pair(scale, step);
        auto it = drawn_.find(key);
        if (it != drawn_.end()) return it->second;
        const int w = int(std::ceil(bounds_.width * scale)), h = int(std::ceil(bounds_.height * scale));
        Image picture = drawn(scale, step, {0, 0, w, h});
        // The whole line is kept; of the drawing-on steps, shown once each in
        // an export, only the last one asked.
        if (step < 1) std::erase_if(drawn_, [](const auto& kept) { return kept.first.second < 1; });
        // Added after the erase, which would otherwise drop the new step as well.
        drawn_.emplace(key, picture);
        return picture;
    }

    // Draws only the area asked for and neither reads nor fills the kept pictures. It needs no
    // lock because the strokes don't change after construction.
    Image part(double scale, double strokeEnd, const PictureArea& area) const override {
        return drawn(scale, stepOf(strokeEnd), area);
    }

private:
    // Rounds up, so a line that has begun shows at least one step: 0.001 gives 1/60, 0.51 gives
    // 31/60, and only 0 or less gives 0.
    static double stepOf(double strokeEnd) { return std::ceil(std::clamp(strokeEnd, 0.0, 1.0) * kSteps) / kSteps; }

    Image drawn(double scale, double step, const PictureArea& area) const {
        if (!(step > 0) || area.empty()) return {};
        draw::Strokes s = draw::strokeStart(strokes_, step);
        // Points go to pixels first and then lose the area's corner, so the area is in pixels at
        // this scale. Width and blur must grow with them to keep the look the same at every scale.
        for (auto& line : s.lines)
            for (auto& p : line) p.x = p.x * scale - area.x, p.y = p.y * scale - area.y;
        s.width *= scale;
        s.shadowSigma *= scale;
        return draw::strokePicture(s, area.width, area.height);
    }

    draw::Strokes strokes_;
    Size bounds_;
    mutable std::mutex mutex_;
    mutable std::map<std::pair<double, double>, Image> drawn_;
};

}  // namespace

std::vector<std::vector<Point>> shapeLines(std::optional<ShapeKind> shape, Point c, double W, double z,
                                           double rotation) {
    std::vector<std::vector<Point>> lines;
    const double cx = c.x, cy = c.y;
    switch (shape.value_or(ShapeKind::circle)) {
    case ShapeKind::circle: {
        // Twice as wide as high; traced from the right, counter-clockwise.
        const double rx = 0.2 * W * z, ry = 0.1 * W * z;
        std::vector<Point> ring;
        constexpr int n = 96;
        // Runs to n inclusive, so the last point falls back on the first and closes the ring.
        for (int i = 0; i <= n; ++i) {
            const double a = 2 * std::numbers::pi * i / n;
            ring.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
        }
        lines.push_back(std::move(ring));
        break;
    }
    case ShapeKind::arrow: {
        // The tip is the centre itself and the tail lies below and to the left. With W 1000 and z
        // 1 the tail is 220 left and 160 down, and the two head strokes are 60 long, each 0.45 rad
        // off the shaft.
        const Point tail{cx - 0.22 * W * z, cy - 0.16 * W * z};
        const double a = std::atan2(cy - tail.y, cx - tail.x), h = 0.06 * W * z;
        lines.push_back({tail, c});
        lines.push_back({c, {cx - h * std::cos(a - 0.45), cy - h * std::sin(a - 0.45)}});
        lines.push_back({c, {cx - h * std::cos(a + 0.45), cy - h * std::sin(a + 0.45)}});
        break;
    }
    case ShapeKind::underline: lines.push_back({{cx - 0.25 * W * z, cy}, {cx + 0.25 * W * z, cy}}); break;
    }
    // Positive degrees turn clockwise on screen (layer space has y up).
    const double angle = -rotation * std::numbers::pi / 180;
    const double co = std::cos(angle), si = std::sin(angle);
    if (angle != 0)
        for (auto& line : lines)
            for (Point& p : line) {
                const double dx = p.x - cx, dy = p.y - cy;
                p = {cx + co * dx - si * dy, cy + si * dx + co * dy};
            }
    return lines;
}

void addShape(const Overlay& o, double from, double to, draw::Color accent, Layer& parent) {
    const double W = parent.size.width, H = parent.size.height;
    double x = o.x.value_or(0.5), y = o.y, k = 1;
    // The first keyframe replaces the overlay's own position and multiplies its size, so the
    // keyframed moves further down are measured from it.
    if (o.keys && !o.keys->empty()) x = o.keys->front().x, y = o.keys->front().y, k = keyScale(o.keys->front().scale);
    const double z = shapeSize(o) * k;
    const Point c{x * W, y * H};
    const double rotation = o.rotation.value_or(0);
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(z) || !std::isfinite(rotation)) return;
    const auto lines = shapeLines(o.shape, c, W, z, rotation);

    draw::Strokes strokes;
    strokes.width = 14 * z;
    strokes.color = o.color ? draw::Color::fromHex(*o.color) : accent;
    strokes.shadowSigma = kShadowRadius / 2;
    strokes.shadowAlpha = kShadowOpacity;
    // The layer is a square about the shape's centre, so scaling and turning act about it.
    double reach = 0;
    for (const auto& line : lines)
        for (const Point& p : line) reach = std::max(reach, std::max(std::abs(p.x - c.x), std::abs(p.y - c.y)));
    // Room for half the stroke and the shadow beyond the furthest point. An underline with W 1000
    // and z 1 reaches 250 + 7 + 18 = 275, making a 550 square with its left end at (25, 275).
    reach += std::abs(strokes.width) / 2 + 3 * kShadowRadius;
    for (const auto& line : lines) {
        std::vector<draw::StrokePoint> points;
        for (const Point& p : line) points.push_back({p.x - (c.x - reach), (c.y + reach) - p.y});
        strokes.lines.push_back(std::move(points));
    }
    // A zero or negative size factor also stops here, before the strokes are moved into the
    // contents.
    if (!(strokes.width > 0) || !(draw::strokeLength(strokes) > 0)) return;

    Layer layer = Layer::withFrame({c.x - reach, c.y - reach, 2 * reach, 2 * reach});
    layer.contents = std::make_shared<ShapeContents>(std::move(strokes), layer.size);
    show(layer, from, to);
    Animation drawOn = Animation::basic(KeyPath::strokeEnd, 0, 1, beginTime(from), 0.45);
    drawOn.key = "desenha";
    // The chosen shape shows whole while paused, like a chosen text.
    drawOn.entrance = true;
    layer.add(std::move(drawOn));
    if (o.exit) leave(layer, *o.exit, to, o.outTime.value_or(0.3));
    if (o.loop) loop(layer, *o.loop, from, to);
    if (o.keys && !o.keys->empty()) {
        const Keyframe k0 = o.keys->front();
        move(layer, *o.keys, from, to, [&](const Keyframe& key) {
            // Relative to the first key, whose scale is already in the drawn size: keys of scale 1
            // and 2 after keyScale give factors 1 and 2. A ratio that isn't finite leaves the size
            // alone.
            const double s = keyScale(key.scale) / keyScale(k0.scale);
            return KeyDelta{W * (key.x - k0.x), H * (key.y - k0.y), std::isfinite(s) ? s : 1};
        });
    }
    parent.add(std::move(layer));
}

}  // namespace tovik::Composer
