// The end of a video run: the project saved when asked, the audio alone or
// the movie exported, and the summary of what the edit made.
#include "compose/export.h"
#include "document/flag_text.h"
#include "document/project_file.h"
#include "editor/render_services.h"
#include "editor/worker.h"
#include "featurerun/overwrites.h"
#include "featurerun/report_lines.h"
#include "featurerun/steps.h"
#include "platform/folders/atomic_file.h"
#include "platform/speech/speech.h"

namespace tovik::featurerun {

QCoro::Task<void> saveStep(Run& run) {
    // The first write of the run: by now the project names every file it reads.
    refuseOverwrites(run.in, &run.project);
    if (!run.in.save) co_return;
    // Under a partial name, renamed into place: a crash never leaves half a project.
    auto write = [project = run.project, to = *run.in.save] {
        std::error_code ignored;
        writeAtomically(to, projectFileText(project, std::filesystem::absolute(to, ignored)));
    };
    co_await onWorker(std::move(write));
}

QCoro::Task<void> exportStep(Run& run) {
    // Nothing is heard after the edit: the idle speech decoders (about 77 MB
    // at 1080 × 1920, a sixth of the run's peak) would sit under the export's
    // frames and encoder.
    auto release = [] { speech::releaseKept(); };
    co_await onWorker(std::move(release));
    const Url to = Url::file(run.in.output.string());
    if (run.in.has("--audio")) {
        auto sound = [project = run.project, to] {
            Composer::exportAudio(project, to, {}, nullptr, renderServices(project));
        };
        co_await onWorker(std::move(sound));
        co_return;
    }
    Composer::MovieOptions options;
    options.small = run.in.has("--menor");
    options.high = highQualityFlag(run.in.args);
    auto movie = [project = run.project, to, options] {
        Composer::exportMovie(project, to, options, {}, nullptr, renderServices(project));
    };
    co_await onWorker(std::move(movie));
}

QCoro::Task<void> summaryStep(Run& run) {
    if (run.in.has("--audio")) co_return;  // the audio export ends the run
    const Project& p = run.project;
    int kept = 0, underHalf = 0;
    for (const Word& w : p.words) {
        const auto share = keptShare(w, p);
        if (!share) continue;
        ++kept;
        if (*share < 0.5) ++underHalf;
    }
    const std::vector<Caption> captions = p.captions(std::nullopt, 0.6);
    run.print(format("original %.2fs \u2192 editado %.2fs | %d trechos | %d de %d palavras ficaram (%d com menos da "
                     "metade) | %d legendas",
                     run.uneditedLength, p.duration(), int(p.clips.size()), kept, int(p.words.size()), underHalf,
                     int(captions.size())));
    std::string clips;
    for (const Clip& clip : p.clips) clips += (clips.empty() ? "" : " ") + clipLine(clip, run.in.input);
    run.print({"trechos:", clips});
    std::string lines;
    for (const Caption& caption : captions) lines += (lines.empty() ? "" : " ") + printable(captionLine(caption));
    run.print({"legendas:", lines});
    co_return;
}

}  // namespace tovik::featurerun
