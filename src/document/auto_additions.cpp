#include "document/auto_additions.h"

#include "document/overlay_span.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tovik {
namespace {

// Zoom and B-roll sizes: a punch-in on a keyword, a light pulse on a beat,
// and B-roll a little larger than the frame so its edges never show.
constexpr double keywordZoomLength = 0.8;
constexpr double keywordZoomScale = 1.2;
constexpr double beatZoomLength = 0.3;
constexpr double beatZoomScale = 1.08;
constexpr double brollScale = 1.25;
constexpr double placedY = 0.75;
constexpr double maxLoopRepeats = 1e6;
// The check-up's rhythm passes with a change on screen this often.
constexpr double rhythmEvery = 4;

// Timeline spans of the project's own overlays of one kind.
std::vector<OverlaySpan> spansOf(const Project& project, Overlay::Kind kind, double duration) {
    std::vector<OverlaySpan> spans;
    for (const auto& overlay : project.overlays)
        if (overlay.kind == kind)
            if (auto span = overlaySpan(project, overlay, duration)) spans.push_back(*span);
    return spans;
}

// Whether any span starts before `to` and ends after `from`.
bool anyMeets(const std::vector<OverlaySpan>& spans, double from, double to) {
    return std::any_of(spans.begin(), spans.end(), [&](const OverlaySpan& s) { return s.start < to && s.end > from; });
}

Overlay anchoredAt(const Project::SourcePoint& place, Overlay::Kind kind, double length, double scale) {
    Overlay overlay;
    overlay.kind = kind;
    overlay.sourceStart = place.time;
    overlay.file = place.file;
    overlay.duration = length;
    overlay.y = placedY;
    overlay.scale = scale;
    return overlay;
}

}  // namespace

std::vector<Overlay> Project::keywordZooms() const {
    const double total = duration();
    // Existing zooms and the ones made here keep each new zoom clear of them.
    std::vector<OverlaySpan> zooms = spansOf(*this, Overlay::Kind::zoom, total);
    std::vector<Overlay> made;
    for (const auto& caption : captions(std::nullopt, 0.6))
        for (const auto& part : caption.parts) {
            if (!part.emphasis) continue;
            const double s = part.start;
            // Just inside the word, so a word that starts on a cut takes the clip it opens.
            auto place = sourceTime(s + 0.001);
            if (!place) continue;
            if (anyMeets(zooms, s - 0.3, s + keywordZoomLength)) continue;
            Overlay zoom = anchoredAt(*place, Overlay::Kind::zoom, keywordZoomLength, keywordZoomScale);
            if (auto span = overlaySpan(*this, zoom, total)) zooms.push_back(*span);
            made.push_back(std::move(zoom));
        }
    return made;
}

std::vector<Overlay> Project::beatZooms(const std::vector<double>& beats, double length, double spacing) const {
    if (beats.empty() || !(length > 0)) return {};
    const double total = duration();
    // A "loop" this short is no music file; repeating it would never end.
    if (total / length > maxLoopRepeats) return {};
    // The music loops over the whole video, so its beats repeat every `length`.
    std::vector<double> times;
    for (int k = 0; k * length < total; ++k)
        for (double beat : beats) {
            double t = beat + k * length;
            if (t < total - 0.3) times.push_back(t);  // NaN beats fail this and drop out
        }
    std::sort(times.begin(), times.end());

    // Only the project's own zooms are tested: the new ones are kept apart by the spacing.
    const std::vector<OverlaySpan> zooms = spansOf(*this, Overlay::Kind::zoom, total);
    std::vector<Overlay> made;
    double last = -std::numeric_limits<double>::infinity();
    for (double l : times) {
        if (!(l >= 0.5 && l - last >= spacing)) continue;
        if (anyMeets(zooms, l - 0.3, l + 0.6)) continue;
        auto place = sourceTime(l);
        if (!place) continue;
        made.push_back(anchoredAt(*place, Overlay::Kind::zoom, beatZoomLength, beatZoomScale));
        last = l;
    }
    return made;
}

void Project::alternateZoom(bool on) {
    for (size_t i = 0; i < clips.size(); ++i)
        clips[i].scale = on && i % 2 == 1 ? std::optional<double>(1.15) : std::nullopt;
}

