// A project whose files moved: what is missing, whether a file found is the
// same one, and the list the window shows until each is found, left out or
// the opening is cancelled.
#include "document/json_coding.h"
#include "document/number_text.h"
#include "document/tovik_error.h"
#include "document/url_fields.h"
#include "editor/editor.h"
#include "editor/feature_answer.h"
#include "editor/local_media.h"
#include "editor/project_files.h"
#include "editor/reported.h"
#include "editor/worker.h"
#include "tools/reverse.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tovik {

namespace {

namespace fs = std::filesystem;

// Two readings of one file agree to the frame; a copy remuxed by another
// program may differ by a frame or two.
constexpr double kSameLength = 0.1;

// These labels double as keys: procurar compares a row's role with them by text to choose which
// kinds of file the dialog offers, so missingFiles and procurar have to use the same words.
const char* const kRecording = "Gravação";
const char* const kClip = "Trecho de vídeo";
const char* const kMusic = "Música";

// One missing side is enough to count as no picture; 1920 and 1080 give "1920 × 1080".
std::string sizeText(std::optional<int> width, std::optional<int> height) {
    if (!width || !height) return "sem imagem";
    return std::to_string(*width) + " × " + std::to_string(*height);
}


// A print is looked up by its path, so it has to follow the file. Left on the old path, it would
// match nothing in the relinked project and withPrints would drop it at the next save.
void relinkPrints(std::vector<ProjectFiles::MediaPrint>& prints, const std::string& from, const fs::path& to) {
    for (ProjectFiles::MediaPrint& print : prints)
        if (print.file == from) print.file = to.string();
}

}  // namespace

std::string ProjectFiles::withPrints(std::string text, const Project& p, const std::vector<MediaPrint>& prints,
                                     const fs::path& file) {
    // Prints of files the project no longer uses are dropped here, so the list shrinks along with
    // the project.
    const std::vector<Url> played = p.files();
    const fs::path folder = file.parent_path().lexically_normal();
    nlohmann::json list = nlohmann::json::array();
    for (const MediaPrint& print : prints) {
        if (std::none_of(played.begin(), played.end(), [&](const Url& u) { return u.isFile() && u.path() == print.file; }))
            continue;
        std::string stored = print.file;
        // A path inside the project's folder is stored relative to it, so that the folder can be
        // moved whole. For a project in /a/proj, /a/proj/media/x.mp4 becomes "media/x.mp4", while
        // /a/y.mp4 would start with ".." and stays absolute. The first path component is compared,
        // so a folder whose name merely begins with two dots still counts as inside.
        if (folder.is_absolute()) {
            const fs::path inside = fs::path(print.file).lexically_normal().lexically_relative(folder);
            if (!inside.empty() && inside != "." && *inside.begin() != "..") stored = inside.generic_string();
        }
        nlohmann::json entry = {{"file", stored}, {"duration", print.duration}};
        // The two sides are written together or not at all; printsOf accepts them only as a pair.
        if (print.width && print.height) {
            entry["width"] = *print.width;
            entry["height"] = *print.height;
        }
        list.push_back(std::move(entry));
    }
    // The document's text is one object: the key goes in before its end.
    if (list.empty() || text.empty() || text.back() != '}') return text;
    // `{"a":1}` becomes `{"a":1,"prints":[…]}`. The comma relies on the object already having a
    // member, and the text must stay free of spaces because printsOf searches for exactly this
    // sequence.
    text.insert(text.size() - 1, ",\"prints\":" + list.dump());
    return text;
}

