// Opening and loading: one loader for project files and videos.
#include "document/project_limits.h"
#include "document/json_coding.h"
#include "document/number_text.h"
#include "editor/timeline.h"
#include "document/project_file.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/feature_answer.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/templates.h"

#include "document/template.h"
#include "editor/atomic_file.h"
#include "editor/file_names.h"
#include "editor/local_media.h"
#include "editor/worker.h"
#include "platform/media/audio_filter.h"
#include "tools/reverse.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tovik {

namespace {

std::filesystem::path localPath(const Url& url) {
    return tovik::localPath(url, "Só dá para abrir arquivos deste computador.");
}

bool isProjectFile(const std::filesystem::path& path) {
    // Exact: "Aula.DARIVUVAZAR" is not a project file.
    std::string extension = path.extension().string();
    return extension == std::string(".") + ProjectFiles::projectExtension ||
           extension == std::string(".") + ProjectFiles::oldProjectExtension;
}

std::string endedEarlyNotice(const std::filesystem::path& file, double stated, double readable) {
    return file.filename().string() + " termina antes do que o arquivo diz: só " + decimal(readable, 1) + " s de " +
           decimal(stated, 1) + " s dão para ler (cópia incompleta ou ainda sendo gravada). A edição usa essa parte.";
}

Clip newClip(double duration, std::optional<Url> file) {
    Clip clip;
    clip.start = 0;
    clip.end = duration;
    clip.file = std::move(file);
    return clip;
}

// What the loader learns of one media file; each part absent when it fails.
struct Measured {
    std::optional<double> duration;
    std::optional<Silence::Sound> levels;
};

}  // namespace

void ProjectFiles::open() {
    Shell::FileTypes types;
    types.movies = true;
    types.extensions = {projectExtension, oldProjectExtension};
    auto chosen = [](ProjectFiles& f, ChosenPath file) {
        if (!file || file->empty()) return;
        f.load(Url::file(std::filesystem::absolute(*file).string()));
    };
    editor_.shell().chooseFile("Abrir", types, answerTo<ChosenPath>(*this, chosen));
}

void ProjectFiles::load(const Url& url) {
    editor_.work("Abrindo…", [this, url](CancelToken cancel) -> QCoro::Task<> {
        Templates& templates = editor_.templates();
        try {
            co_await carregar(url, std::nullopt, {}, cancel);
        } catch (...) {
            // a choice made for this video must not land on the next one
            templates.pendingEdicao.reset();
            templates.pendingPedido.reset();
            throw;
        }
        if (cancel.cancelled()) {
            templates.pendingEdicao.reset();
            templates.pendingPedido.reset();
            co_return;
        }
        if (templates.pendingEdicao) {
            EdicaoPronta edit = std::move(*templates.pendingEdicao);
            templates.pendingEdicao.reset();
            templates.aplicar(edit);
        }
        if (templates.pendingPedido) {
            std::string pedido = std::move(*templates.pendingPedido);
            templates.pendingPedido.reset();
            templates.criarModelo(pedido);
        }
    });
}

QCoro::Task<std::optional<Size>> ProjectFiles::uprightSize(std::shared_ptr<const MediaAccess> media,
                                                     std::optional<Url> url) {
    if (!url || !url->isFile()) co_return std::nullopt;
    std::filesystem::path path = url->path();
    auto job = [media, path] { return media->uprightSize(path); };
    co_return co_await onWorker(std::move(job));
}

