// Source ↔ timeline time. Every stored time is a source time; the timeline is
// the clips played one after another. Nothing is cached: each query walks the
// clip list, and curved clips walk their 12 pieces without allocating.
//
// Hand-edited files and zero-length freezes can carry a speed that is zero,
// negative or not finite, a clip whose end is not after its start, or times
// no video holds (beyond Clip::latestTime, or not finite). The mapping reads
// such a speed as 1 and such a clip as zero length (it plays nothing), so no
// duration is negative or absurd and no result is NaN; the stored clip is
// left as it is.
#include "document/project.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tovik {

namespace {

constexpr int kPieces = 12;
// Rates and widths this small stand in for zero so that nothing divides by it.
constexpr double kTiny = 0.0001;

struct CurvePoint {
    double position;
    double rate;
};

std::vector<CurvePoint> pointsOf(SpeedCurve curve) {
    switch (curve) {
    case SpeedCurve::montage: return {{0, 1}, {0.2, 3}, {0.4, 0.6}, {0.6, 3}, {0.8, 0.6}, {1, 1.5}};
    case SpeedCurve::hero: return {{0, 1.5}, {0.35, 1.5}, {0.5, 0.3}, {0.65, 1.5}, {1, 1.5}};
    case SpeedCurve::bullet: return {{0, 2.5}, {0.4, 0.25}, {0.6, 0.25}, {1, 2.5}};
    case SpeedCurve::jumpCut: return {{0, 1}, {0.42, 1}, {0.5, 5}, {0.58, 1}, {1, 1}};
    case SpeedCurve::flashIn: return {{0, 5}, {0.35, 1}, {1, 1}};
    case SpeedCurve::flashOut: return {{0, 1}, {0.65, 1}, {1, 5}};
    }
    return {{0, 1}};
}

// The rate at the centre of each twelfth, interpolated between the points.
std::vector<double> sampledSpeeds(SpeedCurve curve) {
    std::vector<CurvePoint> points = pointsOf(curve);
    std::vector<double> rates;
    rates.reserve(kPieces);
    for (int k = 0; k < kPieces; ++k) {
        double b = (k + 0.5) / kPieces;
        size_t i = 0;
        while (i < points.size() && points[i].position < b) ++i;
        if (i == points.size()) i = points.size() - 1;
        if (i == 0) {
            rates.push_back(points[0].rate);
            continue;
        }
        auto [p0, r0] = points[i - 1];
        auto [p1, r1] = points[i];
        double w = p1 - p0 <= kTiny ? kTiny : p1 - p0;
        rates.push_back(r0 + (b - p0) * (r1 - r0) / w);
    }
    return rates;
}

// The constant rate of a clip without a curve: a speed that is absent, not
// finite or not above zero plays at 1.
double constantRate(const Clip& c) {
    double speed = c.speed.value_or(1);
    return std::isfinite(speed) && speed > 0 ? speed : 1;
}

bool holdable(double t) { return std::isfinite(t) && std::fabs(t) <= Clip::latestTime; }

// Source length, 0 when the clip plays nothing.
double sourceLength(const Clip& c) { return c.plays() ? c.end - c.start : 0; }

// The clip's end as the mapping reads it: its start when it plays nothing.
double playedEnd(const Clip& c) { return c.plays() ? c.end : c.start; }

// Calls `visit(start, end, rate)` for each curve piece until it returns true.
template <class Visit>
void walkCurve(const Clip& c, Visit visit) {
    const std::vector<double>& rates = speeds(*c.curve);
    double h = sourceLength(c) / kPieces;
    for (int k = 0; k < kPieces; ++k)
        if (visit(c.start + h * k, c.start + h * (k + 1), rates[k])) return;
}

}  // namespace

std::vector<std::pair<double, double>> curvePoints(SpeedCurve curve) {
    std::vector<std::pair<double, double>> out;
    for (const CurvePoint& point : pointsOf(curve)) out.emplace_back(point.position, point.rate);
    return out;
}

const std::vector<double>& speeds(SpeedCurve curve) {
    static const std::array<std::vector<double>, 6> table = {
        sampledSpeeds(SpeedCurve::montage), sampledSpeeds(SpeedCurve::hero),    sampledSpeeds(SpeedCurve::bullet),
        sampledSpeeds(SpeedCurve::jumpCut), sampledSpeeds(SpeedCurve::flashIn), sampledSpeeds(SpeedCurve::flashOut),
    };
    return table[static_cast<size_t>(curve)];
}

bool Clip::plays() const { return holdable(start) && holdable(end) && end > start; }

