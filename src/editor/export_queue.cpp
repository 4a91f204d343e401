// The export queue: one runner per editor takes the waiting jobs one at a
// time, in queue order, and hands each to the media engine on a worker
// thread. Every job carries its own copy of the project, so editing goes on
// while it runs. A failed job is marked and the runner goes on with the next.
#include "editor/editor.h"
#include "editor/render_services.h"

#include "audio/sound_lanes.h"
#include "compose/export.h"
#include "document/tovik_error.h"
#include "editor/atomic_file.h"
#include "editor/reported.h"
#include "editor/worker.h"
#include "tools/removal_service.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <filesystem>

namespace tovik {

namespace {

std::filesystem::path targetPath(const Url& url) { return url.isFile() ? url.path() : url.text(); }

// Beside the movie, same name with ".txt". Best effort: a failed write is
// not worth an error over a movie that was written.
void writePost(const ExportJob& job) {
    std::filesystem::path text = targetPath(job.url);
    text.replace_extension("txt");
    try {
        writeAtomically(text, Editor::postText(*job.post));
    } catch (const std::exception&) {
    }
}

}  // namespace

void Editor::exportFile(const ExportJob& job, const std::function<void(double)>& progress) {
    Composer::Progress report;
    if (progress) report = [&progress](std::string_view, double fraction) { progress(fraction); };
    if (job.audioOnly) {
        Composer::exportAudio(job.project, job.url, report, nullptr, renderServices(job.project));
        return;
    }
    Composer::MovieOptions options;
    options.range = job.range;
    options.small = job.small;
    Composer::exportMovie(job.project, job.url, options, report, nullptr, renderServices(job.project));
}

std::string Editor::postText(const AI::Post& post) {
    std::string text = post.title + "\n\n" + post.caption + "\n\n";
    for (size_t i = 0; i < post.hashtags.size(); ++i) text += (i ? " #" : "#") + post.hashtags[i];
    return text + "\n";
}

void Editor::enqueue(Project project, Url to, std::optional<std::pair<double, double>> range,
                     std::optional<AI::Post> post, bool audioOnly) {
    std::vector<ExportJob> jobs = exports_;
    std::erase_if(jobs, [](const ExportJob& j) { return std::holds_alternative<ExportJob::Done>(j.state); });
    ExportJob job;
    job.project = std::move(project);
    job.url = std::move(to);
    job.range = range;
    job.post = std::move(post);
    job.small = smallFile_;
    job.audioOnly = audioOnly;
    jobs.push_back(std::move(job));
    setExports(std::move(jobs));
    if (exporting) return;  // the active runner reaches it
    exporting = true;
    runExports(shared_from_this());
}

void Editor::updateExport(const Uuid& id, const std::function<void(ExportJob&)>& edit) {
    auto it = std::find_if(exports_.begin(), exports_.end(), [&](const ExportJob& j) { return j.id == id; });
    if (it == exports_.end()) return;  // a view emptied the list
    std::vector<ExportJob> jobs = exports_;
    edit(jobs[size_t(it - exports_.begin())]);
    setExports(std::move(jobs));
}

// Holds the editor until the queue runs dry: a closed window's exports still
// finish. Every look at `exports` and `exporting` happens on the main thread
// between suspensions, so a job queued meanwhile is always picked up.
QCoro::Task<> Editor::runExports(std::shared_ptr<Editor> editor) {
    co_await nextTurn();  // `enqueue` returns before the first job starts
    std::vector<std::filesystem::path> finished;
    for (;;) {
        const auto& list = editor->exports_;
        auto next = std::find_if(list.begin(), list.end(), [](const ExportJob& j) {
            return std::holds_alternative<ExportJob::Waiting>(j.state);
        });
        if (next == list.end()) break;
        ExportJob job = *next;
        editor->updateExport(job.id, [](ExportJob& j) { j.state = ExportJob::Running{}; });

        QPointer<Editor> self(editor.get());
        Uuid id = job.id;
        std::function<void(double)> progress = [self, id](double fraction) {
            Editor* target = self.data();
            if (!target) return;
            QMetaObject::invokeMethod(
                target,
                [self, id, fraction] {
                    if (self) self->updateExport(id, [fraction](ExportJob& j) { j.progress = fraction; });
                },
                Qt::QueuedConnection);
        };
        Exporter exporter = editor->exporter;
        auto write = [exporter, job, progress] { exporter(job, progress); };
        std::optional<std::string> failure;
        try {
            co_await onWorker(std::move(write));
        } catch (const std::exception& e) {
            failure = reported(e);
        } catch (...) {
            failure = reportedUnknown();
        }
        if (failure) {
            editor->updateExport(job.id, [&](ExportJob& j) { j.state = ExportJob::Failed{*failure}; });
            editor->setError(job.url.lastComponent() + ": " + *failure);
            continue;
        }
        editor->updateExport(job.id, [](ExportJob& j) { j.state = ExportJob::Done{}; });
        finished.push_back(targetPath(job.url));
        if (job.post) tovik::writePost(job);
    }
    editor->exporting = false;
    if (!finished.empty() && editor->revealsExports) editor->shell().reveal(finished);
}

}  // namespace tovik