// Reads back what withPrints wrote, with relative paths resolved against the folder of `file`. An
// entry of the wrong shape is skipped alone; a list that can't be parsed gives no prints, and
// requireSameMedia then falls back on how far the clips play.
std::vector<ProjectFiles::MediaPrint> ProjectFiles::printsOf(std::string_view text, const fs::path& file) {
    std::vector<MediaPrint> prints;
    // The writer puts the key last: only its list is read, not the document
    // again. (Inside a text value the quotes would be escaped.)
    constexpr std::string_view key = ",\"prints\":[";
    const std::size_t at = text.rfind(key);
    if (at == std::string_view::npos || text.empty() || text.back() != '}') return prints;
    try {
        // The slice starts on the key's own "[" and stops before the document's closing brace. In
        // `{"a":1,"prints":[]}` the key is found at 6 and is 11 long, so 2 characters are taken
        // from 16: "[]".
        const Json list = parseJsonText(text.substr(at + key.size() - 1, text.size() - 1 - (at + key.size() - 1)));
        if (!list.is_array()) return prints;
        for (const auto& entry : list) {
            if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) continue;
            if (!entry.contains("duration") || !entry["duration"].is_number()) continue;
            std::string path = entry["file"].get<std::string>();
            if (path.empty() || path.find('\0') != std::string::npos) continue;
            if (fs::path(path).is_relative()) path = (file.parent_path() / path).lexically_normal().string();
            MediaPrint print{path, entry["duration"].get<double>(), std::nullopt, std::nullopt};
            // Unless both sides are whole numbers, neither is kept, but the entry still counts for
            // its duration.
            if (entry.contains("width") && entry["width"].is_number_integer() && entry.contains("height") &&
                entry["height"].is_number_integer()) {
                print.width = entry["width"].get<int>();
                print.height = entry["height"].get<int>();
            }
            prints.push_back(std::move(print));
        }
    } catch (const std::exception&) {
        prints.clear();  // a bonus of the file: without it, lengths alone tell
    }
    return prints;
}

// The order of the calls to add matters: a path keeps the role it was first listed with, so the
// specific roles come first and the sweep over every address comes last.
std::vector<ProjectFiles::Missing> ProjectFiles::missingFiles(const Project& p) {
    std::vector<Missing> list;
    auto add = [&](const std::optional<Url>& url, const char* role, bool needed) {
        if (!url || !url->isFile()) return;
        const std::string path = url->path();
        auto known = std::find_if(list.begin(), list.end(), [&](const Missing& m) { return m.path == path; });
        if (known != list.end()) {
            // A path used in several places stays one row, and `needed` can only be raised: a
            // later optional use never makes a required file optional.
            known->needed = known->needed || needed;
            return;
        }
        // The overload with an error code keeps a path that can't be examined from throwing and
        // ending the whole scan.
        std::error_code ignored;
        if (path.empty() || fs::exists(path, ignored)) return;
        list.push_back(Missing{path, role, needed, std::nullopt, std::nullopt});
    };
    add(p.source, kRecording, true);
    // A clip with no file of its own plays the source, which was added above; add ignores the
    // empty address.
    for (const Clip& c : p.clips) {
        // A reversed clip plays a copy in the cache, made again from its forward file.
        if (c.reverso)
            add(c.reverso->file ? c.reverso->file : p.source, kClip, true);
        else
            add(c.file, kClip, true);
    }
    // From here on the files are optional: openWithoutMissing may open the project while they are
    // still unfound.
    if (p.music) add(p.music->url, kMusic, false);
    for (const Overlay& o : p.overlays) add(o.media, o.kind == Overlay::Kind::sound ? "Som" : "Mídia sobreposta", false);
    add(p.logo, "Logotipo", false);
    if (p.background) add(p.background->image, "Imagem de fundo", false);
    // Anything else (a word or a marker of a file no clip plays) only names a file.
    auto rest = [&](const Url& url) { add(url, "Arquivo", false); };
    // Paths listed above are met again here, but add finds their rows and leaves role and `needed`
    // as they are.
    eachUrl(p, rest);
    return list;
}

