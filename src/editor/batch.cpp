// Batch editing: each raw video becomes a new project, edited by the
// automatic pipeline, saved in the projects folder and queued for export.
// The open project and its undo history are never touched.
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/project_files.h"
#include "editor/auto_edit.h"

#include "document/enum_table.h"
#include "document/project_file.h"
#include "editor/atomic_file.h"
#include "editor/auto_edit_engines.h"
#include "editor/local_media.h"
#include "editor/same_file.h"
#include "editor/worker.h"
#include "platform/media/asset.h"
#include "platform/speech/speech.h"


#include <unistd.h>

#include <algorithm>
#include <optional>
#include <system_error>

namespace tovik {

namespace {

std::filesystem::path localVideo(const Url& url) {
    return localPath(url, "Só dá para editar vídeos deste computador.");
}

// Checked before any video is edited, so a bad folder costs no editing.
std::filesystem::path exportFolder(const Url& url) {
    std::filesystem::path folder = url.isFile() ? std::filesystem::path(url.path()) : std::filesystem::path();
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        throw TovikError("A pasta para os vídeos editados não existe.", url.text());
    if (::access(folder.c_str(), W_OK) != 0)
        throw TovikError("Não dá para gravar na pasta " + folder.filename().string() + ".", folder.string());
    return folder;
}

// "9:16" → "9x16"; a project without a format is vertical.
std::string formatText(const Project& p) {
    std::string text(rawValue(p.format.value_or(Format::vertical)));
    std::replace(text.begin(), text.end(), ':', 'x');
    return text;
}

// Shorter than this, a video has no talk to edit (a still, a single frame).
constexpr double shortestVideo = 0.5;
// A timeline shorter than one frame at 30 fps exports nothing.
constexpr double emptyTimeline = 1.0 / 30;
// From the second video on, the edit runs beside the exports before it, at
// the lowest priority: an export leaves about two processors of eight idle,
// which the edit fills, and every processor it took from the export at a
// higher priority lengthened the batch by as much (the edit is not waited
// for until that export ends).
constexpr int besideExports = 19;

// A video of the batch probed, made a project and its silences cut. Values
// only, so it runs ahead while the video before it is still being edited;
// what it throws comes out where it is awaited, in the batch's order.
QCoro::Task<SilencesCut> silencesCutOf(AutoEditEngines engines, Url url, std::optional<Look> look, double minSilence,
                                       double pad, bool hear) {
    std::filesystem::path video = localVideo(url);
    Project project;
    project.source = std::move(url);
    if (look) look->apply(project);
    // The first decoder starts loading before the video is probed (a second
    // of sound takes one): the longest piece is heard first, on the first
    // decoder ready, so the probe's time comes off the words.
    if (hear && engines.prepareWords) engines.prepareWords(project, 1.0);
    // A batch edits talking heads: a video without sound has nothing
    // to cut by, and ends the batch like any other error.
    auto measure = [video] {
        media::Asset asset = media::probe(video);
        if (!asset.audio) throw TovikError("O vídeo " + video.filename().string() + " não tem áudio.");
        if (!(asset.duration >= shortestVideo))
            throw TovikError("O vídeo " + video.filename().string() + " é curto demais para editar.",
                             video.string() + ": " + std::to_string(asset.duration) + " s");
        return asset.duration;
    };
    double duration = co_await onWorker(std::move(measure));

    Clip clip;
    clip.start = 0;
    clip.end = duration;
    project.clips.push_back(clip);
    // The other speech decoders load while the levels are read.
    if (hear && engines.prepareWords) engines.prepareWords(project, duration);
    co_return co_await cutSilences(std::move(engines), std::move(project), minSilence, pad, hear);
}

std::string noticeFor(std::size_t n) {
    std::string plural = n == 1 ? "" : "s";
    return "Lote: " + std::to_string(n) + " vídeo" + plural + " editado" + plural + ", exportando na fila";
}

}  // namespace

void AutoEdit::batch() {
    Shell::FileTypes movies;
    movies.movies = true;
    // The videos first, then where their exports go.
    auto chosenVideos = [](Editor& asking, std::vector<std::filesystem::path> chosen) {
        if (chosen.empty()) return;
        auto chosenFolder = [chosen](Editor& e, Editor::ChosenPath folder) {
            if (!folder || folder->empty()) return;
            std::vector<Url> videos;
            for (const auto& file : chosen) videos.push_back(Url::file(std::filesystem::absolute(file).string()));
            e.automatic().runBatch(std::move(videos), Url::file(std::filesystem::absolute(*folder).string()));
        };
        asking.shell().chooseFolder("Onde salvar os vídeos editados", "Exportar aqui",
                                    asking.onAnswer<Editor::ChosenPath>(std::move(chosenFolder)));
    };
    editor_.shell().chooseFiles("Escolha os vídeos brutos", movies,
                        editor_.onAnswer<std::vector<std::filesystem::path>>(std::move(chosenVideos)));
}

void AutoEdit::runBatch(std::vector<Url> videos, Url folder) {
    std::vector<std::string> fillers = fillerWords(editor_.fillerList());
    double minSilence = editor_.minSilence();
    double pad = editor_.silencePad();
    std::optional<Look> look = editor_.look();
    editor_.work("Lote…", [this, videos = std::move(videos), folder = std::move(folder), fillers = std::move(fillers),
                   minSilence, pad, look = std::move(look)](CancelToken cancel) -> QCoro::Task<> {
        const std::size_t n = videos.size();
        batchLeftOut_.clear();
        std::filesystem::path target = n ? exportFolder(folder) : std::filesystem::path();
        // The editor's engines: the standard ones unless a test set others.
        AutoEditEngines engines = autoEditEngines();
        AutoEditEngines yielding = autoEditEngines(besideExports);
        engines.cancel = yielding.cancel = cancel;
        // The next video's levels and silence cut run while this one is
        // transcribed and framed; the exports still queue in the videos' order.
        // A later video is heard from then on too, at the lowest priority and
        // on the decoders the video before has done with: they free one by
        // one while its longest piece is still heard, and the processors they
        // leave would idle until its export starts.
        std::optional<QCoro::Task<SilencesCut>> ahead;
        std::optional<std::string> leftOut;  // said once, after the count
        if (n) ahead.emplace(silencesCutOf(engines, videos[0], look, minSilence, pad, true));
        for (std::size_t i = 0; i < n; ++i) {
            std::filesystem::path video = localVideo(videos[i]);
            std::string prefix =
                "Lote " + std::to_string(i + 1) + " de " + std::to_string(n) + ": " + video.filename().string();
            editor_.setBusy(prefix);

            // Step texts may come from any thread; each shows after the
            // video's prefix, and only while a job still shows a label.
            auto step = [show = editor_.showStep(), prefix](std::string text) { show(prefix + " · " + text); };
            step("Cortando silêncios…");
            QCoro::Task<SilencesCut> current = std::move(*ahead);
            ahead.reset();
            SilencesCut cut = co_await current;
            if (cancel.cancelled()) co_return;
            if (i + 1 < n) ahead.emplace(silencesCutOf(yielding, videos[i + 1], look, minSilence, pad, true));
            AutoEditEngines these = i == 0 ? engines : yielding;
            // After the last video's words nothing more is heard: the
            // decoders' memory (about 100 MB each) goes to its face search and
            // the exports, and the face search's readers no longer sit beside
            // it at the batch's peak.
            if (i + 1 == n) these.wordsDone = [] { speech::releaseKept(); };
            AutoEdited result = co_await autoEditAfterSilences(std::move(these), std::move(cut), fillers, true, std::move(step));
            if (cancel.cancelled()) co_return;
            Project edited = std::move(result.project);

            // Nothing is saved or queued for a video the silence cut emptied:
            // its export could only fail without a reason.
            if (edited.clips.empty() || !(edited.duration() >= emptyTimeline))
                throw TovikError("Não sobrou nada do vídeo " + video.filename().string() +
                                     " depois de cortar os silêncios: não há fala nele.",
                                 video.string() + ": linha do tempo de " + std::to_string(edited.duration()) + " s");

            // Saved on the main thread with no replacing, so two batches never
            // take the same free name.
            std::filesystem::path file = ProjectFiles::newProjectURL(video.stem().string());
            // Named after the project file, so two videos of one name ("aula",
            // "aula 2") never export over each other.
            std::string name = file.stem().string() + "-" + formatText(edited) + ".mp4";
            // Nor over a video of the batch, which a later turn still reads.
            for (const Url& input : videos)
                if (sameFile(target / name, localVideo(input)))
                    throw TovikError("O vídeo editado de " + video.filename().string() + " iria para " + name +
                                         ", que é um dos vídeos do lote: escolha outra pasta para os editados.",
                                     (target / name).string());
            writeAtomically(file, projectFileText(edited, file), false);
            if (result.leftOut) {
                batchLeftOut_[name] = *result.leftOut;
                leftOut = std::move(result.leftOut);
            }
            editor_.exports().enqueue(std::move(edited), Url::file((target / name).string()), std::nullopt, std::nullopt, false);
        }
        editor_.setNotice(noticeFor(n) + (leftOut ? ". " + *leftOut : ""));
    });
}

}  // namespace tovik
