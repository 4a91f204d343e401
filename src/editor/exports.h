#pragma once
// The export queue and the export commands: movies, sound, captions, covers
// and the AI's suggested clips. Each command asks the shell for its target
// and queues jobs on copies of the project; the queue writes one job at a
// time on a worker and keeps the editor alive until it runs dry.
#include "document/progress.h"
#include "editor/editor_types.h"
#include "editor/feature.h"

#include <qcoro/qcorotask.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovik {

class Image;

class Exports : public Feature {
    Q_OBJECT

public:
    // Reads the small-file setting from the user defaults.
    explicit Exports(Editor& editor);

    // --- The queue (export_queue.cpp) ---
    // Queues one export of `project` to `to`; the queue runs one job at a time.
    // `range` is (start, duration) in timeline seconds; audio ignores it.
    void enqueue(Project project, Url to, std::optional<std::pair<double, double>> range, std::optional<AI::Post> post,
                 bool audioOnly);
    // Writes one job's file, blocking, on a worker thread; progress goes to
    // `progress` from any thread. The media engine unless a test swaps it.
    using Exporter = std::function<void(const ExportJob& job, const ProgressFn& progress)>;
    static void exportFile(const ExportJob& job, const ProgressFn& progress);
    Exporter exporter = &Exports::exportFile;
    // Whether `target` is a file that `project` or the open project reads
    // (its media, its project file): then the editor's error says so and
    // the caller writes nothing.
    bool refuses(const Project& project, const std::filesystem::path& target);
    // The sentence of that refusal, or nothing; the error is left alone.
    std::optional<std::string> refusal(const Project& project, const std::filesystem::path& target) const;
    // The check a save panel runs on the file chosen for the open project,
    // before it asks whether to replace it.
    std::function<std::optional<std::string>(const std::filesystem::path&)> panelRefusal() const;
    // The post text written beside a movie: title, blank line, caption,
    // blank line, each hashtag with "#" in front, a closing line feed.
    static std::string postText(const AI::Post& post);

    // The queued, running and finished jobs, oldest first.
    const std::vector<ExportJob>& jobs() const { return jobs_; }
    void setJobs(std::vector<ExportJob> v);
    // Movies exported in the smaller size; stored in the user defaults.
    bool smallFile() const { return smallFile_; }
    void setSmallFile(bool v);
    // Movies exported at the high quality (no rate cap: files several times
    // larger, for keeping or editing again); stored in the user defaults.
    // It and the smaller file turn each other off.
    bool highQuality() const { return highQuality_; }
    void setHighQuality(bool v);
    // The same for this editor's exports alone, the defaults untouched (a
    // command-line run).
    void useHighQuality(bool v);
    // A runner is taking jobs.
    bool exporting() const { return exporting_; }
    // The finished files are shown in the file manager when the queue runs dry.
    bool revealsExports = true;
    // Calls `then` once the queue has run dry, at once when no runner is
    // active. Meanwhile the busy card says "Exportando… sair quando
    // terminar" with Cancelar, which leaves the exports running and calls
    // nothing. A second call while one waits does nothing.
    void whenDone(std::function<void()> then);
    // Stops the running export and drops the waiting ones: the running one
    // ends within a moment with no file left, and leaves the list without
    // an error. Whether there was one to stop.
    bool cancelExports();

    // --- The export commands (export_commands.cpp) ---
    // Queues whole movies of each project to its file, none when one of
    // the files is refused.
    void enqueueAll(std::vector<std::pair<Project, Url>> jobs);
    void exportVideo();    // the project's format, with the AI post text
    void exportAll();      // the four formats into one folder
    void exportRange();    // between the marks
    void exportVisuals();  // one movie per visual preset into one folder
    void exportAudio();    // the mixed sound as ".m4a"
    void exportSRT();      // the captions, written at once
    // Free text as a piece of a file name: / : \ ? * " < > | become "-",
    // the first 60 characters kept, blanks and tabs trimmed; may be empty.
    static std::string safe(std::string_view text);
    // The source video's name without extension; "" without a source.
    std::string sourceBaseName() const;
    // The saved project file's name without extension, else the source's.
    std::string documentBaseName() const;
    // "9x16", "1x1", "4x5" or "16x9"; no format reads as vertical.
    static std::string formatSuffix(std::optional<Format> format);

    // --- Cover and suggested clips (cover_commands.cpp) ---
    // The frame under the playhead as a picture; with `withTitle` asks for a
    // big title first (the AI post's title proposed).
    void exportCover(bool withTitle);
    // The cover `exportCover` would draw now, without a title, no wider than
    // `widest` pixels; nothing when it cannot be drawn.
    QCoro::Task<std::optional<Image>> coverPicture(int widest);
    // Marks the suggested clip and seeks to its start.
    void selectCut(const AI::Cut& cut);
    void exportCut(const AI::Cut& cut);
    // One export per suggested clip into a chosen folder, numbered from 1.
    void exportAllCuts();

signals:
    void jobsChanged();
    void smallFileChanged();
    void highQualityChanged();
    // The runner found no waiting job and ended.
    void ranDry();

private:
    static QCoro::Task<> runExports(std::shared_ptr<Editor> editor);
    // Applies `edit` to the queued job with `id`; nothing when it is gone.
    void updateExport(const Uuid& id, const std::function<void(ExportJob&)>& edit);

    std::vector<ExportJob> jobs_;
    bool smallFile_ = false;
    bool highQuality_ = false;
    bool exporting_ = false;
    std::shared_ptr<std::atomic<bool>> waiting_;  // `whenDone`'s cancel, while it waits
};

}  // namespace tovik
