// Bringing outside files into the open project: dropped files, further
// source videos, pictures and videos over the speaker, sound files, music,
// remixes and stitches, and the automatic cover. Each change is one undo
// step; work that reads a file runs as one long operation.
#include "ai/ai.h"
#include "editor/exports.h"
#include "compose/cover.h"
#include "compose/picture_layer.h"
#include "document/tovik_error.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/feature_answer.h"
#include "editor/previews.h"
#include "editor/project_files.h"
#include "editor/worker.h"
#include "editor/render_services.h"
#include "platform/faces/detector.h"
#include "platform/media/asset.h"
#include "tools/cover_frame.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tovik {

namespace {

// The text after the last dot of the file name, lowered for ASCII letters only, so the result does
// not depend on the locale. "Take.One.MP4" gives "mp4"; a name without a dot, or one ending in a
// dot, gives an empty string.
std::string lowerExtension(const Url& url) {
    const std::string name = url.lastComponent();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext;
}

// The entries of `kinds` must be lower case and without the dot, since only the URL's side is
// normalised. The empty check keeps files without an extension from matching a blank entry, which
// an array declared larger than its list would hold.
template <std::size_t N>
bool among(const Url& url, const std::array<std::string_view, N>& kinds) {
    const std::string ext = lowerExtension(url);
    return !ext.empty() && std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

// The array size is written out, so it has to grow together with the list.
constexpr std::array<std::string_view, 12> kAudioExtensions{"mp3", "m4a", "wav", "aac", "flac", "ogg",
                                                  "opus", "aif", "aiff", "caf", "wma", "oga"};
constexpr std::array<std::string_view, 13> kMovies{"mp4", "mov", "m4v", "mkv", "webm", "avi", "mpg",
                                                   "mpeg", "3gp", "mts", "m2ts", "wmv", "flv"};

bool isAudio(const Url& url) { return among(url, kAudioExtensions); }
bool isMovie(const Url& url) { return among(url, kMovies); }

// The flags go by position (movies, pictures, audio); a swapped pair at a call site still compiles
// and opens the dialog with the wrong filter.
Shell::FileTypes types(bool movies, bool pictures, bool audio) {
    Shell::FileTypes t;
    t.movies = movies, t.pictures = pictures, t.audio = audio;
    return t;
}

// Made absolute so that the URL stored in the project does not depend on the working directory.
Url urlOf(const std::filesystem::path& p) { return Url::file(std::filesystem::absolute(p).string()); }

// Common start for pictures, videos and sounds. The overlay is anchored on a moment of the source
// (time and file) rather than on a timeline position, and plays its media from the beginning.
// Callers add layout or volume afterwards.
Overlay mediaOverlay(const Project::SourcePoint& at, Overlay::Kind kind, const Url& media, double duration) {
    Overlay o;
    o.id = Uuid::random();
    o.kind = kind;
    o.sourceStart = at.time;
    o.file = at.file;
    o.duration = duration;
    o.media = media;
    o.mediaStart = 0;
    o.y = 0.75;
    o.scale = 1.25;
    return o;
}

// A file that cannot be probed counts as silent instead of failing the whole operation. It reads
// the file, so addRemix calls it inside its worker job.
bool hasAudioTrack(const std::filesystem::path& file) {
    try {
        return media::probe(file).audio.has_value();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void ProjectFiles::drop(const std::vector<Url>& urls) {
    // A project file wins over everything else in the drop: the first one found is loaded and the
    // remaining files are ignored.
    for (const Url& url : urls) {
        const std::string name = url.lastComponent();
        const std::size_t dot = name.rfind('.');
        const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
        if (ext == projectExtension || ext == oldProjectExtension) {
            load(url);
            return;
        }
    }
    std::vector<Url> audio, videos;
    std::optional<Url> picture;
    // Extensions are tested before isPicture, so a file on either list is never taken for a
    // picture. Only the first picture is kept, and files of no known kind are passed over.
    for (const Url& url : urls) {
        if (isAudio(url)) audio.push_back(url);
        else if (isMovie(url)) videos.push_back(url);
        else if (!picture && Composer::isPicture(url)) picture = url;
    }
    // With no source yet there is nothing to add to: the first video opens as the project, and the
    // other dropped files are left out.
    if (!editor_.project().source) {
        if (!videos.empty()) load(videos.front());
        return;
    }
    if (!videos.empty()) addVideos(videos);
    if (picture) addMedia(*picture);
    // A project has one music slot, so only the first sound file is used.
    if (!audio.empty()) setMusic(audio.front());
}

void ProjectFiles::addVideos() {
    if (!editor_.project().source) {
        open();
        return;
    }
    auto chosen = [](ProjectFiles& f, std::vector<std::filesystem::path> files) {
        std::vector<Url> urls;
        // Inside this loop `f` is the path and hides the ProjectFiles parameter of the same name;
        // after the loop `f` is the ProjectFiles again.
        for (const auto& f : files) urls.push_back(urlOf(f));
        if (!urls.empty()) f.addVideos(urls);
    };
    editor_.shell().chooseFiles("Adicionar vídeos", types(true, false, false),
                        answerTo<std::vector<std::filesystem::path>>(*this, chosen));
}

// The clips are gathered first and committed together at the end, so a cancel or a failed read
// halfway leaves the project without any of them, and one undo removes them all.
void ProjectFiles::addVideos(const std::vector<Url>& urls) {
    editor_.work("Adicionando vídeos…", [this, urls](CancelToken cancel) -> QCoro::Task<> {
        std::vector<Clip> clips;
        for (const Url& url : urls) {
            // The media service is fetched here, before the job is handed over, so the worker uses
            // its own copy of the handle and does not reach into the editor.
            auto read = [media = editor_.services().media, path = std::filesystem::path(url.path())] {
                return media->duration(path);
            };
            const double length = co_await onWorker(std::move(read));
            // Checked after every wait, because the cancel can arrive while the worker is reading.
            if (cancel.cancelled()) co_return;
            // Recorded before the clip enters the project, so the length is already there when the
            // change is committed.
            editor_.previews().durations[url] = length;
            Clip c;
            c.id = Uuid::random();
            // The new clip covers the whole file, from 0 to its measured length.
            c.start = 0;
            c.end = length;
            c.file = url;
            clips.push_back(std::move(c));
            co_await editor_.measureLevels(url);
            if (cancel.cancelled()) co_return;
        }
        // Appended after the existing clips, in the order the URLs were given.
        editor_.change([&](Project& p) { p.clips.insert(p.clips.end(), clips.begin(), clips.end()); });
    });
}

void ProjectFiles::addMedia() {
    auto chosen = [](ProjectFiles& f, ChosenPath file) {
        if (file && !file->empty()) f.addMedia(urlOf(*file));
    };
    editor_.shell().chooseFile("Adicionar foto ou vídeo", types(true, true, false), answerTo<ChosenPath>(*this, chosen));
}

void ProjectFiles::addMedia(const Url& url) {
    // The anchor is taken before the file is read, so moving the playhead meanwhile does not move
    // the overlay. Where the playhead has no source moment, nothing is added.
    auto at = editor_.project().sourceTime(editor_.time());
    if (!at) return;
    editor_.work("Adicionando…", [this, url, at = *at](CancelToken cancel) -> QCoro::Task<> {
        // Pictures have no length of their own and get 3 s. Videos keep theirs up to 5 s: a 12 s
        // video becomes a 5 s overlay, a 2 s one stays at 2 s.
        double length = 3;
        if (!Composer::isPicture(url)) {
            auto read = [media = editor_.services().media, path = std::filesystem::path(url.path())] {
                return media->duration(path);
            };
            length = std::min(co_await onWorker(std::move(read)), 5.0);
            if (cancel.cancelled()) co_return;
        }
        Overlay o = mediaOverlay(at, Overlay::Kind::media, url, length);
        editor_.change([&](Project& p) { p.overlays.push_back(o); });
        // Selected only after the change, when the project already holds an overlay with this id.
        editor_.setSelection(o.id);
    });
}

void ProjectFiles::addSoundFile() {
    auto chosen = [](ProjectFiles& f, ChosenPath file) {
        if (!file || file->empty()) return;
        Editor& e = f.editor_;
        // The playhead is read when the dialog answers, not when it opens.
        auto at = e.project().sourceTime(e.time());
        if (!at) return;
        const Url url = urlOf(*file);
        e.work("Adicionando o som…", [&e, url, at = *at](CancelToken cancel) -> QCoro::Task<> {
            auto read = [media = e.services().media, path = std::filesystem::path(url.path())] {
                return media->duration(path);
            };
            // Capped at one minute: a 200 s file gives a 60 s overlay, an 8 s one stays at 8 s.
            const double length = std::min(co_await onWorker(std::move(read)), 60.0);
            if (cancel.cancelled()) co_return;
            Overlay o = mediaOverlay(at, Overlay::Kind::sound, url, length);
            e.change([&](Project& p) { p.overlays.push_back(o); });
            e.setSelection(o.id);
        });
    };
    editor_.shell().chooseFile("Adicionar som", types(false, false, true), answerTo<ChosenPath>(*this, chosen));
}

void ProjectFiles::addMusic() {
    auto chosen = [](ProjectFiles& f, ChosenPath file) {
        if (file && !file->empty()) f.setMusic(urlOf(*file));
    };
    // Movies are offered too, so a video file can be picked as the music.
    editor_.shell().chooseFile("Escolher a música", types(true, false, true), answerTo<ChosenPath>(*this, chosen));
}

// Builds a fresh Music, so replacing a track also drops the settings of the previous one and
// starts again at volume 0.15. No file is read here, so it needs no long operation.
void ProjectFiles::setMusic(const Url& url) {
    editor_.change([&](Project& p) {
        Music m;
        m.url = url;
        m.volume = 0.15;
        p.music = m;
    });
}

void ProjectFiles::addRemix(std::optional<MediaLayout> layout) {
    // An absent layout compares unequal to `behind`, so pictures are offered then as well; only
    // the `behind` layout limits the dialog to movies.
    const bool behind = layout == MediaLayout::behind;
    auto chosen = [layout](ProjectFiles& f, ChosenPath file) {
        if (file && !file->empty()) f.addRemix(urlOf(*file), layout);
    };
    editor_.shell().chooseFile("Escolher o outro vídeo", types(true, !behind, false), answerTo<ChosenPath>(*this, chosen));
}

void ProjectFiles::addRemix(const Url& url, std::optional<MediaLayout> layout) {
    auto at = editor_.project().sourceTime(editor_.time());
    if (!at) return;
    // What is left of the timeline after the playhead, but at least half a second: at 9.8 s of a
    // 10 s project this is 0.5, not 0.2, so the overlay does not shrink to a sliver at the end.
    const double rest = std::max(editor_.project().duration() - editor_.time(), 0.5);
    editor_.work("Adicionando…", [this, url, layout, rest, at = *at](CancelToken cancel) -> QCoro::Task<> {
        double length = rest;
        bool sound = false;
        if (!Composer::isPicture(url)) {
            // Length and audio track are read in one trip to the worker.
            auto read = [media = editor_.services().media, path = std::filesystem::path(url.path())] {
                return std::pair{media->duration(path), hasAudioTrack(path)};
            };
            auto [video, withSound] = co_await onWorker(std::move(read));
            if (cancel.cancelled()) co_return;
            // A video ends with its own material or with the rest of the timeline, whichever comes
            // first; a picture fills the whole rest.
            length = std::min(video, rest);
            sound = withSound;
        }
        Overlay o = mediaOverlay(at, Overlay::Kind::media, url, length);
        o.layout = layout;
        // Left unset for pictures and for videos without sound.
        if (sound) o.mediaVolume = 1.0;
        editor_.change([&](Project& p) { p.overlays.push_back(o); });
        editor_.setSelection(o.id);
    });
}

void ProjectFiles::stitch() {
    auto chosen = [](ProjectFiles& f, ChosenPath file) {
        if (file && !file->empty()) f.stitch(urlOf(*file));
    };
    editor_.shell().chooseFile("Escolher o vídeo para costurar", types(true, false, false), answerTo<ChosenPath>(*this, chosen));
}

void ProjectFiles::stitch(const Url& url) {
    editor_.work("Costurando…", [this, url](CancelToken cancel) -> QCoro::Task<> {
        auto read = [media = editor_.services().media, path = std::filesystem::path(url.path())] {
            return media->duration(path);
        };
        const double length = co_await onWorker(std::move(read));
        if (cancel.cancelled()) co_return;
        // The file's full length is recorded, although the clip below uses at most its first 5 s.
        editor_.previews().durations[url] = length;
        co_await editor_.measureLevels(url);
        if (cancel.cancelled()) co_return;
        Clip c;
        c.id = Uuid::random();
        c.start = 0;
        c.end = std::min(length, 5.0);
        c.file = url;
        // Put before every other clip, then the playhead goes to 0, where the new clip now starts.
        editor_.change([&](Project& p) { p.clips.insert(p.clips.begin(), c); });
        editor_.player().seek(0);
        editor_.setNotice("O começo do outro vídeo entrou antes do seu. Puxe as pontas do trecho para escolher o pedaço.");
    });
}

void ProjectFiles::autoCover() {
    if (!editor_.project().source) return;
    auto drawTo = [](ProjectFiles& f, ChosenPath to) {
        // Stops on a cancelled dialog, and on a target that the exports refuse for this project.
        if (!to || f.editor_.exports().refuses(f.editor_.project(), *to)) return;
        Editor& e = f.editor_;
        // The whole job works on this copy, so edits made while it runs change neither the chosen
        // frame nor the text. The project itself is not changed.
        Project copy = e.project();
        std::optional<std::string> title;
        if (e.agent().post() && !e.agent().post()->title.empty()) title = e.agent().post()->title;
        auto target = *to;
        // The job holds the editor weakly and locks it anew after each wait, so it can outlive the
        // editor; the busy texts and the reveal are then skipped.
        std::weak_ptr<Editor> weak = e.weak_from_this();
        e.work("Procurando o melhor quadro…", [copy, target, title, weak](CancelToken cancel) -> QCoro::Task<> {
            auto find = [copy] {
                faces::Detector detector(faces::Settings::load());
                return tools::bestFrame(copy, detector);
            };
            const double at = co_await onWorker(std::move(find));
            if (cancel.cancelled()) co_return;
            // Starts as the post's title, or nothing, and is replaced only when a headline comes
            // back.
            std::optional<std::string> written = title;
            // Without words there is nothing to write a headline from, so the AI is not asked.
            if (!copy.words.empty()) {
                if (auto editor = weak.lock()) editor->setBusy("Escrevendo o título…");
                // The AI's short opening title; the post's title when it fails.
                auto headline = [copy]() -> std::optional<std::string> {
                    // Every failure, and an empty answer, ends as nothing, so a headline that
                    // cannot be had does not stop the cover.
                    try {
                        std::string text = AI::headline(copy, AI::Providers::standard());
                        if (!text.empty()) return text;
                    } catch (const std::exception&) {
                    }
                    return std::nullopt;
                };
                if (auto text = co_await onWorker(std::move(headline))) written = std::move(text);
                if (cancel.cancelled()) co_return;
            }
            if (auto editor = weak.lock()) editor->setBusy("Gerando a capa…");
            auto draw = [copy, at, target, written] {
                Composer::cover(copy, at, Url::file(target.string()), written, renderServices(copy));
            };
            co_await onWorker(std::move(draw));
            if (cancel.cancelled()) co_return;
            if (auto editor = weak.lock()) editor->shell().reveal({target});
        });
    };
    Shell::FileTypes png;
    png.pictures = true;
    png.extensions = {"png"};
    // For a base name "aula" the dialog suggests "aula-capa.png".
    editor_.shell().chooseSaveFile(folder(), editor_.exports().documentBaseName() + "-capa.png", png, answerTo<ChosenPath>(*this, drawTo));
}

}  // namespace tovik
