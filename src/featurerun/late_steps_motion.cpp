// A template's sample motion and the director's explainer motions. The
// motions' movies are recorded when the export asks for them.
#include "editor/worker.h"
#include "featurerun/flag_names.h"
#include "featurerun/late_steps.h"
#include "featurerun/report_lines.h"
#include "featurerun/late_support.h"
#include "motion/motion.h"

namespace tovik::featurerun {

// Lays nothing unless the flag's value is exactly a template's stored text and something plays at
// 1 s.
QCoro::Task<void> motionStep(Run& run) {
    auto kind = late::named<MotionTemplate>(run.in, "--motion");
    if (!kind) co_return;
    auto at = run.project.sourceTime(1.0);
    if (!at) co_return;
    Overlay motion = Motion::sample(*kind);
    motion.sourceStart = at->time;
    motion.file = at->file;
    motion.theme = themeWord(run.in.arg("--motion-tema"));
    // A `cta` motion keeps its sample's layout here. The next test runs second, so with both flags
    // given the layout ends up unset.
    if (run.in.has("--motion-janela") && *kind != MotionTemplate::cta) motion.layout = MediaLayout::split;
    if (run.in.has("--motion-cheia")) motion.layout.reset();
    run.project.overlays.push_back(std::move(motion));
}

QCoro::Task<void> explainerStep(Run& run) {
    if (!run.in.has("--explicativo")) co_return;
    // The worker gets its own copy of the project, so it shares no data with `run` while this step
    // is suspended.
    auto job = [explain = lateEngines().explain, copy = run.project] { return explain(copy); };
    Director::Directed result = co_await onWorker(std::move(job));
    // Replaces the whole project, not just its overlays: a change made to `run.project` during the
    // wait would be lost.
    run.project = std::move(result.project);

    // Lists every motion overlay now in the project, while the count printed comes from the
    // result.
    std::vector<std::string> lines;
    for (const Overlay& o : run.project.overlays)
        if (o.kind == Overlay::Kind::motion) lines.push_back(printable(motionLine(o, run.project)));
    run.print(std::vector<std::string>{"explicativo:", std::to_string(result.count), "motions:", listForm(lines)});
}

}  // namespace tovik::featurerun
