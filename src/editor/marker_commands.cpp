// Markers and the one-click additions. Markers are anchored on a spoken
// moment (source time and file), so they follow cuts and moves; a marker
// whose moment no clip plays is kept but neither shown nor used.
#include "compose/fonts.h"
#include "editor/timeline.h"
#include "document/edits.h"
#include "document/number_text.h"
#include "editor/caption_presets.h"
#include "editor/editor.h"
#include "editor/step_if_changed.h"

#include <algorithm>
#include <string>

namespace tovik {

namespace {

// How near the playhead a marker must be for the marker key to remove it.
constexpr double kMarkerReach = 0.15;
// A marker this close to the playhead is where we are, not where to go.
constexpr double kJumpSkip = 0.05;
// The end card holds the last frame (1/30 s of source) for 2.5 s.
constexpr double kEndCardSeconds = 2.5;
constexpr double kEndCardFrame = 1.0 / 30;

std::string plural(int n, const std::string& one, const std::string& many) { return n == 1 ? one : many; }

}  // namespace

std::vector<Timeline::MarkerTime> Timeline::markerTimes() const {
    std::vector<MarkerTime> times;
    if (!editor_.project().markers) return times;
    for (const auto& m : *editor_.project().markers)
        if (auto t = editor_.project().timelineTime(m.sourceTime, m.file)) times.push_back({m.id, *t});
    std::stable_sort(times.begin(), times.end(), [](const MarkerTime& a, const MarkerTime& b) { return a.t < b.t; });
    return times;
}

void Timeline::toggleMarker() {
    const double at = editor_.time();
    for (const auto& m : markerTimes())
        if (std::abs(m.t - at) < kMarkerReach) {
            stepIfChanged(editor_, [&](Project& p) {
                std::erase_if(*p.markers, [&](const Marker& x) { return x.id == m.id; });
                if (p.markers->empty()) p.markers = std::nullopt;  // absent when there are none
            });
            return;
        }
    auto place = editor_.project().sourceTime(at);
    if (!place) return;
    editor_.change([&](Project& p) {
        if (!p.markers) p.markers.emplace();
        p.markers->push_back(Marker{Uuid::random(), place->time, place->file});
    });
    editor_.setNotice("Marcador em " + tovik::clock(at));
}

void Timeline::jumpMarker(bool forward) {
    const auto times = markerTimes();
    std::optional<double> target;
    if (forward) {
        auto it = std::find_if(times.begin(), times.end(), [&](const MarkerTime& m) { return m.t > editor_.time() + kJumpSkip; });
        if (it != times.end()) target = it->t;
    } else {
        auto it = std::find_if(times.rbegin(), times.rend(), [&](const MarkerTime& m) { return m.t < editor_.time() - kJumpSkip; });
        if (it != times.rend()) target = it->t;
    }
    if (!target) return;
    editor_.player().pause();
    editor_.player().seek(std::max(0.0, std::min(*target, editor_.project().duration())));
}

void Timeline::splitAtMarkers() {
    const auto times = markerTimes();
    if (times.empty()) {
        editor_.setError("Ponha marcadores antes (tecla M)");
        return;
    }
    // From the last to the first, so each split leaves the earlier times in place.
    bool changed = stepIfChanged(editor_, [&](Project& p) {
        for (auto it = times.rbegin(); it != times.rend(); ++it) p.split(it->t);
    });
    if (!changed) return;
    const int n = int(times.size());
    editor_.setNotice("Dividido em " + std::to_string(n) + " marcador" + plural(n, "", "es"));
}

void Timeline::setPodcast(bool on) {
    stepIfChanged(editor_, [&](Project& p) {
        if (!on) {
            p.podcast = std::nullopt;
            return;
        }
        p.podcast = true;
        CaptionStyle style = p.style();
        style.y = 0.5;  // between the two halves
        p.captionStyle = style;
    });
}

const std::vector<Timeline::Visual>& Timeline::visuals() {
    static const std::vector<Visual> table = {
        {"Clássico", "Destaque", true, false, false},
        {"Limpo", "Minimalista", false, false, false},
        {"Impacto", "Pop", true, true, true},
    };
    return table;
}

void Timeline::apply(int visual, Project& to) {
    if (visual < 0 || visual >= int(visuals().size())) return;
    const Visual& v = visuals()[size_t(visual)];
    const auto& presets = CaptionStyle::presets();
    auto preset = std::find_if(presets.begin(), presets.end(), [&](const CaptionPreset& c) { return c.name == v.captionPreset; });
    if (preset != presets.end()) edits::applyCaptionPreset(to, *preset, Composer::fonts());
    to.alternateZoom(v.zoom);
    to.sfx = v.sfx ? std::optional<bool>(true) : std::nullopt;
    to.progressBar = v.progressBar ? std::optional<bool>(true) : std::nullopt;
}

void Timeline::applyVisual(int index) {
    stepIfChanged(editor_, [&](Project& p) { apply(index, p); });
}

void Timeline::keywordZooms() {
    std::vector<Overlay> zooms = editor_.project().keywordZooms();
    if (zooms.empty()) {
        editor_.setNotice("Destaque as palavras-chave antes (aba IA)");
        return;
    }
    const int n = int(zooms.size());
    editor_.change([&](Project& p) { p.overlays.insert(p.overlays.end(), zooms.begin(), zooms.end()); });
    editor_.setNotice(std::to_string(n) + " zoom" + plural(n, "", "s") + " nas palavras-chave (Ctrl+Z desfaz)");
}

void Timeline::alternateZoom() {
    const auto& clips = editor_.project().clips;
    const bool on = std::none_of(clips.begin(), clips.end(), [](const Clip& c) { return c.scale.has_value(); });
    if (!stepIfChanged(editor_, [&](Project& p) { p.alternateZoom(on); })) return;
    editor_.setNotice(on ? "Zoom alternado nos cortes (Ctrl+Z desfaz)" : "Zoom alternado tirado");
}

void Timeline::toggleEndCard() {
    const auto& clips = editor_.project().clips;
    if (clips.empty()) return;
    const bool adding = std::none_of(clips.begin(), clips.end(), [](const Clip& c) { return c.card.value_or(false); });
    if (stepIfChanged(editor_, [](Project& p) { p.toggleEndCard(kEndCardSeconds, kEndCardFrame); })) {
        editor_.setNotice(adding ? "Tela final no fim (Ctrl+Z desfaz)" : "Tela final tirada");
        return;
    }
    // The card holds the last clip's final frame; a last clip with no length
    // (or no usable times) has no frame to hold, and its speed would be zero
    // or infinite.
    if (adding) editor_.setError("Não deu para pôr a tela final: o último trecho não tem duração");
}

}  // namespace tovik
