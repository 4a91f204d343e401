// The export queue: one runner per editor takes the waiting jobs one at a
// time, in queue order, and hands each to the media engine on a worker
// thread. Every job carries its own copy of the project, so editing goes on
// while it runs. A failed job is marked and the runner goes on with the next.
#include "editor/own_thread.h"
#include "editor/exports.h"

#include "editor/editor.h"
#include "editor/render_services.h"

#include "audio/sound_lanes.h"
#include "compose/export.h"
#include "document/tovik_error.h"
#include "editor/atomic_file.h"
#include "editor/main_thread.h"
#include "editor/project_files.h"
#include "editor/reported.h"
#include "editor/same_file.h"
#include "editor/worker.h"
#include "platform/defaults/defaults.h"
#include "tools/removal_service.h"

#include <QThreadPool>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <filesystem>

namespace tovik {

namespace {

constexpr const char* kSmallFile = "arquivoMenor";
constexpr const char* kHighQuality = "altaQualidade";

std::filesystem::path targetPath(const Url& url) { return url.isFile() ? url.path() : url.text(); }

// Beside the movie, same name with ".txt". Best effort: a failed write is
// not worth an error over a movie that was written.
void writePost(const ExportJob& job) {
    std::filesystem::path text = targetPath(job.url);
    text.replace_extension("txt");
    try {
        writeAtomically(text, Exports::postText(*job.post));
    } catch (const std::exception&) {
    }
}

}  // namespace

Exports::Exports(Editor& editor) : Feature(editor) {
    smallFile_ = editor.services().defaults->flag(kSmallFile).value_or(false);
    highQuality_ = !smallFile_ && editor.services().defaults->flag(kHighQuality).value_or(false);
}

void Exports::setJobs(std::vector<ExportJob> v) { assign(jobs_, std::move(v), &Exports::jobsChanged); }

void Exports::setSmallFile(bool v) {
    assign(smallFile_, v, &Exports::smallFileChanged);
    editor_.services().defaults->setFlag(kSmallFile, smallFile_);
    if (v && highQuality_) setHighQuality(false);
}

void Exports::setHighQuality(bool v) {
    useHighQuality(v);
    editor_.services().defaults->setFlag(kHighQuality, highQuality_);
    if (v && smallFile_) setSmallFile(false);
}

void Exports::useHighQuality(bool v) { assign(highQuality_, v, &Exports::highQualityChanged); }

void Exports::exportFile(const ExportJob& job, const ProgressFn& progress) {
    Composer::Progress report;
    if (progress)
        report = [&progress](std::string_view step, double fraction) { progress({std::string(step), fraction}); };
    // Derived movies missing from the cache are made first, each a step of
    // its own; their reports are where a cancel stops them.
    ProgressFn making = [progress, cancel = job.cancel](const Progress& at) {
        cancel.check();
        if (progress) progress(at);
    };
    Composer::Services services = renderServices(job.project, std::move(making));
    if (job.audioOnly) {
        Composer::exportAudio(job.project, job.url, report, job.cancel.flag(), services);
        return;
    }
    Composer::MovieOptions options;
    options.range = job.range;
    options.small = job.small;
    options.high = job.high;
    Composer::exportMovie(job.project, job.url, options, report, job.cancel.flag(), services);
}

std::string Exports::postText(const AI::Post& post) {
    std::string text = post.title + "\n\n" + post.caption + "\n\n";
    for (size_t i = 0; i < post.hashtags.size(); ++i) text += (i ? " #" : "#") + post.hashtags[i];
    return text + "\n";
}

std::optional<std::string> Exports::refusal(const Project& project, const std::filesystem::path& target) const {
    std::vector<std::filesystem::path> read = filesOf(project);
    const std::vector<std::filesystem::path> open = filesOf(editor_.project());
    read.insert(read.end(), open.begin(), open.end());
    if (const auto& file = editor_.files().fileURL(); file && file->isFile()) read.emplace_back(file->path());
    if (!replacedInput(target, read)) return std::nullopt;
    return projectFileSentence("exportar para", target);
}

bool Exports::refuses(const Project& project, const std::filesystem::path& target) {
    auto sentence = refusal(project, target);
    if (!sentence) return false;
    editor_.setError(std::move(sentence));
    return true;
}

std::function<std::optional<std::string>(const std::filesystem::path&)> Exports::panelRefusal() const {
    return [weak = editor_.weak_from_this()](const std::filesystem::path& target) -> std::optional<std::string> {
        auto editor = weak.lock();
        if (!editor) return std::nullopt;
        return editor->exports().refusal(editor->project(), target);
    };
}

void Exports::enqueue(Project project, Url to, std::optional<std::pair<double, double>> range,
                      std::optional<AI::Post> post, bool audioOnly) {
    if (refuses(project, targetPath(to))) return;
    std::vector<ExportJob> jobs = jobs_;
    std::erase_if(jobs, [](const ExportJob& j) { return std::holds_alternative<ExportJob::Done>(j.state); });
    ExportJob job;
    job.project = std::move(project);
    job.url = std::move(to);
    job.range = range;
    job.post = std::move(post);
    job.small = smallFile_;
    job.high = highQuality_;
    job.audioOnly = audioOnly;
    jobs.push_back(std::move(job));
    setJobs(std::move(jobs));
    if (exporting_) return;  // the active runner reaches it
    exporting_ = true;
    runExports(editor_.shared_from_this());
}

void Exports::updateExport(const Uuid& id, const std::function<void(ExportJob&)>& edit) {
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const ExportJob& j) { return j.id == id; });
    if (it == jobs_.end()) return;  // a view emptied the list
    std::vector<ExportJob> jobs = jobs_;
    edit(jobs[size_t(it - jobs_.begin())]);
    setJobs(std::move(jobs));
}

