// From the B-roll report to the voice switch: background, end card,
// bilingual captions, keywords, the AI title and call to action, emojis,
// caption style, transitions and the two reports.
#include "ai/ai.h"
#include "compose/build.h"
#include "document/checkup.h"
#include "document/tovik_error.h"
#include "editor/ai_texts.h"
#include "editor/worker.h"
#include "featurerun/report_lines.h"
#include "featurerun/steps.h"
#include "platform/media/picture_file.h"
#include "tools/backdrop.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <filesystem>

namespace tovik::featurerun {

namespace {

namespace fs = std::filesystem;

// The background `--fundo` names: "desfocar", "cor:<colour>", else a
// picture path after a seven-character prefix ("imagem:").
Background backgroundOf(const std::string& value) {
    Background b;
    if (value == "desfocar") {
        b.kind = Background::Kind::blur;
    } else if (value.rfind("cor:", 0) == 0) {
        // The four characters of "cor:" are cut, so "cor:red" stores "red"; the colour text itself
        // is not checked here.
        b.kind = Background::Kind::color;
        b.color = value.substr(4);
    } else {
        b.kind = Background::Kind::image;
        // The prefix is dropped by length, without being compared: "imagem:a.png" gives "a.png",
        // and a value of seven characters or fewer gives an empty path.
        const std::string path = value.size() > 7 ? value.substr(7) : std::string();
        // An empty path skips fs::absolute and stays empty, which is how backgroundStep recognises
        // that no file was named. A relative path is made absolute against the current folder.
        b.image = Url::file(path.empty() ? std::string() : fs::absolute(path).lexically_normal().string());
    }
    return b;
}

// The current caption style, or the default one when the project has none.
CaptionStyle& styleOf(Project& p) {
    // This writes to the project, so a call made merely to look at the style would also give the
    // project one. Call it once there is a value to set.
    if (!p.captionStyle) p.captionStyle = CaptionStyle{};
    return *p.captionStyle;
}

}  // namespace

QCoro::Task<void> brollReportStep(Run& run) {
    // The flag, not an empty list, tells whether matching ran: a match that found nothing still
    // prints its empty list, while a run without "--broll" prints no line.
    if (!run.brollMatched) co_return;
    std::vector<std::string> lines;
    for (const Overlay& o : run.broll) lines.push_back(brollLine(o, run.project));
    run.print({"b-roll:", listForm(lines)});
    // Only here do the matched overlays enter the project; until then they wait in run.broll,
    // which is emptied afterwards so that they are held in one place.
    run.project.overlays.insert(run.project.overlays.end(), run.broll.begin(), run.broll.end());
    run.broll.clear();
}

QCoro::Task<void> backgroundStep(Run& run) {
    const auto value = run.in.arg("--fundo");
    if (!value) co_return;
    const Background background = backgroundOf(*value);
    run.project.background = background;
    const auto started = std::chrono::steady_clock::now();
    // An unreadable picture would be treated as black: the run stops with
    // the treatment's sentence instead.
    if (background.kind == Background::Kind::image) {
        // "imagem:" and nothing after it (or a value of seven letters or fewer) names no file.
        if (background.image->path().empty())
            throw TovikError("Não deu para trocar o fundo: falta o caminho da imagem (--fundo imagem:arquivo)",
                             *value);
        // The pixels are thrown away: what counts is whether the read throws, so a small size is
        // enough. Only a TovikError is reworded below; another exception passes through as it is.
        auto check = [path = background.image->path()] { (void)media::readPicture(path, {64, 64}); };
        try {
            co_await onWorker(std::move(check));
        } catch (const TovikError& e) {
            throw TovikError("Não deu para trocar o fundo: a imagem " + background.image->lastComponent() +
                                 " não abre",
                             e.what());
        }
    }
    // The very copies the export's build asks for (the part each file's
    // clips play), so the export finds them made and the work is done once.
    for (const Url& file : run.project.files()) {
        // A file without a used span has nothing to treat and is skipped. The optional is captured
        // whole by the lambda, which may dereference it because of this test.
        const auto span = Composer::usedSpan(run.project, file);
        if (!span) continue;
        auto treat = [source = file.path(), span] {
            tools::backdrop::separate(source, span->first, span->second, tools::backdrop::defaultFolder());
        };
        // Awaited inside the loop, so the files are treated one after another, and the printed
        // time is the sum of them plus the picture check.
        co_await onWorker(std::move(treat));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    run.print(format("fundo tratado em %.1f s", seconds));
}

QCoro::Task<void> endCardStep(Run& run) {
    const auto handle = run.in.arg("--tela-final");
    if (!handle) co_return;
    run.project.handle = *handle;
    // Written in both cases: without "--marca" the setting is cleared to unset, not stored as
    // false. voiceStep treats "--voz" the same way.
    run.project.showHandle = run.in.has("--marca") ? std::optional<bool>(true) : std::nullopt;
    run.project.toggleEndCard(2.5, 1.0 / 30);
}

// In the course this follows translateStep, so with both flags given the text translated here is
// already the result of "--traduzir".
QCoro::Task<void> bilingualStep(Run& run) { co_await translateBy(run, "--bilingue", true); }

QCoro::Task<void> keywordsStep(Run& run) {
    if (!run.in.has("--destaques")) co_return;
    // The worker gets its own copy of the project and the result replaces the working one whole.
    // If the engine throws, the assignment is not reached and run.project stays as it was.
    // emojiStep works the same way.
    auto mark = [project = run.project] { return AI::keywords(project, AI::Providers::standard()).project; };
    run.project = co_await onWorker(std::move(mark));
}

QCoro::Task<void> keywordZoomStep(Run& run) {
    if (!run.in.has("--zoom-chave")) co_return;
    // In the course this runs after keywordsStep, so the zooms are worked out from the project
    // that step returned.
    const std::vector<Overlay> zooms = run.project.keywordZooms();
    run.project.overlays.insert(run.project.overlays.end(), zooms.begin(), zooms.end());
    co_return;
}

QCoro::Task<void> titleStep(Run& run) {
    if (!run.in.has("--titulo-ia")) co_return;
    // Tested before the engine is asked, so a timeline with no source time at 0 costs no request
    // and prints no title.
    if (!run.project.sourceTime(0)) co_return;
    auto write = [project = run.project] { return AI::headline(project, AI::Providers::standard()); };
    const std::string title = co_await onWorker(std::move(write));
    run.print({"título:", printable(title)});
    // The title has been printed by now, so the line can appear even when openingTitle gives no
    // overlay to lay.
    if (std::optional<Overlay> o = openingTitle(run.project, title)) layAiText(run.project, std::move(*o));
}

QCoro::Task<void> callToActionStep(Run& run) {
    if (!run.in.has("--chamada-ia")) co_return;
    double anchor = run.project.duration() - 3.0;
    // An edit of 10 s gives an anchor of 7, one of 2 s gives −1 and so 0. The negated test also
    // turns a NaN into 0. The anchor only decides whether the engine is asked; closingCall is not
    // given it.
    if (!(anchor >= 0)) anchor = 0;
    if (!run.project.sourceTime(anchor)) co_return;
    auto write = [project = run.project] { return AI::ask(project, AI::Providers::standard()); };
    const std::string call = co_await onWorker(std::move(write));
    run.print({"chamada:", printable(call)});
    if (std::optional<Overlay> o = closingCall(run.project, call)) layAiText(run.project, std::move(*o));
}

QCoro::Task<void> emojiStep(Run& run) {
    if (!run.in.has("--emojis")) co_return;
    auto place = [project = run.project] { return AI::emojis(project, AI::Providers::standard()).project; };
    run.project = co_await onWorker(std::move(place));
}

QCoro::Task<void> captionStyleStep(Run& run) {
    Project& p = run.project;
    // A position past the table's end is an unreadable value: skipped.
    const auto& presets = CaptionStyle::presets();
    // The preset replaces the whole caption style, so it must come before the single options
    // below, which then adjust it: "--estilo 2 --legenda-peso 700" keeps preset 2 with weight 700.
    // The sign is tested before the cast to an unsigned index.
    if (auto index = run.in.whole("--estilo"); index && *index >= 0 && std::size_t(*index) < presets.size()) {
        p.captionStyle = presets[std::size_t(*index)].style;
        p.font = presets[std::size_t(*index)].font;
    }
    // styleOf is called only after the name has been read, so an unknown name does not give the
    // project a default style.
    if (auto name = run.in.arg("--legenda-entrada"))
        if (auto entrance = fromRawValue<TextAnimation>(*name)) styleOf(p).entrance = *entrance;
    if (auto name = run.in.arg("--legenda-saida"))
        if (auto exit = fromRawValue<ExitAnimation>(*name)) styleOf(p).exit = *exit;
    // The limits guard the narrowing to int; a weight beyond them is skipped, not clamped.
    if (auto weight = run.in.whole("--legenda-peso"); weight && *weight >= INT_MIN && *weight <= INT_MAX)
        styleOf(p).weight = int(*weight);
    co_return;
}

QCoro::Task<void> transitionStep(Run& run) {
    // An absent flag compares unequal to "zoom" and returns here too. Other transition names leave
    // the clips as they are in this step.
    if (run.in.arg("--transicao") != "zoom") co_return;
    auto& clips = run.project.clips;
    // Starts at the second clip: three clips get two transitions, and a project with one clip or
    // none is left unchanged.
    for (std::size_t i = 1; i < clips.size(); ++i) clips[i].transition = Transition::zoom;
}

QCoro::Task<void> checkupStep(Run& run) {
    std::string line;
    // Called on a copy, so nothing checkup does to its object can reach the project that saveStep
    // writes next.
    for (const Project::Check& check : Project(run.project).checkup()) {
        if (!line.empty()) line += " | ";
        line += checkLine(check);
    }
    run.print({"raio-x:", line});
    co_return;
}

QCoro::Task<void> faceMotionStep(Run& run) {
    std::size_t tracked = 0;
    // has_value adds 0 or 1, so this counts the clips that carry a track.
    for (const Clip& clip : run.project.clips) tracked += clip.track.has_value();
    run.print({"rosto em movimento:", std::to_string(tracked), "de", std::to_string(run.project.clips.size()),
               "trechos"});
    co_return;
}

QCoro::Task<void> voiceStep(Run& run) {
    run.project.voice = run.in.has("--voz") ? std::optional<bool>(true) : std::nullopt;
    co_return;
}

}  // namespace tovik::featurerun
