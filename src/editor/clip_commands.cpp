// Clip timeline commands: split, trim to the playhead, remove the marked
// range, delete, duplicate, freeze, edge trims, clip moves, overlay drags on
// the timeline, speeds and copying one clip's settings to all. Each is one
// immediate undo step around a pure operation of the document, recorded only
// when the project changes.
#include "document/edits.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "editor/caption_editing.h"
#include "editor/timeline.h"
#include "editor/sheets.h"
#include "editor/step_if_changed.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tovik {

namespace {

// Overlay drags snap this close to a spoken piece or a cut.
constexpr double kSnapTolerance = 0.12;
// A stretched overlay keeps at least this length.
constexpr double kShortestOverlay = 0.3;
// The playhead is inside a clip for the trims when this far from its edges.
constexpr double kTrimEdge = 0.02;

// Gives the position of the first clip with this id, or nothing. Callers keep the index rather
// than a reference, because the edit runs on the project handed to the step.
std::optional<int> indexOf(const std::vector<Clip>& clips, const Uuid& id) {
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].id == id) return int(i);
    return std::nullopt;
}

std::optional<int> overlayIndex(const std::vector<Overlay>& overlays, const Uuid& id) {
    for (size_t i = 0; i < overlays.size(); ++i)
        if (overlays[i].id == id) return int(i);
    return std::nullopt;
}

}  // namespace

void Timeline::split() {
    const double at = editor_.time();
    stepIfChanged(editor_, [at](Project& p) { p.split(at); });
}

// Cuts one side of the clip under the playhead. For a clip from 4 to 10 s with the playhead at 6,
// keepAfter removes 4–6 and seeks to 4; otherwise 6–10 goes and the playhead is not moved.
void Timeline::trimToPlayhead(bool keepAfter) {
    const double t = editor_.time();
    const auto& clips = editor_.project().clips;
    const std::vector<double> starts = editor_.project().cutTimes();
    std::optional<std::pair<double, double>> clip;
    // Relies on cutTimes() giving a start for each clip, in the same order as the clips.
    for (size_t i = 0; i < clips.size(); ++i) {
        double s = starts[i], e = s + clips[i].duration();
        // On a cut, or within kTrimEdge of one, no clip qualifies and the command does nothing, so
        // a trim cannot remove a mere sliver or nearly the whole clip.
        if (t > s + kTrimEdge && t < e - kTrimEdge) {
            clip = {s, e};
            break;
        }
    }
    if (!clip) return;
    // Plain variables: clang 14 cannot capture a structured binding.
    const double start = clip->first, end = clip->second;
    bool changed = stepIfChanged(editor_, [&](Project& p) {
        if (keepAfter)
            p.removeRange(start, t);
        else
            p.removeRange(t, end);
    });
    // The playhead lands where the kept part now begins.
    if (changed && keepAfter) seekClamped(start);
}

void Timeline::removeMarked() {
    if (!markIn_ || !markOut_) {
        editor_.setError("Marque a entrada (I) e a saída (O) antes");
        return;
    }
    // Copied out first, because the marks are cleared before the seek still needs them.
    const double a = *markIn_, b = *markOut_;
    stepIfChanged(editor_, [a, b](Project& p) { p.removeRange(a, b); });
    setMarkIn(std::nullopt);
    setMarkOut(std::nullopt);
    // The marks may have been set in either order, so the earlier one is the place to return to.
    seekClamped(std::min(a, b));
}

void Timeline::deleteSelection() {
    if (editor_.caption()) {
        // Only the caption's text goes; selected clips and overlays stay.
        editor_.captionEditing().editCaption(std::string());
        return;
    }
    const std::set<Uuid> ids = editor_.selectedIDs();
    // Clips and overlays go in the same step, so one undo brings both back.
    stepIfChanged(editor_, [&ids](Project& p) {
        std::erase_if(p.clips, [&](const Clip& c) { return ids.count(c.id) > 0; });
        std::erase_if(p.overlays, [&](const Overlay& o) { return ids.count(o.id) > 0; });
    });
    editor_.setSelection(std::nullopt);
    editor_.setAlso({});
}

