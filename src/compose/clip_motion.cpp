/*
 * Computes how a clip's picture is moved, turned and scaled at a given timeline instant. One path
 * combines the effect, entry and exit of the clip on screen, another gives the motion around a
 * cut, and a third gives the extra scale of the zooming transitions. All are pure functions of
 * time, so frames can be asked for in any order. The list of motion points repeats the same
 * windows and steps as instants, so a change to a duration or step here has to be made in both
 * places.
 */
#include "compose/clip_motion.h"

#include "compose/services.h"
#include "compose/clip_times.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace tovik::Composer {

namespace {

using T = AffineTransform;

// Offsets in pixels, one per step of the transition; they do not scale with the frame.
constexpr std::array<std::array<double, 2>, 6> kShake{{{-26, 12}, {22, -16}, {-16, -10}, {12, 14}, {-8, -6}, {4, 3}}};
constexpr std::array<double, 6> kGlitch{34, -42, 18, -26, 40, -12};

double clamp01(double v) { return std::min(std::max(v, 0.0), 1.0); }
double degrees(double d) { return d * std::numbers::pi / 180; }

// `m` about the centre of the frame.
T centred(const T& m, Size size) {
    // The left operand is applied first: the centre goes to the origin, `m` acts there, and the
    // centre goes back.
    return T::translation(-size.width / 2, -size.height / 2)
        .concatenating(m)
        .concatenating(T::translation(size.width / 2, size.height / 2));
}
T zoomed(double s, Size size) { return centred(T::scale(s, s), size); }
T rotated(double deg, Size size) { return centred(T::rotation(degrees(deg)), size); }

// The clip on screen at `at` and its timeline start.
struct At {
    // Points into the project's own clips, so it is valid only while they are unchanged; null when
    // no clip plays at that time.
    const Clip* clip = nullptr;
    double start = 0;
};
At clipAt(const ClipTimes& times, double at) {
    const std::optional<std::size_t> i = times.at(at);
    if (!i) return {};
    return {&times.project().clips[*i], times.start(*i)};
}

// The entry or exit displacement of `a` at factor `f` (0: in place).
T displaced(ClipAnimation a, double f, bool entry, Size size) {
    // At f = 1 the slides are one full frame away, zoomIn is at 0.55, zoomOut at 1.5 and spin at
    // 0.4 of the size. Spin takes opposite angles for entry and exit, so the picture turns the
    // same way coming in and going out. Fade and blur have no movement here.
    const double W = size.width, H = size.height;
    switch (a) {
    case ClipAnimation::zoomIn: return zoomed(1 - 0.45 * f, size);
    case ClipAnimation::zoomOut: return zoomed(1 + 0.5 * f, size);
    case ClipAnimation::left: return T::translation(-W * f, 0);
    case ClipAnimation::right: return T::translation(W * f, 0);
    case ClipAnimation::up: return T::translation(0, -H * f);
    case ClipAnimation::down: return T::translation(0, H * f);
    case ClipAnimation::spin:
        return rotated((entry ? -120 : 120) * f, size).concatenating(zoomed(1 - 0.6 * f, size));
    case ClipAnimation::fade:
    case ClipAnimation::blur: return {};
    }
    return {};
}

// Seconds between the motion points of an effect; for shake it must match the 15 steps a second in
// effectMotion. Zero means no step of its own.
double step(VideoEffect e) {
    switch (e) {
    case VideoEffect::shake: return 1.0 / 15;
    case VideoEffect::pulse: return 0.05;
    case VideoEffect::sway: return 0.1;
    default: return 0;  // kenBurns: the whole clip
    }
}

}  // namespace

// `u` is the time since the clip's start and `D` its duration, both in seconds.
T effectMotion(VideoEffect e, double u, double D, Size size) {
    switch (e) {
    case VideoEffect::shake: {
        // Hashes a step number to a fraction from 0 to 1, so the shake looks random yet repeats
        // exactly for the same time. Step 0 gives about 0.188, a shift of (0.188 - 0.5) * 28,
        // about -8.7 pixels.
        auto h = [](long long k) { return double((k * 20077 + 12345) % 65536) / 65535; };
        long long n = (long long)std::floor(u * 15);
        // The second axis uses a distant step number so that it does not follow the first. Shifts
        // reach 14 pixels; the zoom of 1.04 adds 21.6 on each side of a frame 1080 wide.
        return T::translation((h(n) - 0.5) * 28, (h(n + 7919) - 0.5) * 28).concatenating(zoomed(1.04, size));
    }
    case VideoEffect::pulse: {
        // A beat every half second that dies out in a sixth of a second: at u = 0.1, m is 0.4 and
        // the scale 1.032.
        double m = std::max(0.0, 1 - 6 * std::fmod(u, 0.5));
        return zoomed(1 + 0.08 * m, size);
    }
    case VideoEffect::sway: {
        double theta = 2.5 * std::sin(2 * std::numbers::pi * u / 2.4);
        T out = theta == 0 ? T{} : rotated(theta, size);
        return out.concatenating(zoomed(1.06, size));
    }
    case VideoEffect::kenBurns: {
        // The lower bound of 0.01 avoids dividing by zero for an empty clip. Halfway through the
        // clip the scale is 1.075.
        double m = std::min(u / std::max(D, 0.01), 1.0);
        return zoomed(1 + 0.15 * m, size);
    }
    default: return {};
    }
}