// Returns quietly when the candidate will do and throws a sentence for the user otherwise. With a
// print, length and picture size must match; without one, a file played by clips must reach the
// last moment they use; music without a print only has to have a readable length. `path` must
// still be the old path, as it is the key into both the project and the prints.
void ProjectFiles::requireSameMedia(const MediaAccess& media, const Project& p, const std::vector<MediaPrint>& prints,
                                    const std::string& path, const fs::path& candidate) {
    std::error_code ignored;
    // This also refuses a path that doesn't exist, which takeMissing relies on when it tries
    // neighbours by name without checking for them first.
    if (!fs::is_regular_file(candidate, ignored))
        throw TovikError("Escolha um arquivo, não uma pasta.", candidate.string());
    const std::string name = fs::path(path).filename().string();
    const MediaPrint* print = nullptr;
    for (const MediaPrint& each : prints)
        if (each.file == path) print = &each;
    double farthest = 0;
    bool played = false;
    for (const Clip& c : p.clips) {
        // The file a clip really depends on: the forward file for a reversed clip, otherwise its
        // own, with the source standing in for either when unset.
        const std::optional<Url>& file = c.reverso ? (c.reverso->file ? c.reverso->file : p.source) : (c.file ? c.file : p.source);
        if (!file || !file->isFile() || file->path() != path) continue;
        played = true;
        // For a reversed clip the end in the forward file counts, because that is the file being
        // looked for. Clips ending at 4 s and 9.5 s make the farthest moment 9.5.
        farthest = std::max(farthest, c.reverso ? c.reverso->end : c.end);
    }
    const bool music = p.music && p.music->url.isFile() && p.music->url.path() == path;
    if (!print && !played && !music) return;  // a picture or an overlaid file: any file will do

    double length = 0;
    try {
        length = media.duration(candidate);
    } catch (const std::exception& error) {
        throw TovikError(music ? "Este arquivo não tem som que o app leia: escolha a música " + name + "."
                               : "Este arquivo não é um vídeo que o app leia: escolha o vídeo " + name + ".",
                         candidate.string() + ": " + error.what());
    }
    if (print) {
        // The candidate's size is read only if the print has one to compare. When it can't be read
        // both sides stay empty, which differs from the print and so refuses the file.
        std::optional<int> width, height;
        if (print->width)
            if (const std::optional<Size> size = media.uprightSize(candidate)) {
                width = static_cast<int>(std::lround(size->width));
                height = static_cast<int>(std::lround(size->height));
            }
        const bool sameSize = !print->width || (width == print->width && height == print->height);
        // Against a print of 12 s, a file of 12.08 s passes and one of 12.15 s is refused, as is
        // one of 11.8 s.
        if (std::abs(length - print->duration) > kSameLength || !sameSize)
            throw TovikError("Este não é o mesmo arquivo: " + name + " tinha " + clock(print->duration) + " e " +
                                 sizeText(print->width, print->height) + "; o escolhido tem " + clock(length) + " e " +
                                 sizeText(width, height) + ".",
                             candidate.string());
    } else if (played && length + kSameLength < farthest) {
        // Without a print only a file that is too short is turned away: with clips playing up to
        // 30 s, 29.95 s passes and 29.8 s does not, while a longer file is accepted.
        throw TovikError("Este não é o mesmo vídeo: o projeto usa " + name + " até " + clock(farthest) +
                             ", e o escolhido só tem " + clock(length) + ".",
                         candidate.string());
    }
}

// Moves every address eachUrl visits, not just the clips, so one found file settles all its uses.
// Paths are compared as exact text.
void ProjectFiles::relink(Project& p, const std::string& from, const fs::path& to) {
    auto move = [&](Url& url) {
        if (url.isFile() && url.path() == from) url = Url::file(to.string());
    };
    eachUrl(p, move);
}

void ProjectFiles::setMissing(std::shared_ptr<const MissingFiles> v) {
    // The lists are const and replaced whole, so the pointer tells one state from the next.
    // Answers that arrive late compare it with the one they started from.
    if (missing_ == v) return;
    missing_ = std::move(v);
    emit missingChanged();
}

void ProjectFiles::procurar(std::size_t index) {
    if (!missing_ || index >= missing_->files.size()) return;
    const Missing& file = missing_->files[index];
    Shell::FileTypes types;
    if (file.role == std::string(kRecording) || file.role == std::string(kClip)) {
        types.movies = true;
    } else if (file.role == std::string(kMusic) || file.role == std::string("Som")) {
        types.audio = true;
    } else {
        types.movies = true;
        types.pictures = true;
        types.audio = true;
    }
    auto chosen = [pending = missing_, index](ProjectFiles& f, ChosenPath path) {
        // The index only means something in the list that was showing when the dialog opened; if
        // that list was replaced or cancelled since, the answer is dropped.
        if (!path || path->empty() || f.missing_ != pending) return;
        // Made absolute so that the address kept in the project doesn't depend on the current
        // directory.
        f.takeMissing(index, fs::absolute(*path).lexically_normal());
    };
    editor_.shell().chooseFile("Procurar " + fs::path(file.path).filename().string(), types,
                               answerTo<ChosenPath>(*this, chosen));
}