std::vector<Overlay> rhythmZooms(const Project& p) {
    const double total = p.duration();
    if (!(total > 0) || p.clips.empty()) return {};
    const double wanted = std::ceil(total / rhythmEvery - 1e-9);
    const double have = double(screenChanges(p));
    if (have >= wanted) return {};
    // The moments something changes: the cuts and the starts of the
    // overlays the check-up counts.
    std::vector<double> changes = p.cutTimes();
    for (const Overlay& o : p.overlays)
        if (o.kind != Overlay::Kind::text)
            if (auto span = overlaySpan(p, o, total)) changes.push_back(span->start);
    changes.push_back(0);
    changes.push_back(total);
    std::sort(changes.begin(), changes.end());
    std::vector<Overlay> made;
    for (double n = have; n < wanted; ++n) {
        // The longest stretch left gets a zoom in its middle.
        std::size_t longest = 0;
        for (std::size_t i = 1; i + 1 < changes.size(); ++i)
            if (changes[i + 1] - changes[i] > changes[longest + 1] - changes[longest]) longest = i;
        const double middle = (changes[longest] + changes[longest + 1]) / 2;
        auto place = p.sourceTime(std::max(0.0, middle - keywordZoomLength / 2));
        if (!place) break;
        made.push_back(anchoredAt(*place, Overlay::Kind::zoom, keywordZoomLength, keywordZoomScale));
        changes.insert(changes.begin() + std::ptrdiff_t(longest) + 1, middle);
    }
    return made;
}

std::vector<Overlay> Project::placeBroll(const std::vector<BrollPick>& picks) const {
    // Picks that start too early never place; dropping them before sorting
    // also keeps a NaN start out of the comparison.
    std::vector<const BrollPick*> order;
    for (const auto& pick : picks)
        if (pick.start >= 2) order.push_back(&pick);
    std::stable_sort(order.begin(), order.end(), [](const BrollPick* a, const BrollPick* b) { return a->start < b->start; });

    const double total = duration();
    std::vector<OverlaySpan> media = spansOf(*this, Overlay::Kind::media, total);
    std::vector<Overlay> made;
    for (const BrollPick* pick : order) {
        const double c = pick->start;
        const double length = std::min({pick->length, pick->end - c, 3.0});
        if (!(length >= 1.2)) continue;  // also a NaN length, which no overlay may carry
        auto place = sourceTime(c + 0.001);
        if (!place) continue;
        if (anyMeets(media, c, c + length)) continue;
        Overlay overlay = anchoredAt(*place, Overlay::Kind::media, length, brollScale);
        overlay.media = pick->media;
        overlay.mediaStart = 0;
        overlay.layout = MediaLayout::split;
        if (auto span = overlaySpan(*this, overlay, total)) media.push_back(*span);
        made.push_back(std::move(overlay));
    }
    return made;
}

std::vector<Project::AutoSound> Project::autoSounds() const {
    std::vector<AutoSound> sounds;
    for (const auto& overlay : overlays) {
        if (overlay.kind == Overlay::Kind::sound) continue;
        auto t = timelineTime(overlay.sourceStart, overlay.file);
        if (!t) continue;
        // A whoosh leads into the zoom; anything else pops in on its first frame.
        if (overlay.kind == Overlay::Kind::zoom)
            sounds.push_back({std::max(*t - 0.15, 0.0), "vush"});
        else
            sounds.push_back({*t, "pop"});
    }
    const std::vector<double> starts = cutTimes();
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].transition && starts[i] > 0) sounds.push_back({std::max(starts[i] - 0.15, 0.0), "vush"});
    for (const auto& caption : captions(std::nullopt, 0.6))
        for (const auto& part : caption.parts)
            if (part.emphasis) sounds.push_back({part.start, "ding"});

    // A clip of undefined length makes NaN times; they would break the sort.
    std::erase_if(sounds, [](const AutoSound& sound) { return std::isnan(sound.t); });
    std::stable_sort(sounds.begin(), sounds.end(), [](const AutoSound& a, const AutoSound& b) { return a.t < b.t; });
    return sounds;
}

void Project::toggleEndCard(double seconds, double frame) {
    if (clips.empty()) return;
    auto isCard = [](const Clip& clip) { return clip.card.value_or(false); };
    if (std::any_of(clips.begin(), clips.end(), isCard)) {
        std::erase_if(clips, isCard);
        return;
    }
    const Clip& last = clips.back();
    Clip card;
    card.file = last.file;
    card.x = last.x;
    card.y = last.y;
    card.scale = last.scale;
    card.end = last.end;
    card.start = std::max(last.start, card.end - frame);
    // The held frame is slowed down to last `seconds`; with nothing to hold, or
    // no time to hold it for, the speed would be zero or infinite.
    const double speed = (card.end - card.start) / seconds;
    if (!(speed > 0) || !std::isfinite(speed)) return;
    card.volume = 0;
    card.speed = speed;
    card.card = true;
    clips.push_back(std::move(card));
}

}  // namespace tovik
