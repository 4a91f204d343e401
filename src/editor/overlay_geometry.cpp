// Where the selected overlay sits, how large and how turned it is, when it
// starts and ends, and how it moves through keyframes. Gestures (move,
// resize, rotate) are plain changes left to the commit point, so a drag is
// one step per pause; the inspector's commands record their own step.
//
// Every argument arrives from a gesture or a text field: a value that is not
// a finite number is ignored rather than stored, since it would not survive
// the project file.
#include "document/overlay_span.h"
#include "editor/overlays.h"
#include "editor/caption_editing.h"
#include "editor/timeline.h"
#include "editor/editor.h"

#include <algorithm>
#include <cmath>

namespace tovik {
namespace {

// The playhead may sit this far outside an overlay and still key it.
constexpr double kKeyTolerance = 0.001;
// A start is kept at least this far before the end of the timeline, and no
// overlay is made shorter than this.
constexpr double kShortest = 0.1;
// Centre lines catch a moved text within this fraction of the frame.
constexpr double kGuideReach = 0.025;
// Rotations snap to the right angles within this many degrees.
constexpr double kRightAngleReach = 4;

bool finite(double v) { return std::isfinite(v); }

bool hasKeys(const Overlay& o) { return o.keys && !o.keys->empty(); }

// Applies `body` to overlay `index` as one undo step, unless it changes nothing.
void stepOnOverlay(Editor& e, int index, const std::function<void(Overlay&)>& body) {
    Overlay changed = e.project().overlays[size_t(index)];
    body(changed);
    if (changed == e.project().overlays[size_t(index)]) return;
    e.change([&](Project& p) { p.overlays[size_t(index)] = changed; });
}

// The same as a plain change for the commit point.
void editOverlay(Editor& e, int index, const std::function<void(Overlay&)>& body) {
    Overlay changed = e.project().overlays[size_t(index)];
    body(changed);
    if (changed == e.project().overlays[size_t(index)]) return;
    e.editProject([&](Project& p) { p.overlays[size_t(index)] = changed; });
}

// Degrees folded into −180…180, then caught by the nearest right angle.
double foldedRotation(double degrees) {
    double r = std::fmod(degrees, 360.0);  // keeps the sign of `degrees`
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    for (double angle : {-180.0, -90.0, 0.0, 90.0, 180.0})
        if (std::abs(r - angle) < kRightAngleReach) return angle;
    return r;
}

}  // namespace

std::optional<double> Overlays::keyTime(const Overlay& overlay) const {
    auto span = overlaySpan(editor_.project(), overlay, editor_.project().duration());
    if (!span) return std::nullopt;
    if (editor_.time() < span->start - kKeyTolerance || editor_.time() > span->end + kKeyTolerance) return std::nullopt;
    return std::min(span->end - span->start, std::max(editor_.time() - span->start, 0.0));
}

std::optional<double> Overlays::overlaySize() const {
    auto index = editor_.selectedOverlay();
    if (!index) return std::nullopt;
    const Overlay& o = editor_.project().overlays[size_t(*index)];
    if (auto t = hasKeys(o) ? keyTime(o) : std::nullopt) {
        auto m = o.motion(*t);
        return m ? m->scale : 1.0;
    }
    switch (o.kind) {
        case Overlay::Kind::text:
            return o.size.value_or(96);
        case Overlay::Kind::shape:
            return o.size.value_or(1);
        case Overlay::Kind::media:
            if (o.layout == MediaLayout::window || o.layout == MediaLayout::react) return o.size.value_or(1);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

void Overlays::resizeOverlay(double from, double by) {
    const double v = from * by;
    if (!finite(v)) return;
    auto index = editor_.selectedOverlay();
    if (!index) return;
    const Overlay& o = editor_.project().overlays[size_t(*index)];
    if (hasKeys(o)) {
        setKeyScale(std::clamp(v, 0.2, 5.0));
        return;
    }
    if (o.kind == Overlay::Kind::shape)
        editOverlay(editor_, *index, [&](Overlay& s) { s.size = std::clamp(v, 0.3, 3.0); });
    else if (o.kind == Overlay::Kind::text)
        editOverlay(editor_, *index, [&](Overlay& s) { s.size = std::clamp(v, 20.0, 300.0); });
    else if (o.kind == Overlay::Kind::media && o.layout == MediaLayout::window)
        editOverlay(editor_, *index, [&](Overlay& s) { s.size = std::clamp(v, 0.4, 1.8); });
    else if (o.kind == Overlay::Kind::media && o.layout == MediaLayout::react)
        editOverlay(editor_, *index, [&](Overlay& s) { s.size = std::clamp(v, 0.5, 1.8); });
}

void Overlays::setKeyScale(double scale) {
    // A scale at or below zero would turn the overlay inside out.
    if (!finite(scale) || scale <= 0) return;
    auto index = editor_.selectedOverlay();
    if (!index) return;
    auto t = keyTime(editor_.project().overlays[size_t(*index)]);
    if (!t) return;
    editOverlay(editor_, *index, [&](Overlay& o) {
        auto m = o.motion(*t);
        Keyframe key{*t, m ? m->x : o.x.value_or(0.5), m ? m->y : o.y, scale};
        o.setKey(key);
    });
}

bool Overlays::movable(const Overlay& o) {
    return o.kind == Overlay::Kind::text || o.kind == Overlay::Kind::shape || o.layout == MediaLayout::window ||
           o.layout == MediaLayout::react;
}

void Overlays::moveText(double y, std::optional<double> x) {
    if (!finite(y) || (x && !finite(*x))) return;
    const Timeline::Snapped Y = Timeline::snap(std::clamp(y, 0.1, 0.9), {0.5}, kGuideReach);
    const Timeline::Snapped X = x ? Timeline::snap(*x, {0.5}, kGuideReach) : Timeline::Snapped{};
    setGuides(Guides{X.snapped, Y.snapped});
    std::optional<double> newX;
    if (x) newX = std::clamp(X.time, 0.05, 0.95);

    auto index = editor_.selectedOverlay();
    const Overlay* o = index ? &editor_.project().overlays[size_t(*index)] : nullptr;
    if (!o || !movable(*o)) {
        editor_.captionEditing().editCaption([&](CaptionLook& look) {
            look.style.y = Y.time;
            if (newX) look.style.x = newX;
        });
        return;
    }
    const std::optional<double> t = hasKeys(*o) ? keyTime(*o) : std::nullopt;
    editOverlay(editor_, *index, [&](Overlay& s) {
        if (t) {
            auto m = s.motion(*t);
            s.setKey(Keyframe{*t, newX ? *newX : (m ? m->x : 0.5), Y.time, m ? m->scale : 1.0});
            return;
        }
        s.y = Y.time;
        if (newX) s.x = newX;
    });
}

void Overlays::setRotation(double degrees) {
    if (!finite(degrees)) return;
    auto index = editor_.selectedOverlay();
    if (!index) return;
    const double r = foldedRotation(degrees);
    editOverlay(editor_, *index, [&](Overlay& o) {
        if (r == 0)
            o.rotation.reset();
        else
            o.rotation = r;
    });
}

void Overlays::addKey() {
    auto index = editor_.selectedOverlay();
    if (!index) return;
    const Overlay& o = editor_.project().overlays[size_t(*index)];
    auto t = keyTime(o);
    if (!t) {
        editor_.setError("Leve a linha vermelha para dentro do bloco selecionado");
        return;
    }
    stepOnOverlay(editor_, *index, [&](Overlay& s) {
        auto m = s.motion(*t);
        s.setKey(m ? *m : Keyframe{*t, s.x.value_or(0.5), s.y, 1});
    });
}

void Overlays::clearKeys() {
    auto index = editor_.selectedOverlay();
    if (!index) return;
    stepOnOverlay(editor_, *index, [](Overlay& o) {
        if (hasKeys(o)) {
            // The overlay stays where its motion began; the key's scale goes.
            o.x = o.keys->front().x;
            o.y = o.keys->front().y;
        }
        o.keys.reset();
    });
}

void Overlays::setOverlayStart(double start, bool keepEnd) {
    if (!finite(start)) return;
    auto index = editor_.selectedOverlay();
    if (!index) return;
    const Project& p = editor_.project();
    const double total = p.duration();
    auto span = overlaySpan(p, p.overlays[size_t(*index)], total);
    if (!span) return;
    const double begin = std::min(std::max(total - kShortest, 0.0), std::max(start, 0.0));
    auto at = p.sourceTime(begin);
    if (!at) return;
    const double end = span->end;
    stepOnOverlay(editor_, *index, [&](Overlay& o) {
        o.sourceStart = at->time;
        o.file = at->file;
        if (keepEnd) o.duration = std::max(end - begin, kShortest);
    });
}

void Overlays::setOverlayEnd(double end) {
    if (!finite(end)) return;
    auto index = editor_.selectedOverlay();
    if (!index) return;
    const Project& p = editor_.project();
    const double total = p.duration();
    auto span = overlaySpan(p, p.overlays[size_t(*index)], total);
    if (!span) return;
    const double start = span->start;
    stepOnOverlay(editor_, *index, [&](Overlay& o) { o.duration = std::max(std::min(total, end) - start, kShortest); });
}

}  // namespace tovik