namespace {

// Exports run one at a time on a thread of their own: the work pool fills
// with the automatic edit's long jobs (the words heard, the faces searched),
// and an export queued behind them waited for a free thread while it showed
// as running (seconds, with one job per processor).
struct ExportsTag;
QThreadPool& exportThread() { return ownThread<ExportsTag>(); }

}  // namespace

// Holds the editor until the queue runs dry: a closed window's exports still
// finish. Every look at `exports` and `exporting` happens on the main thread
// between suspensions, so a job queued meanwhile is always picked up.
QCoro::Task<> Exports::runExports(std::shared_ptr<Editor> editor) {
    co_await nextTurn();  // `enqueue` returns before the first job starts
    Exports& queue = editor->exports();
    std::vector<std::filesystem::path> finished;
    for (;;) {
        const auto& list = queue.jobs_;
        auto next = std::find_if(list.begin(), list.end(), [](const ExportJob& j) {
            return std::holds_alternative<ExportJob::Waiting>(j.state);
        });
        if (next == list.end()) break;
        ExportJob job = *next;
        queue.updateExport(job.id, [](ExportJob& j) { j.state = ExportJob::Running{}; });

        Uuid id = job.id;
        Exports* target = &queue;
        auto shown = [target, id](const Progress& at) {
            if (!at.fraction) return;
            double fraction = *at.fraction;
            std::string step = at.step;
            target->updateExport(id, [fraction, &step](ExportJob& j) {
                j.progress = fraction;
                if (!step.empty()) j.step = step;
            });
        };
        ProgressFn progress = onMainThread<const Progress&>(target, std::move(shown));
        Exporter exporter = queue.exporter;
        auto write = [exporter, job, progress] { exporter(job, progress); };
        std::optional<std::string> failure;
        try {
            co_await onWorker(exportThread(), std::move(write));
        } catch (const std::exception& e) {
            failure = reported(e);
        } catch (...) {
            failure = reportedUnknown();
        }
        if (job.cancel.cancelled()) {
            // Asked for: no error, and the job leaves the list. A job that
            // finished before it saw the cancel is kept as done.
            if (failure) {
                std::vector<ExportJob> jobs = queue.jobs_;
                std::erase_if(jobs, [&](const ExportJob& j) { return j.id == job.id; });
                queue.setJobs(std::move(jobs));
                editor->setNotice("Exportação cancelada");
                continue;
            }
        } else if (failure) {
            queue.updateExport(job.id, [&](ExportJob& j) { j.state = ExportJob::Failed{*failure}; });
            editor->setError(job.url.lastComponent() + ": " + *failure);
            continue;
        }
        queue.updateExport(job.id, [](ExportJob& j) { j.state = ExportJob::Done{}; });
        finished.push_back(targetPath(job.url));
        if (job.post) tovik::writePost(job);
    }
    queue.exporting_ = false;
    if (!finished.empty() && queue.revealsExports) editor->shell().reveal(finished);
    emit queue.ranDry();
}

void Exports::whenDone(std::function<void()> then) {
    if (!exporting_) {
        then();
        return;
    }
    if (waiting_ && !*waiting_) return;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    waiting_ = cancel;
    editor_.work(
        "Exportando… sair quando terminar",
        [this, then = std::move(then), cancel]() -> QCoro::Task<> {
            // Looked at and awaited in one turn: the end cannot slip between.
            if (exporting_) co_await qCoro(this, &Exports::ranDry);
            if (*cancel) co_return;
            *cancel = true;  // no longer waiting
            then();
        },
        cancel);
}

bool Exports::cancelExports() {
    std::vector<ExportJob> jobs = jobs_;
    bool any = false;
    for (const ExportJob& j : jobs)
        if (std::holds_alternative<ExportJob::Running>(j.state) || std::holds_alternative<ExportJob::Waiting>(j.state)) {
            j.cancel.cancel();
            any = true;
        }
    if (!any) return false;
    // The waiting ones go at once; the running one when its writer stops.
    std::erase_if(jobs, [](const ExportJob& j) { return std::holds_alternative<ExportJob::Waiting>(j.state); });
    setJobs(std::move(jobs));
    return true;
}

}  // namespace tovik