void Timeline::duplicateSelected(bool toStart) {
    auto i = editor_.selectedClip();
    if (!i) return;
    editor_.change([&](Project& p) {
        Clip copy = p.clips[size_t(*i)];
        // The copy needs an id of its own: lookups stop at the first match, and a copy placed at
        // the start would be found instead of the original.
        copy.id = Uuid::random();
        copy.transition = std::nullopt;
        // Without toStart, the copy goes right after the original.
        auto at = toStart ? p.clips.begin() : p.clips.begin() + *i + 1;
        p.clips.insert(at, std::move(copy));
    });
}

void Timeline::freezeFrame() {
    const double at = editor_.time();
    stepIfChanged(editor_, [at](Project& p) { p.freeze(at, 1, 1.0 / 30); });
}

void Timeline::trimClip(const Uuid& id, double by, bool start) {
    auto i = indexOf(editor_.project().clips, id);
    if (!i) return;
    const Clip& clip = editor_.project().clips[size_t(*i)];
    // While the length of the clip's file is unknown or not finite, the trim gets no real upper
    // limit. A clip without a file of its own is measured against the project's source.
    double limit = std::numeric_limits<double>::max();
    if (auto file = clip.file ? clip.file : editor_.project().source) {
        auto it = editor_.previews().durations.find(*file);
        if (it != editor_.previews().durations.end() && std::isfinite(it->second)) limit = it->second;
    }
    stepIfChanged(editor_, [&](Project& p) { p.trimClip(*i, by, start, limit); });
}

void Timeline::moveClip(const Uuid& id, double by) {
    auto i = indexOf(editor_.project().clips, id);
    if (!i) return;
    // The only piece has no other place in the order: say so rather than
    // let it snap back unexplained.
    if (editor_.project().clips.size() == 1 && std::abs(by) > 0) {
        editor_.setNotice("Só há um trecho: divida o vídeo na agulha (Ctrl+B) para mudar a ordem das partes.");
        return;
    }
    stepIfChanged(editor_, [&](Project& p) { p.moveClip(*i, by); });
}

// Overlays are anchored to a moment of a source file, not to the timeline. A move therefore
// converts the anchor to timeline time, shifts and snaps it there, and converts it back; a resize
// changes only the duration.
void Timeline::drag(const Uuid& id, double by, bool resize) {
    const Project& project = editor_.project();
    auto k = overlayIndex(project.overlays, id);
    if (!k || !std::isfinite(by)) return;
    const Overlay& dragged = project.overlays[size_t(*k)];
    // An overlay whose anchor has no place on the timeline cannot be dragged.
    auto t = project.timelineTime(dragged.sourceStart, dragged.file);
    if (!t) return;

    std::vector<double> targets;
    for (const Caption& piece : editor_.spoken()) targets.push_back(piece.start);
    for (double cut : project.cutTimes()) targets.push_back(cut);
    auto snapped = [&](double x) { return Project::snap(x, targets, kSnapTolerance); };

    if (resize) {
        // The stretch starts from the end within the project. An overlay at 2 s lasting 5 s in a 6
        // s project ends at 6, so dragging by -1 gives 5 and, if nothing snaps, a length of 3.
        double end = std::min(*t + dragged.duration, project.duration());
        // The minimum is applied after snapping, since a snap point near or before the start could
        // otherwise leave a tiny or negative length.
        double length = std::max(snapped(end + by) - *t, kShortestOverlay);
        stepIfChanged(editor_, [&](Project& p) { p.overlays[size_t(*k)].duration = length; });
        return;
    }

    const double c = snapped(std::max(*t + by, 0.0));
    const std::set<Uuid> ids = editor_.selectedIDs();
    // Dragging an overlay outside the selection, or the only selected one, moves just that
    // overlay.
    if (ids.size() >= 2 && ids.count(id)) {
        // The group moves by the distance snapped for the dragged overlay.
        const double delta = c - *t;
        // The new anchors are all worked out from the unedited project, then written together as
        // one step.
        std::vector<std::pair<size_t, Project::SourcePoint>> moves;
        for (size_t i = 0; i < project.overlays.size(); ++i) {
            const Overlay& o = project.overlays[i];
            if (!ids.count(o.id)) continue;
            auto ti = project.timelineTime(o.sourceStart, o.file);
            if (!ti) continue;
            // A member that would pass the start stops at 0, so the spacing within the group can
            // shrink there.
            auto anchor = project.sourceTime(std::max(*ti + delta, 0.0));
            if (!anchor) continue;  // moved past the end
            moves.emplace_back(i, *anchor);
        }
        stepIfChanged(editor_, [&](Project& p) {
            for (const auto& [i, anchor] : moves) {
                // Time and file change together, because the new place may lie in a clip from
                // another file.
                p.overlays[i].sourceStart = anchor.time;
                p.overlays[i].file = anchor.file;
            }
        });
        return;
    }

    auto anchor = project.sourceTime(c);
    // A single overlay dropped where the timeline has no source moment stays where it was.
    if (!anchor) return;
    stepIfChanged(editor_, [&](Project& p) {
        p.overlays[size_t(*k)].sourceStart = anchor->time;
        p.overlays[size_t(*k)].file = anchor->file;
    });
}

