#pragma once
// The project's files: the projects folder, the autosave writer and Save As,
// version snapshots, opening and loading, the recent projects with their
// cards, duplicate and rename, the cache folder and bringing outside media
// into the project.
#include "editor/feature.h"

#include "document/pedido.h"
#include "document/progress.h"
#include "document/project.h"
#include "document/url.h"
#include "editor/clock.h"
#include "editor/editor_types.h"
#include "platform/image/image.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik {

class MediaAccess;

class ProjectFiles : public Feature {
    Q_OBJECT

public:
    using Feature::Feature;

    // At most one version snapshot per this many seconds of writing.
    static constexpr int snapshotSpacingSeconds = 120;
    static constexpr int snapshotsKept = 30;
    static constexpr const char* projectExtension = "darivuvazar";
    static constexpr const char* oldProjectExtension = "kadrel";

    // --- Project files and autosave (project_files.cpp) ---
    // The projects folder: "TOVIK Mervex" in the user's videos folder.
    static std::filesystem::path folder();
    // A file of that name with ".darivuvazar" in the projects folder that does
    // not exist yet ("Aula", "Aula 2", …); makes the folder. `name` is cleaned.
    static std::filesystem::path newProjectURL(const std::string& name);
    // Writes `p` to the open file (the commit point's write); a snapshot at
    // most every 120 s. Nothing without a file or a video.
    void write(const Project& p);
    void saveAs();
    void closeProject();
    void closeOtherEmptyWindows();
    TimePoint lastVersion() const { return lastVersion_; }
    const std::optional<Url>& fileURL() const { return fileURL_; }
    void setFileURL(std::optional<Url> v);
    const std::optional<TimePoint>& savedAt() const { return savedAt_; }
    void setSavedAt(std::optional<TimePoint> v);

    // --- Version snapshots (versions.cpp) ---
    struct Version {
        std::filesystem::path url;
        TimePoint date;
    };
    // The snapshot folder of a project file: ".versoes/<base name>" beside it.
    static std::filesystem::path versionsFolder(const std::filesystem::path& file);
    // Its snapshots, newest first; nothing when the folder does not read.
    static std::vector<Version> versions(const std::filesystem::path& file);
    // Copies the file into its snapshot folder, named by `now`, and deletes
    // all but the `keep` newest. Throws TovikError.
    static void keepVersion(const std::filesystem::path& file, int keep, TimePoint now);
    void restoreVersion(const std::filesystem::path& snapshot);

    // --- Opening and loading (loading.cpp) ---
    void open();
    // Loads a project file or a video as one long operation ("Abrindo…").
    void load(const Url& url);
    // The loader: a project file, or a video made into a new project with its
    // extras, request, default look and pending template. Throws TovikError.
    // A cancel before the project replaces the document leaves the open one
    // as it was.
    QCoro::Task<> carregar(Url url, std::optional<Pedido> pedido, std::vector<Url> extras, CancelToken cancel = {});
    // The upright size of a video's first video track; nothing on failure.
    static QCoro::Task<std::optional<Size>> uprightSize(std::shared_ptr<const MediaAccess> media,
                                                        std::optional<Url> url);