// Checks one chosen file, then looks beside it for the remaining ones. The worker edits a copy of
// the list, which replaces the shown one in a single step, so the window never sees a
// half-relinked project.
void ProjectFiles::takeMissing(std::size_t index, const fs::path& file) {
    std::shared_ptr<const MissingFiles> pending = missing_;
    if (!pending || index >= pending->files.size()) return;
    editor_.work("Conferindo o arquivo…", [this, pending, index, file]() -> QCoro::Task<> {
        auto media = editor_.services().media;
        // The check reads the file: off the main thread. A wrong file is
        // refused on its row; everything else stays as it was.
        auto check = [media, pending, index, file] {
            MissingFiles next = *pending;
            Missing& row = next.files[index];
            try {
                // Has to run before relink: afterwards the project and the prints no longer know
                // the old path, and there would be nothing to compare with.
                requireSameMedia(*media, next.project, next.prints, row.path, file);
            } catch (const std::exception& error) {
                // A refusal is returned as a new list instead of thrown, so it reaches the row and
                // the project and prints in the copy stay untouched.
                row.refusal = reported(error);
                return next;
            }
            row.refusal.reset();
            row.found = file.string();
            relink(next.project, row.path, file);
            relinkPrints(next.prints, row.path, file);
            // Files moved together are found together: the others by name beside it.
            for (Missing& other : next.files) {
                if (other.found) continue;
                // If /old/a.mp4 was found as /new/a.mp4, then /old/b.mp4 is tried as /new/b.mp4. A
                // neighbour that fails the check gets no refusal on its row, since the user never
                // chose it.
                const fs::path beside = file.parent_path() / fs::path(other.path).filename();
                try {
                    requireSameMedia(*media, next.project, next.prints, other.path, beside);
                } catch (const std::exception&) {
                    continue;
                }
                other.found = beside.string();
                other.refusal.reset();
                relink(next.project, other.path, beside);
                relinkPrints(next.prints, other.path, beside);
            }
            return next;
        };
        MissingFiles next = co_await onWorker(std::move(check));
        if (missing_ != pending) co_return;  // cancelled or answered meanwhile
        auto shared = std::make_shared<const MissingFiles>(std::move(next));
        setMissing(shared);
        // One choice may settle several rows, so all of them are looked at before the project
        // opens by itself.
        const bool allFound = std::all_of(shared->files.begin(), shared->files.end(), [](const Missing& m) { return m.found.has_value(); });
        if (allFound) co_await openMissing(shared, {});
    });
}

void ProjectFiles::openWithoutMissing() {
    std::shared_ptr<const MissingFiles> pending = missing_;
    if (!pending) return;
    std::vector<std::string> leftOut;
    for (const Missing& m : pending->files) {
        if (m.found) continue;
        if (m.needed) return;  // the window offers it only when nothing needed is missing
        leftOut.push_back(fs::path(m.path).filename().string());
    }
    editor_.work("Abrindo…", [this, pending, leftOut]() -> QCoro::Task<> {
        // The list is compared again when the work starts, as it may have been cancelled or
        // answered after the command was given.
        if (missing_ != pending) co_return;
        co_await openMissing(pending, leftOut);
    });
}

// Clearing the list also disarms an open dialog or a running check: both see that it is no longer
// theirs and give up.
void ProjectFiles::cancelMissing() { setMissing(nullptr); }

QCoro::Task<> ProjectFiles::openMissing(std::shared_ptr<const MissingFiles> pending, std::vector<std::string> leftOut) {
    // Cleared before the first wait, so that an answer arriving while the project loads finds no
    // list to act on.
    setMissing(nullptr);
    auto restore = [project = pending->project] {
        Project restored = project;
        // This must follow the relinking, because reversed copies are made from the forward files
        // at their new places. It runs on a copy, as the pending list is const, and off the main
        // thread.
        tools::restoreReversed(restored, tools::reversedFolder());
        return restored;
    };
    Project loaded = co_await onWorker(std::move(restore));
    std::optional<std::string> notice;
    // Names left out take precedence over the notice about moved media. Two of them read "Aberto
    // sem os arquivos que faltam: a.png, b.mp3."
    if (!leftOut.empty()) {
        notice = leftOut.size() == 1 ? "Aberto sem o arquivo que falta: " : "Aberto sem os arquivos que faltam: ";
        for (std::size_t i = 0; i < leftOut.size(); ++i) *notice += (i ? ", " : "") + leftOut[i];
        *notice += ".";
    } else if (!pending->movedMedia.empty()) {
        notice = movedMediaNotice(pending->movedMedia);
    }
    co_await abrir(std::move(loaded), pending->url, std::nullopt, pending->stamp, pending->prints, true,
                   std::move(notice));
}

}  // namespace tovik
