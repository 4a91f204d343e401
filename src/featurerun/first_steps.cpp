// The video course up to the B-roll matching: the new project, the
// automatic edit, the face report, the AI review, translation and B-roll.
#include "ai/ai.h"
#include "document/number_text.h"
#include "document/tovik_error.h"
#include "editor/auto_edit.h"
#include "editor/worker.h"
#include "featurerun/report_lines.h"
#include "featurerun/steps.h"
#include "platform/faces/detector.h"
#include "platform/media/asset.h"
#include "tools/cover_frame.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace tovik::featurerun {

namespace {

namespace fs = std::filesystem;

Url fileUrl(const fs::path& path) { return Url::file(path.string()); }

std::string joined(const std::vector<std::string>& texts, std::string_view between) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += between;
        out += texts[i];
    }
    return out;
}

// Keeps both lengths, because loadStep cuts the clip at the readable one but needs the stated one
// for its warning.
struct Length {
    double stated = 0;
    std::optional<double> readable;  // when the data ends clearly before
};

// The length of a video the run edits; a picture or a file with no length is refused.
Length videoLength(const fs::path& file) {
    const media::Asset asset = media::probe(file);
    // Written as a negated comparison so that a NaN duration is refused along with zero and
    // negative ones.
    if (!asset.video || asset.still || !(asset.duration > 0))
        throw TovikError("O arquivo " + file.filename().string() + " não é um vídeo", file.string());
    return {asset.duration, media::readableEnd(file)};
}

}  // namespace

QCoro::Task<void> loadStep(Run& run) {
    const Inputs& in = run.in;
    // Built in a local project and moved into the run at the end, so a file refused halfway leaves
    // run.project untouched.
    Project p;
    p.source = fileUrl(in.input);
    p.format = in.format;
    if (in.blur) p.blur = true;
    if (in.sfx) p.sfx = true;
    p.language = in.arg("--idioma");
    // The main input comes first and the others keep their given order, which becomes the order of
    // the clips.
    std::vector<fs::path> files{in.input};
    files.insert(files.end(), in.more.begin(), in.more.end());
    for (const fs::path& file : files) {
        auto probe = [file] { return videoLength(file); };
        const Length length = co_await onWorker(std::move(probe));
        // Only what reads is edited, and the run says why it is shorter.
        if (length.readable)
            run.print("aviso: " + file.filename().string() + " termina antes do que o arquivo diz: só " +
                      decimal(*length.readable, 1) + " s de " + decimal(length.stated, 1) +
                      " s dão para ler (cópia incompleta ou ainda sendo gravada).");
        Clip clip;
        clip.start = 0;
        // A file that states 60 s but reads only to 42.5 s gives a clip from 0 to 42.5.
        clip.end = length.readable.value_or(length.stated);
        // A clip of the main input leaves its file unset, since p.source already names it. The
        // paths are compared as written: "./a.mp4" and "a.mp4" count as different files.
        if (file != in.input) clip.file = fileUrl(file);
        p.clips.push_back(std::move(clip));
    }
    // Taken before any edit, because summaryStep prints it as the original length beside the
    // edited one.
    run.uneditedLength = p.duration();
    run.project = std::move(p);
}

QCoro::Task<void> autoEditStep(Run& run) {
    const bool hook = run.in.has("--ia");
    // The callback holds its own copy of the sink and tests it, so a run without a sink drops the
    // progress texts.
    LineSink sink = run.sink;
    auto step = [sink](std::string text) {
        if (sink) sink(text);
    };
    std::vector<std::string> fillers{"né", "ahn", "hum"};
    AutoEdited edited = co_await AutoEdit::autoEdit(run.project, std::move(fillers), 0.4, 0.1, hook, std::move(step));
    // Without words the later steps have nothing to work on: the run says
    // which engine is missing instead of going on half edited.
    if (edited.leftOut) throw TovikError(*edited.leftOut, "sem reconhecimento de fala para o idioma pedido");
    run.project = std::move(edited.project);
}

QCoro::Task<void> faceReportStep(Run& run) {
    std::vector<std::string> items;
    for (const Clip& clip : run.project.clips) items.push_back(framingLine(clip));
    run.print({"rosto:", joined(items, " ")});
    co_return;
}