QCoro::Task<> ProjectFiles::carregar(Url url, std::optional<Pedido> pedido, std::vector<Url> extras,
                                      CancelToken cancel) {
    Editor& e = editor_;
    Templates& templates = e.templates();
    auto media = e.services().media;
    std::filesystem::path path = localPath(url);
    const bool projectFile = isProjectFile(path);

    Project loaded;
    std::vector<std::string> movedMedia;
    std::optional<FileStamp> stamp;
    std::vector<MediaPrint> prints;
    std::optional<std::string> endedEarly;
    if (projectFile) {
        // The stamp is of the file before it was read: a write meanwhile
        // shows as a change at the first save.
        auto read = [path] {
            std::optional<FileStamp> before = stampOf(path, {});
            std::string bytes = readWholeFile(path, kProjectFileMaxBytes);
            if (before) before->digest = media::sha256Hex(bytes);
            return std::make_tuple(readProjectFile(bytes, path), std::move(before), printsOf(bytes, path));
        };
        std::tie(loaded, stamp, prints) = co_await onWorker(std::move(read));
        if (cancel.cancelled()) co_return;
        requireLocalMedia(loaded);
        // Media moved with or inside the project's folder, or left in the
        // recording's old folder, is found by name, when it is the same file.
        auto look = [project = loaded, path, media, prints] {
            Project found = project;
            MediaSearch search;
            if (project.source && project.source->isFile())
                search.folders.push_back(std::filesystem::path(project.source->path()).parent_path());
            search.same = [&project, &prints, media](const std::string& named, const std::filesystem::path& candidate) {
                try {
                    requireSameMedia(*media, project, prints, named, candidate);
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            };
            std::vector<std::string> places = findMovedMedia(found, path, search);
            return std::make_pair(std::move(found), std::move(places));
        };
        std::tie(loaded, movedMedia) = co_await onWorker(std::move(look));
        if (cancel.cancelled()) co_return;
        if (!loaded.source) throw TovikError("Projeto sem vídeo");
        // What is still missing waits for the person: found, left out, or
        // the opening cancelled. The open document stays meanwhile.
        std::vector<Missing> missing = missingFiles(loaded);
        if (!missing.empty()) {
            setMissing(std::make_shared<const MissingFiles>(
                MissingFiles{url, std::move(loaded), std::move(missing), std::move(movedMedia), std::move(stamp),
                             std::move(prints)}));
            co_return;
        }
        // Reversed copies live in the cache: one cleared since is made again.
        auto restore = [project = loaded] {
            Project restored = project;
            tools::restoreReversed(restored, tools::reversedFolder());
            return restored;
        };
        loaded = co_await onWorker(std::move(restore));
        if (cancel.cancelled()) co_return;
    } else {
        auto measure = [media, path] { return std::make_pair(media->videoDuration(path), media->readableEnd(path)); };
        auto [duration, readable] = co_await onWorker(std::move(measure));
        if (cancel.cancelled()) co_return;
        // Only what reads is edited, and the person hears why the video is shorter.
        if (readable) {
            endedEarly = endedEarlyNotice(path, duration, *readable);
            duration = *readable;
        }
        loaded.source = url;
        loaded.clips.push_back(newClip(duration, std::nullopt));
        for (const Url& extra : extras) {
            std::filesystem::path extraPath = localPath(extra);
            auto measureExtra = [media, extraPath] { return media->duration(extraPath); };
            double length = co_await onWorker(std::move(measureExtra));
            if (cancel.cancelled()) co_return;
            loaded.clips.push_back(newClip(length, extra));
        }
        loaded.pedido = pedido;
        if (e.look()) e.look()->apply(loaded);
        if (templates.pendingTemplate) {
            std::optional<Template> chosen;
            try {
                chosen = decode<Template>(readWholeFile(templates.pendingTemplate->path()));
                requireLocalMedia(*chosen);
            } catch (const std::exception&) {
                // an unreadable template (or one that points off this
                // computer) is skipped; the video still loads
                chosen.reset();
            }
            if (chosen) chosen->apply(loaded);
            templates.pendingTemplate.reset();
        }
    }

    std::optional<std::string> notice;
    if (!movedMedia.empty()) notice = movedMediaNotice(movedMedia);
    else if (endedEarly) notice = std::move(endedEarly);
    co_await abrir(std::move(loaded), std::move(url), std::move(pedido), std::move(stamp), std::move(prints),
                   projectFile, std::move(notice), cancel);
}

QCoro::Task<> ProjectFiles::abrir(Project loaded, Url url, std::optional<Pedido> pedido,
                                  std::optional<FileStamp> stamp, std::vector<MediaPrint> known, bool projectFile,
                                  std::optional<std::string> found, CancelToken cancel) {
    Editor& e = editor_;
    Previews& previews = e.previews();
    auto media = e.services().media;
    const std::filesystem::path path = url.path();
    // What each video measures now is kept with the project's file, so that
    // a file found elsewhere later can be told apart from another of its name.
    auto measurePrints = [media, files = loaded.files(), known = std::move(known)] {
        std::vector<MediaPrint> prints;
        for (const Url& file : files) {
            if (!file.isFile()) continue;
            MediaPrint print{file.path(), 0, std::nullopt, std::nullopt};
            try {
                print.duration = media->duration(file.path());
                if (std::optional<Size> size = media->uprightSize(file.path())) {
                    print.width = static_cast<int>(std::lround(size->width));
                    print.height = static_cast<int>(std::lround(size->height));
                }
            } catch (const std::exception&) {
                // unreadable now: what it measured before stays
                for (const MediaPrint& old : known)
                    if (old.file == print.file) prints.push_back(old);
                continue;
            }
            prints.push_back(print);
        }
        return prints;
    };
    std::vector<MediaPrint> prints = co_await onWorker(std::move(measurePrints));
    if (cancel.cancelled()) co_return;

    // The document is replaced from here on. An edit of the old one still
    // waiting out its pause is written to the old file first.
    e.flushPendingCommit();
    auto ref = std::make_shared<const Project>(std::move(loaded));
    e.resetHistory(ref);
    const bool newer = ref->version && *ref->version > Project::currentVersion;
    std::string name = pedido ? requestFileName(pedido->titulo) : path.stem().string();
    if (newer)
        setFileURL(std::nullopt);
    else if (projectFile)
        setFileURL(url);
    else
        setFileURL(Url::file(newProjectURL(name).string()));
    if (projectFile && !newer) stamp_ = std::move(stamp);
    prints_ = std::move(prints);
    // The last project's result ("Edição automática: …") says nothing of this one.
    std::optional<std::string> notice = std::move(found);
    if (newer) notice = "Projeto de uma versão mais nova do app: aberto sem salvar. Atualize o TOVIK Mervex.";
    e.setNotice(std::move(notice));
    e.setProject(ref);
    // The new project starts at its beginning, paused; the last one's
    // finished exports say nothing of it (running ones go on).
    e.player().pause();
    e.player().seek(0);
    auto jobs = e.exports().jobs();
    const auto ended = std::erase_if(jobs, [](const ExportJob& job) {
        return std::holds_alternative<ExportJob::Done>(job.state) || std::holds_alternative<ExportJob::Failed>(job.state);
    });
    if (ended > 0) e.exports().setJobs(std::move(jobs));
    previews.setLevels({});
    e.agent().setCuts({});
    e.agent().setPost(std::nullopt);

    // One file after the other: lengths and levels.
    for (const Url& file : ref->files()) {
        std::filesystem::path filePath = file.path();
        auto measureFile = [media, filePath] {
            Measured m;
            try {
                m.duration = media->duration(filePath);
            } catch (const std::exception&) {
            }
            try {
                m.levels = media->sound(filePath);
            } catch (const std::exception&) {
            }
            return m;
        };
        Measured measured = co_await onWorker(std::move(measureFile));
        if (measured.duration)
            previews.durations[file] = *measured.duration;
        else
            previews.durations.erase(file);
        if (measured.levels)
            previews.setLevel(file, std::move(*measured.levels));
        else
            previews.removeLevel(file);
    }
    e.setVideoSize(co_await uprightSize(media, ref->source));
    e.timeline().setZoom(std::max(ref->duration() / 12, 1.0));
    if (ref->pedido) e.setAba(Aba::ia);
}

}  // namespace tovik