    // What the open file was when this editor last read or wrote it: a save
    // finds out from it whether another process wrote the file since.
    struct FileStamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        std::filesystem::file_time_type taken{};  // when the stamp was made
        std::string digest;                       // SHA-256 of the bytes
    };
    // The stamp of `file` as it is, holding `bytes`; nothing when it does not read.
    static std::optional<FileStamp> stampOf(const std::filesystem::path& file, std::string_view bytes);
    // Whether `file` is no longer what `stamp` says. Its size and time tell;
    // its digest too when those match but another write could share the time
    // (within 2 s of the stamp). A file gone holds nothing to keep.
    static bool changedSince(const std::filesystem::path& file, const FileStamp& stamp);
    const std::optional<FileStamp>& stamp() const { return stamp_; }

    // --- Missing files (missing_files.cpp) ---
    // What a video of the project measured when the project last opened with
    // it: a file found elsewhere is taken as the same one only when these
    // match. Kept in the project file under "prints", which readers of the
    // document pass over; `width` and `height` are the upright picture size.
    struct MediaPrint {
        std::string file;
        double duration = 0;
        std::optional<int> width;
        std::optional<int> height;
        friend bool operator==(const MediaPrint&, const MediaPrint&) = default;
    };
    // `text` (a project file's text for `file`) with the prints of the
    // videos `p` plays, each file by its path from the project's folder when
    // inside it, as the project's own references are.
    static std::string withPrints(std::string text, const Project& p, const std::vector<MediaPrint>& prints,
                                  const std::filesystem::path& file);
    // The prints a project file's text holds; nothing when they do not read.
    static std::vector<MediaPrint> printsOf(std::string_view text, const std::filesystem::path& file);
    const std::vector<MediaPrint>& prints() const { return prints_; }
    // One file a project names that is not at its place.
    struct Missing {
        std::string path;                     // as the project names it
        std::string role;                     // "Gravação", "Música", …
        bool needed = false;                  // the project cannot open without it
        std::optional<std::string> found;     // its new place, once found
        std::optional<std::string> refusal;   // why the last file chosen for it was refused
    };
    // A project file read but not opened yet: some of its files are missing.
    struct MissingFiles {
        Url url;
        Project project;                      // the files found so far at their new places
        std::vector<Missing> files;
        std::vector<std::string> movedMedia;  // found by name, for the notice
        std::optional<FileStamp> stamp;       // the file as it was read
        std::vector<MediaPrint> prints;       // as the file holds them
    };
    // The files of `p` that are not at their place, each once, the recording
    // first. Reversed copies are left out: they are made again from their
    // forward file.
    static std::vector<Missing> missingFiles(const Project& p);
    // Throws TovikError with the reason when `candidate` is not the file `p`
    // names at `path`: a video the project measured must have the same
    // length and picture size; one it never measured must be long enough for
    // what the project plays of it; music must be sound.
    static void requireSameMedia(const MediaAccess& media, const Project& p, const std::vector<MediaPrint>& prints,
                                 const std::string& path, const std::filesystem::path& candidate);
    // Every reference of `p` to the file at `from` made a reference to `to`.
    static void relink(Project& p, const std::string& from, const std::filesystem::path& to);
    // The project waiting for its missing files; null when none waits.
    const std::shared_ptr<const MissingFiles>& missing() const { return missing_; }
    // Asks for the new place of missing file `index` and takes it once it
    // is the same file (the others missing are then looked for beside it by
    // name); the project opens as soon as nothing is missing.
    void procurar(std::size_t index);
    void takeMissing(std::size_t index, const std::filesystem::path& file);
    // Opens the waiting project as it is, when every file still missing can
    // be left out (music, overlaid media, pictures).
    void openWithoutMissing();
    // Forgets the waiting project: what was open stays.
    void cancelMissing();

    // --- Recent projects, duplicate and rename (template_files.cpp) ---
    struct Recent {
        std::filesystem::path url;
        TimePoint date;  // content modification; the distant past when unreadable
    };
    // The project files of the projects folder, newest first. Never fails.
    static std::vector<Recent> recents();
    // Copies a project file beside itself as "<name> cópia", "<name> cópia 2",
    // …; returns the copy. Throws TovikError.
    static std::filesystem::path duplicateProject(const std::filesystem::path& file);
    // Gives a project file a new name in its folder, keeping its extension;
    // never replaces a file and refuses while a live editor has it open.
    // Returns the new path. Throws TovikError.
    static std::filesystem::path renameProject(const std::filesystem::path& file, const std::string& name);
    // The start screen's duplicate and rename: a failure lands in `error`.
    void duplicate(const std::filesystem::path& file);
    void rename(const std::filesystem::path& file, const std::string& name);

    // --- Project cards of the start screen (project_cards.cpp) ---
    // What a project file shows: its first clip's frame (empty when it could
    // not be made) and the project's length in seconds, as the file was
    // when it was read (its modification time then).
    struct Card {
        Image thumb;
        double duration = 0;
        std::filesystem::file_time_type written{};
    };
    using Cards = std::vector<std::pair<std::filesystem::path, Card>>;
    // The time at which the first clip of a project is sampled: its start plus
    // the smaller of 30 % of its length and 2 s.
    static double sampleTime(double start, double end);
    // One blocking run over `files`, in order: each found card, its picture
    // read from `cacheFolder` (empty: no disk cache) or made from `media` and
    // kept there. Stops early once `stop` returns true, and hands results to
    // `batch` as they come (at most every `batchMs`).
    static void readCards(const std::vector<std::filesystem::path>& files, const MediaAccess& media,
                          const std::filesystem::path& cacheFolder, const std::function<bool()>& stop,
                          const std::function<void(Cards)>& batch, int batchMs = 80);
    // `readCards` on a worker with this editor's media and the cache folder's
    // "miniaturas-projetos". `batch` and then `done` (also after `stop`) are
    // called on the main thread, while this editor lives; a caller gone
    // meanwhile checks for itself.
    void loadCards(std::vector<std::filesystem::path> files, CancelToken stop, std::function<void(Cards)> batch,
                   std::function<void()> done);

    // --- Cache folder (cache_folder.cpp) ---
    // "TOVIK Mervex" in the user's cache folder; nothing here creates it.
    static std::filesystem::path cache();
    // Bytes of every file under the cache folder, symbolic links not
    // followed; 0 when it cannot be walked.
    static std::uint64_t cacheSize();
    // Asks, then deletes the treated voices, replaced backgrounds and
    // object-removed videos. Projects are untouched: their producers make
    // the files again when needed.
    void clearCache();

    // --- Media import (media_import.cpp) ---
    // A form without a file asks for one first. Reading a file runs as one
    // long operation; each change is one undo step.
    void addVideos();
    void addVideos(const std::vector<Url>& urls);
    // A picture (3 s) or a video (its length, at most 5 s) over the speaker at the playhead.
    void addMedia();
    void addMedia(const Url& url);
    void addMusic();
    void setMusic(const Url& url);
    void addSoundFile();
    // Files dropped on the window: a project file is opened; without an open
    // video the first video is opened; otherwise the videos are appended, the
    // first picture laid over and the first sound made the music.
    void drop(const std::vector<Url>& urls);
    // Another video or picture from the playhead to the end, in a layout.
    void addRemix(std::optional<MediaLayout> layout);
    void addRemix(const Url& url, std::optional<MediaLayout> layout);
    // The first 5 s (at most) of another video before the speaker's.
    void stitch();
    void stitch(const Url& url);
    // A PNG cover of the frame that shows a face best.
    void autoCover();

signals:
    void fileURLChanged();
    void savedAtChanged();
    void missingChanged();

private:
    // The name for this editor's copy beside a file another process wrote:
    // "<name> (cópia de 18-12 10h30).darivuvazar", a free one.
    std::filesystem::path copyName(const std::filesystem::path& file) const;
    void setMissing(std::shared_ptr<const MissingFiles> v);
    // The loader's second half: the read project becomes the document.
    QCoro::Task<> abrir(Project loaded, Url url, std::optional<Pedido> pedido, std::optional<FileStamp> stamp,
                        std::vector<MediaPrint> prints, bool projectFile, std::optional<std::string> notice,
                        CancelToken cancel = {});
    QCoro::Task<> openMissing(std::shared_ptr<const MissingFiles> pending, std::vector<std::string> leftOut);

    std::shared_ptr<const MissingFiles> missing_;
    std::optional<FileStamp> stamp_;
    std::vector<MediaPrint> prints_;
    std::optional<Url> fileURL_;
    std::optional<TimePoint> savedAt_;
    TimePoint lastVersion_ = TimePoint::min();
};

}  // namespace tovik
