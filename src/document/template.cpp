/*
 * Turns a project's overlays into offsets from the start or end of its timeline, and back into
 * source positions on another project.
 */
#include "document/template.h"

#include "document/project.h"

#include <algorithm>

namespace tovik {

namespace {

bool hasEndCard(const Project& p) {
    return std::any_of(p.clips.begin(), p.clips.end(), [](const Clip& c) { return c.card.value_or(false); });
}

}  // namespace

Template::Template(const Project& project) : look(project), music(project.music) {
    if (hasEndCard(project)) endCard = true;
    const double total = project.duration();
    for (const Overlay& o : project.overlays) {
        if (o.kind == Overlay::Kind::zoom) continue;
        auto t = project.timelineTime(o.sourceStart, o.file);
        if (!t) continue;
        // Exactly at the middle counts as the start's.
        bool fromEnd = *t > total * 0.5;
        // An overlay at 8 s of a 10 s timeline is kept as 2 s from the end, so on a 30 s timeline
        // it lands at 28 s.
        items.push_back(Item{o, fromEnd, fromEnd ? total - *t : *t});
    }
}

void Template::apply(Project& project) const {
    look.apply(project);
    if (music) project.music = music;
    if (endCard.value_or(false) && !hasEndCard(project)) project.toggleEndCard(2.5, 1.0 / 30);

    // Read only after the end card step, so that offsets from the end count against the timeline
    // as it now stands.
    const double total = project.duration();
    // The last moment an overlay may start, so that it shows at least a little.
    const double latest = std::max(total - 0.1, 0.0);
    project.overlays.reserve(project.overlays.size() + items.size());
    for (const Item& item : items) {
        double u = item.fromEnd ? total - item.offset : item.offset;
        // An offset from the end that is longer than this timeline gives a negative time.
        if (u < 0) u = 0;
        if (u > latest) u = latest;
        auto place = project.sourceTime(u);
        if (!place) continue;
        Overlay copy = item.overlay;
        copy.id = Uuid::random();
        copy.sourceStart = place->time;
        copy.file = place->file;
        // A 5 s overlay landing at 28 s of 30 s is cut to 2 s.
        copy.duration = std::min(copy.duration, total - u);
        project.overlays.push_back(std::move(copy));
    }
}

}  // namespace tovik
