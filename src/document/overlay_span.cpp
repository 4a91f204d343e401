/*
 * Turns an overlay into a start and end on the timeline. The overlay is classified first, since
 * that decides which of the project's times for its source start is taken. Text is judged word by
 * word against the stems, a motion by its template alone.
 */
#include "document/overlay_span.h"

#include <algorithm>
#include <array>
#include <string>

namespace tovik {

namespace {

// Word beginnings that ask the viewer to do something, Portuguese and English.
constexpr std::array<std::string_view, 13> callStems = {
    "coment", "segue", "siga", "link", "salv", "compartilh", "mand",
    "cliq",   "clica", "chama", "inscrev", "follow", "comment"};

}  // namespace

bool asksForAction(std::string_view text) {
    size_t at = 0;
    // `<=` gives an empty text one pass, on an empty word that matches no stem.
    while (at <= text.size()) {
        size_t space = text.find(' ', at);
        if (space == std::string_view::npos) space = text.size();
        const std::string word = Project::normalize(text.substr(at, space - at));
        for (auto stem : callStems)
            if (word.starts_with(stem)) return true;
        at = space + 1;
    }
    return false;
}

bool callsToAction(const Overlay& overlay) {
    if (overlay.kind == Overlay::Kind::motion) return overlay.template_ == MotionTemplate::cta;
    return overlay.kind == Overlay::Kind::text && asksForAction(overlay.text);
}

std::optional<OverlaySpan> overlaySpan(const Project& project, const Overlay& overlay, double duration) {
    const std::vector<double> starts = project.timelineTimes(overlay.sourceStart, overlay.file);
    if (starts.empty()) return std::nullopt;
    const double start = callsToAction(overlay) ? starts.back() : starts.front();
    // With a duration of 10, a 5 s overlay starting at 8 gives 8 to 10.
    return OverlaySpan{start, std::min(duration, start + overlay.duration)};
}

}  // namespace tovik
