// The overlays laid early in the edited video: the opening sample text and
// zoom, the run's media in a layout, zooms on the music's beats and a shape.
#include "editor/worker.h"
#include "featurerun/flag_names.h"
#include "featurerun/late_steps.h"
#include "featurerun/report_lines.h"
#include "featurerun/late_support.h"

#include <algorithm>
#include <filesystem>

namespace tovik::featurerun {

namespace {

// The middle gap, the upper of the two middle ones for an even count; 0
// with fewer than two beats.
double typicalGap(const std::vector<double>& beats) {
    std::vector<double> gaps = beatGaps(beats);
    if (gaps.empty()) return 0;
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

}  // namespace

QCoro::Task<void> openingSampleStep(Run& run) {
    // The AI title takes the opening; a timeline without clips has no start.
    if (run.in.has("--titulo-ia") || run.project.clips.empty()) co_return;
    const Clip& first = run.project.clips.front();
    const Project::SourcePoint start{first.start, first.file};

    Overlay text = late::anchored(Overlay::Kind::text, start, 2.0);
    text.text = "TOVIK MERVEX";
    text.animation = late::named<TextAnimation>(run.in, "--animacao");

    Overlay zoom = late::anchored(Overlay::Kind::zoom, {first.start + 0.5, first.file}, 1.5);
    zoom.smooth = true;

    run.project.overlays.push_back(std::move(text));
    run.project.overlays.push_back(std::move(zoom));
}

QCoro::Task<void> mediaLayoutStep(Run& run) {
    if (!run.in.media) co_return;
    auto at = run.project.sourceTime(3.0);
    if (!at) co_return;
    Overlay media = late::anchored(Overlay::Kind::media, *at, 2.0);
    media.media = Url::file(std::filesystem::absolute(*run.in.media).lexically_normal().string());
    media.layout = layoutWord(run.in.arg("--layout"));
    run.project.overlays.push_back(std::move(media));
}

QCoro::Task<void> beatZoomStep(Run& run) {
    if (!run.in.has("--batida") || !run.in.music) co_return;
    auto job = [beats = lateEngines().beats, file = *run.in.music] { return beats(file); };
    const Silence::Beats found = co_await onWorker(std::move(job));

    // Placed as if the music began at timeline 0, whatever start it is given later.
    std::vector<Overlay> zooms = run.project.beatZooms(found.beats, found.length, 1.5);
    run.print(format("batidas: %d em %.0f s (intervalo típico %.2f s) → %d zooms", int(found.beats.size()),
                     found.length, typicalGap(found.beats), int(zooms.size())));
    for (Overlay& z : zooms) run.project.overlays.push_back(std::move(z));
}

QCoro::Task<void> shapeStep(Run& run) {
    auto word = run.in.arg("--forma");
    if (!word) co_return;
    auto at = run.project.sourceTime(1.5);
    if (!at) co_return;
    Overlay shape = late::anchored(Overlay::Kind::shape, *at, 2.0);
    shape.x = 0.62;
    shape.y = 0.62;
    shape.shape = shapeWord(*word);  // an unknown word still adds the overlay, with no shape
    run.project.overlays.push_back(std::move(shape));
}

}  // namespace tovik::featurerun