T clipMotion(const ClipTimes& times, double x, Size size) {
    At at = clipAt(times, x);
    if (!at.clip) return {};
    const Clip& clip = *at.clip;
    const double c = at.start, u = x - c, D = clip.duration();
    T E = clip.effect && moves(*clip.effect) ? effectMotion(*clip.effect, u, D, size) : T{};
    // At most half the clip, so entry and exit never run together: a clip of 0.6 s gets 0.3 s for
    // each.
    const double F = std::min(D * 0.5, clip.animTime.value_or(0.5));
    T N, X;
    // A zero F never reaches the division, because `u` is not negative and the test is strict.
    if (clip.animIn && u < F) N = displaced(*clip.animIn, 1 - ease(clamp01(u / F)), true, size);
    if (clip.animOut && c + D - x < F) X = displaced(*clip.animOut, 1 - ease(clamp01((c + D - x) / F)), false, size);
    // The effect acts first, then the entry, then the exit; turns and shifts do not commute, so
    // the order changes the picture.
    return E.concatenating(N).concatenating(X);
}

namespace {

// The transition motion of the cut at the start of `clip` (timeline `start`)
// at `x`, when `x` is within its reach.
std::optional<T> cutMotionOf(const Clip& clip, double start, double x, Size size) {
    const double W = size.width;
    // An empty result means this cut has nothing to say at `x` and lets cutMotion try the next
    // clip, unlike an identity, which would end its search.
    if (!clip.transition) return std::nullopt;
    const double u = x - start;
    const Transition t = *clip.transition;
    if (t == Transition::push) {
        const double T_ = clip.transitionTime.value_or(0.4);
        // The first clip has no cut before it, hence start > 0. The picture comes in from one
        // frame width to the right.
        if (start > 0 && x >= start && x < start + T_) return T::translation(W * (1 - ease(clamp01(u / T_))), 0);
    }
    if (!(start > 0 && std::abs(u) < 0.4)) return std::nullopt;
    switch (t) {
    case Transition::slide: {
        double v = u / 0.15;
        // Moves away to -0.6 W up to the cut, then jumps to +0.6 W and returns to 0; halfway
        // before the cut it is at -0.3 W.
        if (-1 <= v && v < 1) return T::translation(0.6 * W * (v < 0 ? -(v + 1) : 1 - v), 0);
        break;
    }
    case Transition::spin: {
        double v = u / 0.15;
        if (-1 <= v && v < 1) {
            double g = 1 - std::abs(v);
            // Turn and zoom peak at the cut, about 25.7 degrees and 1.3, and the turn changes sign
            // there.
            return rotated((v < 0 ? g : -g) * 180 / 7, size).concatenating(zoomed(1 + 0.3 * g, size));
        }
        break;
    }
    case Transition::shake:
        if (start <= x && x < start + 0.36) {
            // The cap at 5 keeps rounding near the window's end inside the table; 0.13 s after the
            // cut is step 2.
            auto o = kShake[size_t(std::min(std::floor(u / 0.06), 5.0))];
            return T::translation(o[0], o[1]);
        }
        break;
    case Transition::glitch:
        if (start - 0.08 <= x && x < start + 0.16) {
            // The window's first instant can land a hair below its step 0.
            double k = std::clamp(std::floor((u + 0.08) / 0.04), 0.0, 5.0);
            return T::translation(kGlitch[size_t(k)], 0);
        }
        break;
    default: break;
    }
    return std::nullopt;
}

}  // namespace