void Timeline::setSpeedAll(double speed) {
    // Checked before the project is touched, so a bad value leaves every clip as it was.
    if (!edits::validSpeed(speed)) {
        editor_.setError("A velocidade precisa ser um número maior que zero");
        return;
    }
    stepIfChanged(editor_, [speed](Project& p) {
        for (Clip& c : p.clips) edits::setSpeed(c, speed);
    });
}

void Timeline::setClipSpeed(const Uuid& id, double speed) {
    if (!edits::validSpeed(speed)) {
        editor_.setError("A velocidade precisa ser um número maior que zero");
        return;
    }
    // Unlike setSpeedAll, this is a plain change, so a run of values gathers into one undo step
    // per pause.
    editor_.editProject([&](Project& p) { edits::setClipSpeed(p, id, speed); });
}

void Timeline::applyToAll(const Uuid& from, const ClipRule& rule) {
    auto i = indexOf(editor_.project().clips, from);
    if (!i || !rule) return;
    // A copy, so the rule reads steady values while the clips are being rewritten.
    const Clip source = editor_.project().clips[size_t(*i)];
    stepIfChanged(editor_, [&](Project& p) {
        // Cards are skipped, as is the clip the settings come from.
        for (Clip& c : p.clips)
            if (c.id != from && !c.card.value_or(false)) rule(source, c);
    });
}

// The speed sheet works on the selected clip. With none selected, the clip under the playhead
// becomes the selection first, and without one there the sheet stays closed.
void Timeline::abrirVelocidade() {
    if (editor_.selectedClip()) {
        editor_.sheets().setVelocidadeOpen(true);
        return;
    }
    auto i = editor_.clipAt(editor_.time());
    if (!i) return;
    editor_.setSelection(editor_.project().clips[size_t(*i)].id);
    editor_.setSelectedCaption(std::nullopt);
    editor_.setAlso({});
    editor_.sheets().setVelocidadeOpen(true);
}

// Returns the nearest time and whether it was taken. With times 4 and 5, 5.1 becomes 5 for a reach
// of 0.12 but stays 5.1 for 0.05.
Timeline::Snapped Timeline::snap(double t, const std::vector<double>& times, double within) {
    if (times.empty()) return {t, false};
    double nearest = times.front();
    for (double x : times)
        if (std::abs(x - t) < std::abs(nearest - t)) nearest = x;
    // The reach itself is excluded, and on a tie the earlier entry in the list wins.
    if (std::abs(nearest - t) < within) return {nearest, true};
    return {t, false};
}

}  // namespace tovik