QCoro::Task<void> reviewStep(Run& run) {
    // The same "--ia" also switches on the hook in autoEditStep. The corrected project is kept;
    // the cuts and the post are only printed.
    if (!run.in.has("--ia")) co_return;
    auto review = [project = run.project] { return AI::review(project, AI::Providers::standard()); };
    AI::Reviewed reviewed = co_await onWorker(std::move(review));
    run.print({"revisão:", std::to_string(reviewed.fixed) + " frase(s) corrigida(s)"});
    // These refer into the two projects, so the comparison has to finish before the move below
    // replaces one and empties the other.
    const auto& before = run.project.words;
    const auto& after = reviewed.project.words;
    // Words are paired by position, and the shorter list sets the end. The count printed above
    // comes from the engine, so it need not equal the number of lines listed here.
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i].text != after[i].text)
            run.print("  " + printable(before[i].text) + " \u2192 " + printable(after[i].text));
    run.project = std::move(reviewed.project);

    // Copied after the review has been stored, so the cuts and the post are written from the
    // corrected words.
    auto moments = [project = run.project] {
        return AI::moments(project, {}, std::nullopt, AI::Providers::standard());
    };
    const std::vector<AI::Cut> cuts = co_await onWorker(std::move(moments));
    std::vector<std::string> cutTexts;
    for (const AI::Cut& cut : cuts) cutTexts.push_back(cutLine(cut));
    run.print({"cortes:", listForm(cutTexts)});

    auto write = [project = run.project] { return AI::post(project, AI::Providers::standard()); };
    const AI::Post post = co_await onWorker(std::move(write));
    std::vector<std::string> tags;
    for (const std::string& tag : post.hashtags) tags.push_back(hashtag(printable(tag)));
    run.print({"post:", printable(post.title), "|", printable(post.caption), "|", joined(tags, " ")});
}

// Shared by translateStep and bilingualStep, which differ in the flag they read and in whether the
// original text is kept. The project is replaced only once the worker has returned, so a failed
// translation leaves it unchanged.
QCoro::Task<void> translateBy(Run& run, std::string_view flag, bool keepOriginal) {
    const auto target = run.in.arg(flag);
    if (!target) co_return;
    auto translate = [project = run.project, to = *target, keepOriginal] {
        return AI::translated(project, to, keepOriginal, AI::Providers::standard());
    };
    run.project = co_await onWorker(std::move(translate));
}

QCoro::Task<void> translateStep(Run& run) { co_await translateBy(run, "--traduzir", false); }

QCoro::Task<void> brollMatchStep(Run& run) {
    // Absolute: the entries become the overlays' file URLs.
    const auto folder = run.in.path("--broll");
    // Returning here leaves brollMatched false, which keeps brollReportStep silent.
    if (!folder) co_return;
    auto list = [folder = *folder] {
        std::vector<fs::path> entries;
        std::error_code error;
        fs::directory_iterator it(folder, error);
        if (error)
            throw TovikError("Não deu para abrir a pasta " + folder.filename().string(), error.message());
        for (; it != fs::directory_iterator(); it.increment(error)) {
            if (error) break;
            entries.push_back(it->path());
        }
        // A read that fails midway ends up here, so a partly listed folder is refused instead of
        // being matched with what was found.
        if (error) throw TovikError("Não deu para ler a pasta " + folder.filename().string(), error.message());
        // Directory order is unspecified; sorting gives the matcher the same order on each run.
        // The comparison is by bytes, so "b10" comes before "b2".
        std::sort(entries.begin(), entries.end(),
                  [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
        return entries;
    };
    const std::vector<fs::path> entries = co_await onWorker(std::move(list));

    std::vector<AI::Media> media;
    // One text reader for the folder, used by one worker at a time.
    auto words = std::make_shared<tools::PictureWords>();
    for (const fs::path& entry : entries) {
        // A pipe or a device would block the reader for ever: only plain
        // files are opened.
        auto describe = [entry, words]() -> std::optional<tools::Description> {
            std::error_code error;
            // Links are followed, so a link to a plain file is taken while a subfolder is not. A
            // failed status query also answers false, and the entry is skipped.
            if (!fs::is_regular_file(entry, error)) return std::nullopt;
            faces::Detector detector(faces::Settings::load());
            return tools::describe(entry, &detector, words.get());
        };
        // Awaiting inside the loop is what keeps two workers from using the shared text reader at
        // once; starting the descriptions together would break that. The detector is made anew for
        // each entry.
        const std::optional<tools::Description> about = co_await onWorker(std::move(describe));
        if (!about) continue;
        media.push_back(AI::Media{fileUrl(entry), about->about, about->length});
        run.print({"mídia:", printable(about->about)});
    }
    auto match = [project = run.project, media] { return AI::broll(project, media, AI::Providers::standard()); };
    run.broll = co_await onWorker(std::move(match));
    // Set after the match has succeeded, and also when it found nothing, so the report can tell an
    // empty result from a step that did not run.
    run.brollMatched = true;
}

}  // namespace tovik::featurerun
