// The motion and director commands: motions added or changed are rendered
// into the motion cache before they reach the project, so the composition
// finds their movies; the directors' results are applied as one step.
#include "editor/motions.h"

#include "editor/editor.h"
#include "editor/motion_engines.h"
#include "editor/reported.h"
#include "editor/worker.h"

#include <algorithm>

namespace tovik {

MotionEngines MotionEngines::standard() {
    MotionEngines engines;
    engines.render = [](const Overlay& o, Motion::CanvasSize size, double d, const Motion::Progress& progress) {
        return Motion::rendered(o, size, d, progress);
    };
    // The providers are asked for inside the call, so each run gets them as they are at that
    // moment, not as they were when the engines were built.
    engines.explain = [](const Project& p) { return Director::explain(p, AI::Providers::standard()); };
    engines.direct = [](const Project& p, Director::Intensity i) {
        return Director::direct(p, i, AI::Providers::standard());
    };
    return engines;
}

Motion::CanvasSize motionCanvas(const Project& project) {
    switch (project.format.value_or(Format::vertical)) {
    case Format::vertical: return {1080, 1920};
    case Format::square: return {1080, 1080};
    case Format::portrait: return {1080, 1350};
    case Format::horizontal: return {1920, 1080};
    }
    // Reached only by a value outside the enum. The switch has no default so that the compiler can
    // point out a format added without a size.
    return {1080, 1920};
}

std::optional<double> motionLength(const Project& project, const Overlay& motion) {
    auto t0 = project.timelineTime(motion.sourceStart, motion.file);
    if (!t0) return std::nullopt;
    // On a 20 s timeline a 5 s motion starting at 18 s gives min(20, 23) − 18 = 2 s.
    const double length = std::min(project.duration(), *t0 + motion.duration) - *t0;
    // A recording of no length would still be one frame long: none is made.
    if (!(length > 0)) return std::nullopt;
    return length;
}

std::optional<Url> motionRender(const Project& project, const Overlay& motion) {
    auto length = motionLength(project, motion);
    if (!length) return std::nullopt;
    // The lookup has to use the same overlay, canvas and length that draw renders with; if one of
    // the two sides computed them differently, a finished movie would not be found.
    return Motion::cachedRender(motion, motionCanvas(project), *length);
}

// Returns a copy, so a command already running keeps the engines it started with even if
// setMotionEngines is called meanwhile.
MotionEngines Motions::motionEngines() const { return motionEngines_ ? *motionEngines_ : MotionEngines::standard(); }

void Motions::setMotionEngines(MotionEngines engines) {
    motionEngines_ = std::make_shared<const MotionEngines>(std::move(engines));
}

QCoro::Task<> Motions::draw(Overlay overlay, std::string label, std::optional<Project> in, CancelToken cancel) {
    // `in` is for a project that isn't open yet: explain measures its motions on the director's
    // result, whose timeline and format may differ from the editor's.
    const Project p = in ? std::move(*in) : editor_.project();
    // Cut out of the timeline, or nothing of it left to show: no movie.
    auto length = motionLength(p, overlay);
    if (!length) co_return;
    // Everything the worker needs is captured by value, and the progress reporter is made before
    // leaving this thread. The address render returns is dropped, since motionRender finds the
    // movie in the cache later.
    auto render = [render = motionEngines().render, overlay, size = motionCanvas(p), length = *length,
                   progress = editor_.showProgress(std::move(label), cancel)] { render(overlay, size, length, progress); };
    co_await onWorker(std::move(render));
}

Overlay Motions::sample(MotionTemplate kind) { return Motion::sample(kind); }

void Motions::addMotion(MotionTemplate kind) {
    Editor& ed = editor_;
    const double playhead = ed.time();
    // With no clip under the playhead there is no source moment to pin the motion to, so nothing
    // is added.
    auto at = ed.project().sourceTime(playhead);
    if (!at) return;
    Overlay motion = Motion::sample(kind);
    motion.sourceStart = at->time;
    motion.file = at->file;
    // With 2 s left a 5 s sample is cut to 2 s. With 0.4 s left it still gets 1 s, and
    // motionLength then trims the movie to what the timeline can show.
    motion.duration = std::max(std::min(motion.duration, ed.project().duration() - playhead), 1.0);
    ed.work("Desenhando o motion…", [this, &ed, motion, playhead](CancelToken cancel) -> QCoro::Task<> {
        co_await draw(motion, "Desenhando o motion…", std::nullopt, cancel);
        // Checked between the drawing and the change, so a cancelled command leaves the project
        // and the selection as they were.
        if (cancel.cancelled()) co_return;
        ed.change([&](Project& p) { p.overlays.push_back(motion); });
        ed.setSelection(motion.id);
        ed.setSelectedCaption(std::nullopt);
        ed.setAlso({});
        ed.player().setRate(0);
        // Shows the motion at its middle, but no more than 2 s in: a 3 s motion is shown at 1.5 s,
        // a 6 s one at 2 s. The end of the timeline caps the position.
        ed.player().seek(
            std::max(0.0, std::min(ed.project().duration(), playhead + std::min(0.5 * motion.duration, 2.0))));
    });
}

// `edit` runs twice, first on a copy to get the look to render and then on the overlay in the
// project, so it must give the same result each time and have no other effects.
void Motions::setMotion(const Uuid& id, std::function<void(Overlay&)> edit) {
    Editor& ed = editor_;
    const auto& overlays = ed.project().overlays;
    auto found = std::find_if(overlays.begin(), overlays.end(), [&](const Overlay& o) { return o.id == id; });
    if (found == overlays.end()) return;
    Overlay changed = *found;
    edit(changed);
    ed.work("Desenhando o motion…", [this, &ed, changed, id, edit](CancelToken cancel) -> QCoro::Task<> {
        co_await draw(changed, "Desenhando o motion…", std::nullopt, cancel);
        if (cancel.cancelled()) co_return;
        const auto& now = ed.project().overlays;
        // Searched again by id, because the list may have changed during the wait and the earlier
        // iterator can't be trusted.
        auto still = std::find_if(now.begin(), now.end(), [&](const Overlay& o) { return o.id == id; });
        if (still == now.end()) co_return;  // deleted while it rendered
        ed.change([&](Project& p) {
            for (Overlay& o : p.overlays)
                if (o.id == id) {
                    // The edit is applied to the overlay as it stands now instead of storing the
                    // rendered copy, so changes made to its other fields meanwhile survive.
                    edit(o);
                    break;
                }
        });
    });
}

// Runs in three stages: the director proposes a whole project, every motion in it is drawn, and
// only then does the result replace the open one. Stopping at any stage before the last changes
// nothing.
void Motions::explain() {
    Editor& ed = editor_;
    ed.work("A IA está montando os motions…",
            [this, &ed, input = ed.projectRef(), engines = motionEngines()](CancelToken cancel) -> QCoro::Task<> {
                auto job = [explain = engines.explain, input] { return explain(*input); };
                Director::Directed result = co_await onWorker(std::move(job));
                if (cancel.cancelled()) co_return;
                // No card placed: the captions' new style and zooms alone
                // are not what was asked for, so nothing changes.
                if (result.count == 0) {
                    ed.setNotice("Explicativo: a IA não achou onde pôr um motion; nada mudou.");
                    co_return;
                }
                std::vector<Overlay> motions;
                // Takes all motions of the result, not just the new cards: a new format or
                // timeline can call for another movie of an older motion too.
                for (const Overlay& o : result.project.overlays)
                    if (o.kind == Overlay::Kind::motion) motions.push_back(o);
                for (size_t i = 0; i < motions.size(); ++i)
                    co_await draw(motions[i],
                                  "Desenhando os motions (" + std::to_string(i + 1) + " de " +
                                      std::to_string(motions.size()) + ")…",
                                  result.project, cancel);
                // The draws may have ended early because of a cancel; without this check the
                // project would be replaced with movies missing.
                if (cancel.cancelled()) co_return;
                ed.change([&](Project& p) { p = std::move(result.project); });
                ed.setNotice("Explicativo: " + std::to_string(result.count) + " motion" +
                             (result.count != 1 ? "s" : "") + " (Ctrl+Z desfaz)");
            });
}

void Motions::advanced(Director::Intensity intensity) {
    Editor& ed = editor_;
    ed.work("A IA diretora está planejando as cenas…",
            [&ed, input = ed.projectRef(), intensity, engines = motionEngines()](CancelToken cancel) -> QCoro::Task<> {
                auto job = [direct = engines.direct, input, intensity] { return direct(*input, intensity); };
                Director::Directed result = co_await onWorker(std::move(job));
                // The result is discarded whole on a cancel, before the project is touched.
                if (cancel.cancelled()) co_return;
                ed.change([&](Project& p) { p = std::move(result.project); });
                ed.setNotice("Edição avançada: " + std::to_string(result.count) + " cena" +
                             (result.count != 1 ? "s" : "") + " (Ctrl+Z desfaz)");
            });
}

const std::vector<Motions::IntensityChoice>& Motions::intensities() {
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference. The order is that of kIntensities.
    static const std::vector<IntensityChoice> table = [] {
        std::vector<IntensityChoice> out;
        for (Director::Intensity i : Director::kIntensities) out.push_back({i, Director::name(i)});
        return out;
    }();
    return table;
}

Director::Intensity Motions::startingIntensity() { return Director::Intensity::balanced; }

QCoro::Task<Motions::Still> Motions::still(MotionTemplate kind, MotionTheme theme, double at, int width) {
    Overlay sample = Motion::sample(kind);
    sample.theme = theme;
    // The sample is drawn on a fixed vertical canvas, as no project is involved here. The failure
    // is caught on the worker and returned as a sentence, so the caller needs no handler of its
    // own.
    auto take = [sample, at, width]() -> Still {
        try {
            return {Motion::still(sample, {1080, 1920}, at, width), {}};
        } catch (const std::exception& e) {
            return {std::nullopt, reported(e)};
        }
    };
    co_return co_await onWorker(std::move(take));
}

}  // namespace tovik