std::vector<Clip::Piece> Clip::pieces() const {
    if (!curve) return {{start, playedEnd(*this), constantRate(*this)}};
    std::vector<Piece> list;
    list.reserve(kPieces);
    walkCurve(*this, [&](double s, double e, double r) {
        list.push_back({s, e, r});
        return false;
    });
    return list;
}

double Clip::duration() const {
    if (!curve) return sourceLength(*this) / constantRate(*this);
    double sum = 0;
    walkCurve(*this, [&](double s, double e, double r) {
        sum += (e - s) / r;
        return false;
    });
    return sum;
}

double Clip::meanRate() const {
    double d = duration();
    return sourceLength(*this) / (d <= kTiny ? kTiny : d);
}

double Clip::offset(double x) const {
    if (std::isnan(x) || !holdable(start) || !holdable(end)) return 0;
    if (!curve) return (x - start) / constantRate(*this);
    double sum = 0;
    walkCurve(*this, [&](double s, double e, double r) {
        if (x <= e) {
            sum += (std::max(x, s) - s) / r;
            return true;
        }
        sum += (e - s) / r;
        return false;
    });
    return sum;
}

double Clip::source(double o) const {
    if (std::isnan(o) || !holdable(start) || !holdable(end)) return start;
    if (!curve) return start + o * constantRate(*this);
    std::optional<double> found;
    double a = 0;
    walkCurve(*this, [&](double s, double e, double r) {
        double next = a + (e - s) / r;
        if (o <= next) {
            found = s + (o - a) * r;
            return true;
        }
        a = next;
        return false;
    });
    return found ? *found : playedEnd(*this);
}

double Project::duration() const {
    double sum = 0;
    for (const Clip& c : clips) sum += c.duration();
    return sum;
}

std::vector<double> Project::cutTimes() const {
    std::vector<double> times;
    times.reserve(clips.size());
    double s = 0;
    for (const Clip& c : clips) {
        times.push_back(s);
        s += c.duration();
    }
    return times;
}

std::vector<Url> Project::files() const {
    std::vector<Url> list;
    for (const Clip& c : clips) {
        const std::optional<Url>& url = c.file ? c.file : source;
        if (!url) continue;
        if (std::find(list.begin(), list.end(), *url) == list.end()) list.push_back(*url);
    }
    return list;
}

std::optional<Project::SourcePoint> Project::sourceTime(double t) const {
    double s = 0;
    for (const Clip& c : clips) {
        double d = c.duration();
        if (t < s + d) return SourcePoint{c.source(std::max(t - s, 0.0)), c.file};
        s += d;
    }
    return std::nullopt;
}

std::optional<double> Project::timelineTime(double x, const std::optional<Url>& in) const {
    double s = 0;
    for (const Clip& c : clips) {
        // The range test first: it is cheap and rejects almost every clip
        // before the file names are compared.
        if (c.start <= x && x < playedEnd(c) && same(c.file, in)) return s + c.offset(x);
        s += c.duration();
    }
    return std::nullopt;
}

std::optional<std::pair<double, double>> Project::timelineRange(double a, double b,
                                                                const std::optional<Url>& in) const {
    // A range that ends before it starts plays nowhere.
    if (!(a <= b)) return std::nullopt;
    std::optional<std::pair<double, double>> range;
    double s = 0;
    for (const Clip& c : clips) {
        double end = playedEnd(c);
        if (a < end && b > c.start && end > c.start && same(c.file, in)) {
            double lo = std::max(a, c.start), hi = std::min(b, end);
            if (!range) range = std::pair{s + c.offset(lo), 0.0};
            range->second = s + c.offset(hi);
        }
        s += c.duration();
    }
    return range;
}

std::vector<double> Project::timelineTimes(double x, const std::optional<Url>& in) const {
    std::vector<double> out;
    double s = 0;
    for (const Clip& c : clips) {
        if (c.start <= x && x < playedEnd(c) && same(c.file, in)) out.push_back(s + c.offset(x));
        s += c.duration();
    }
    return out;
}

std::vector<std::pair<double, double>> Project::timelineRuns(double a, double b, const std::optional<Url>& in) const {
    // Pieces closer than this on the timeline are one stretch.
    constexpr double kMeet = 0.001;
    std::vector<std::pair<double, double>> runs;
    if (!(a <= b)) return runs;
    double s = 0;
    for (const Clip& c : clips) {
        double end = playedEnd(c);
        if (a < end && b > c.start && end > c.start && same(c.file, in)) {
            const double lo = s + c.offset(std::max(a, c.start)), hi = s + c.offset(std::min(b, end));
            if (!runs.empty() && std::abs(lo - runs.back().second) <= kMeet)
                runs.back().second = hi;
            else
                runs.emplace_back(lo, hi);
        }
        s += c.duration();
    }
    return runs;
}

}  // namespace tovik