// Looks at clip starts, not at the clip on screen: before a cut the earlier clip is still showing,
// but the transition belongs to the later one.
T cutMotion(const ClipTimes& times, double x, Size size) {
    // A cut moves the picture from 0.4 s before it to 0.4 s after, a push
    // for its own time: only the clips starting that near can answer, and
    // the first of them in clip order does.
    const std::vector<Clip>& clips = times.project().clips;
    // A long push widens the search only backwards, since a push moves nothing before its cut.
    const double reach = std::max(0.4, times.longestPush());
    auto [first, last] = times.startingWithin(x - reach, x + 0.4);
    for (std::size_t i = first; i < last; ++i)
        if (auto moved = cutMotionOf(clips[i], times.start(i), x, size)) return *moved;
    return {};
}

double punchScale(const ClipTimes& times, double x) {
    At at = clipAt(times, x);
    if (!at.clip || !at.clip->transition) return 1;
    const double c = at.start, u = x - c;
    const double T_ = at.clip->transitionTime.value_or(0.4);
    // Eases from 1.25 down to 1 over the transition's time; zoom below does so linearly in 0.3 s.
    if (*at.clip->transition == Transition::zoomThrough && c > 0 && u < T_) return 1 + 0.25 * (1 - ease(clamp01(u / T_)));
    if (*at.clip->transition == Transition::zoom && u < 0.3) return 1 + 0.25 * (1 - u / 0.3);
    return 1;
}

// The points are neither sorted nor unique: a kenBurns clip yields the instant before its end
// twice.
std::vector<double> motionPoints(const Project& project) {
    std::vector<double> out;
    double c = 0;
    for (const Clip& clip : project.clips) {
        const double D = clip.duration(), L = D;
        if (clip.effect && moves(*clip.effect)) {
            const double S = *clip.effect == VideoEffect::kenBurns ? D : step(*clip.effect);
            // Without this branch a step of 0 would keep the loop below running forever.
            if (D == 0 || S <= 0) {
                out.push_back(c - 0.0005);
            } else {
                out.push_back(c + D - 0.0005);
                // Each step gives its start and the instant 0.0005 s before its end, so a jump
                // between two steps is caught on both sides.
                for (int j = 0; c + j * S < c + D; ++j) out.insert(out.end(), {c + j * S, c + j * S + S - 0.0005});
            }
        }
        // The same half-clip limit as F in clipMotion.
        const double R = std::min(clip.animTime.value_or(0.5), L * 0.5);
        if (clip.animIn)
            for (int i = 0; i <= 8; ++i) out.push_back(c + R * i / 8);
        // The last point is pulled back 0.0005 s because at c + L the next clip is already on
        // screen.
        if (clip.animOut)
            for (int i = 0; i <= 8; ++i) out.push_back(i == 8 ? c + L - 0.0005 : c + L - R + R * i / 8);
        if (c > 0 && clip.transition) {
            const Transition t = *clip.transition;
            if (t == Transition::push || t == Transition::zoomThrough) {
                const double T_ = clip.transitionTime.value_or(0.4);
                for (int i = 0; i <= 8; ++i) out.push_back(c + T_ * i / 8);
            }
            switch (t) {
            case Transition::shake:
                for (int i = 0; i <= 6; ++i) out.push_back(c + 0.06 * i);
                break;
            case Transition::glitch:
                for (int i = 0; i <= 6; ++i) out.push_back(c - 0.08 + 0.04 * i);
                break;
            // The pair c - 0.0005 and c holds the two sides of the jump at the cut.
            case Transition::slide: out.insert(out.end(), {c - 0.15, c - 0.0005, c, c + 0.15}); break;
            case Transition::spin:
                for (int j = 0; j <= 6; ++j) out.push_back(c - 0.15 + 0.05 * j);
                // Step 3 above is the cut itself; this adds the instant before it, where the turn
                // still has its other sign.
                out.push_back(c - 0.0005);
                break;
            default: break;
            }
        }
        // Clips play back to back, so the running sum of durations is the next clip's start.
        c += L;
    }
    return out;
}

// The namespace must be spelled out in these forwards: the bare name would find the member itself
// and recurse.
T ClipMovements::clipMotion(const ClipTimes& c, double t, Size s) const { return Composer::clipMotion(c, t, s); }
T ClipMovements::cutMotion(const ClipTimes& c, double t, Size s) const { return Composer::cutMotion(c, t, s); }
double ClipMovements::punchScale(const ClipTimes& c, double t) const { return Composer::punchScale(c, t); }
std::vector<double> ClipMovements::motionPoints(const Project& p) const { return Composer::motionPoints(p); }

}  // namespace tovik::Composer
