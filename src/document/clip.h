#pragma once
// One piece of the timeline: the range [start, end) of a media file (source
// seconds) played with its own framing, speed, look and sound. Absent speed
// and volume read as 1, an absent transition length as 0.4 s.
#include "document/enums.h"
#include "document/geometry.h"
#include "document/fields.h"
#include "document/records.h"

#include <optional>
#include <utility>
#include <vector>

namespace tovik {

struct Clip {
    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<Url> file;
    std::optional<Transition> transition;
    std::optional<double> volume;
    std::optional<double> speed;
    std::optional<double> scale;
    std::optional<std::vector<FacePoint>> track;
    std::optional<bool> card;  // the end card
    std::optional<VideoEffect> effect;
    std::optional<bool> flip;
    std::optional<int> turns;  // quarter turns clockwise
    std::optional<SpeedCurve> curve;
    std::optional<double> transitionTime;
    std::optional<ClipAnimation> animIn;
    std::optional<ClipAnimation> animOut;
    std::optional<double> animTime;
    std::optional<Reverso> reverso;
    std::optional<AjusteTrecho> ajuste;
    std::optional<double> somEntra;
    std::optional<double> somSai;

    static constexpr auto fields() {
        using R = Clip;
        using coding::field;
        return std::tuple{field("id", &R::id),           field("start", &R::start),
                          field("end", &R::end),         field("x", &R::x),
                          field("y", &R::y),             field("file", &R::file),
                          field("transition", &R::transition), field("volume", &R::volume),
                          field("speed", &R::speed),     field("scale", &R::scale),
                          field("track", &R::track),     field("card", &R::card),
                          field("effect", &R::effect),   field("flip", &R::flip),
                          field("turns", &R::turns),     field("curve", &R::curve),
                          field("transitionTime", &R::transitionTime), field("animIn", &R::animIn),
                          field("animOut", &R::animOut), field("animTime", &R::animTime),
                          field("reverso", &R::reverso), field("ajuste", &R::ajuste),
                          field("somEntra", &R::somEntra), field("somSai", &R::somSai)};
    }
    friend bool operator==(const Clip& a, const Clip& b) { return coding::equal(a, b); }

    // --- Time mapping (time_mapping.cpp) ---
    // The latest source time a video can hold; a clip with a time beyond it
    // (either sign) or not finite plays nothing.
    static constexpr double latestTime = 86400;
    // Whether any source plays: times a video holds, the end after the start.
    bool plays() const;
    struct Piece {
        double start = 0;
        double end = 0;
        double rate = 1;
        friend bool operator==(const Piece&, const Piece&) = default;
    };
    // The source range split into runs of one constant rate, in source order.
    std::vector<Piece> pieces() const;
    // Timeline length in seconds.
    double duration() const;
    // Source seconds played per timeline second over the whole clip.
    double meanRate() const;
    // Timeline offset from the clip's start at which source time `x` plays.
    double offset(double ofSource) const;
    // Source time that plays `atOffset` seconds after the clip's start.
    double source(double atOffset) const;

    // --- Framing (framing.cpp) ---
    // Points are fractions of the picture's width and height.
    struct Position {
        std::optional<double> x;
        std::optional<double> y;
        friend bool operator==(const Position&, const Position&) = default;
    };
    // `t` followed by the clip's quarter turns and then its mirror.
    AffineTransform oriented(const AffineTransform& t) const;
    // A point of the source picture as it lies in the turned, mirrored picture.
    Point orient(Point p) const;
    // The inverse of `orient`.
    Point unorient(Point p) const;
    // The framing point at source time `at`: the face track sampled there,
    // else the stored `x` and `y`.
    Position position(double at) const;
};

// The (position 0–1 over the source range, rate) points a speed curve is
// drawn through; its pieces' rates are sampled from them.
std::vector<std::pair<double, double>> curvePoints(SpeedCurve curve);
// The 12 piece rates of a speed curve.
const std::vector<double>& speeds(SpeedCurve curve);

}  // namespace tovik
