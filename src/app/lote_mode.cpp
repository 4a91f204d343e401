// --lote folder video…: one editor of its own edits the videos and exports
// them through its queue; the mode waits for both, then tells on standard
// error what the exports could not draw, and prints the notice and every
// job's state on one line.
//
// MERVEX_TIMING=1 prints, on standard error, the seconds since the start at
// every busy text and every change of an export's state (benchmarks).
#include "app/modes.h"
#include "editor/auto_edit.h"
#include "compose/build.h"
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/render_services.h"
#include "editor/worker.h"

#include <QObject>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace tovik {

namespace {

std::string summary(const Editor& editor) {
    std::string jobs;
    for (const ExportJob& job : editor.exports().jobs()) {
        if (!jobs.empty()) jobs += ' ';
        jobs += job.url.lastComponent() + ": " + stateText(job.state);
    }
    return editor.notice().value_or("") + " | " + jobs;
}

void traceTimes(Editor& editor) {
    const char* wanted = std::getenv("MERVEX_TIMING");
    if (!wanted || !*wanted) return;
    auto start = std::chrono::steady_clock::now();
    auto stamp = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    QObject::connect(&editor, &Editor::busyChanged, &editor, [&editor, stamp] {
        std::fprintf(stderr, "%.3f busy %s\n", stamp(), editor.busy() ? editor.busy()->c_str() : "-");
    });
    auto seen = std::make_shared<std::map<std::string, std::string>>();
    QObject::connect(&editor.exports(), &Exports::jobsChanged, &editor, [&editor, stamp, seen] {
        for (const ExportJob& job : editor.exports().jobs()) {
            std::string state = stateText(job.state);
            std::string& last = (*seen)[job.id.text()];
            if (last == state) continue;
            last = state;
            std::fprintf(stderr, "%.3f export %s %s\n", stamp(), job.url.lastComponent().c_str(), state.c_str());
        }
    });
}

// What the queued projects ask for that this build cannot draw. The queue
// builds each one inside its export; building them once more here is cheap
// next to the export, and a project that no longer builds tells nothing (its
// job says why it failed).
std::vector<std::string> notDrawn(const std::vector<ExportJob>& jobs) {
    std::vector<std::string> out;
    for (const ExportJob& job : jobs) {
        if (job.audioOnly) continue;
        try {
            std::vector<std::string> told = Composer::build(job.project, renderServices(job.project)).notDrawn;
            out.insert(out.end(), told.begin(), told.end());
        } catch (const std::exception&) {
        }
    }
    return out;
}

Url fileUrl(const std::string& argument) { return Url::file(std::filesystem::absolute(argument).string()); }

}  // namespace

QCoro::Task<int> runLote(std::vector<std::string> args, std::size_t k) {
    std::shared_ptr<Editor> editor = Editor::create();
    editor->exports().revealsExports = false;
    traceTimes(*editor);

    std::vector<Url> videos;
    for (std::size_t i = k + 2; i < args.size(); ++i) videos.push_back(fileUrl(args[i]));
    editor->automatic().runBatch(std::move(videos), fileUrl(args[k + 1]));

    while (editor->busy() || editor->exports().exporting()) co_await QCoro::sleepFor(std::chrono::milliseconds(300));

    auto tell = [jobs = editor->exports().jobs()] { return notDrawn(jobs); };
    printNotDrawn(co_await onWorker(std::move(tell)));
    printLine(summary(*editor));
    if (editor->error()) co_return printError(*editor->error());
    co_return 0;
}

}  // namespace tovik
