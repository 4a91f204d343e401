// --lote folder video…: one editor of its own edits the videos and exports
// them through its queue; the mode waits for both, then tells on standard
// error what the exports could not draw, and prints how many videos were
// edited and exported, then one line per export with its final state and
// what its edit left out (a language no engine hears: no captions, fillers,
// retakes or hook, and how to get them).
//
// "--qualidade alta" written before --lote exports at the high quality (no
// rate cap), for this run only; the user's setting is left as it was.
//
// MERVEX_TIMING=1 prints, on standard error, the seconds since the start at
// every busy text and every change of an export's state (benchmarks).
#include "app/modes.h"
#include "editor/auto_edit.h"
#include "compose/build.h"
#include "document/flag_text.h"
#include "document/tovik_error.h"
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/render_services.h"
#include "editor/worker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace tovik {

namespace {

// Every export the batch queued, in order, with its last state: the queue
// itself forgets a finished job when the next one is queued.
class ExportLog {
public:
    explicit ExportLog(Editor& editor) {
        QObject::connect(&editor.exports(), &Exports::jobsChanged, &context_, [this, &editor] {
            for (const ExportJob& job : editor.exports().jobs()) {
                auto it = std::find_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.id == job.id; });
                if (it == seen_.end()) it = seen_.insert(seen_.end(), Seen{job.id, job.url.lastComponent(), {}});
                it->state = job.state;
            }
        });
    }

    // "Lote: 2 vídeos editados; 1 exportado, 1 falhou.", then one line per
    // export, with what its edit left out (by export name) after its state.
    std::vector<std::string> lines(const std::map<std::string, std::string>& leftOut) const {
        std::size_t done = 0, failed = 0;
        for (const Seen& s : seen_) {
            done += std::holds_alternative<ExportJob::Done>(s.state);
            failed += std::holds_alternative<ExportJob::Failed>(s.state);
        }
        auto counted = [](std::size_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        std::string head = seen_.empty() ? "Lote: nenhum vídeo editado."
                                         : "Lote: " + counted(seen_.size(), "vídeo editado", "vídeos editados") + "; " +
                                               counted(done, "exportado", "exportados");
        if (!seen_.empty()) head += failed ? ", " + counted(failed, "falhou", "falharam") + "." : ".";
        std::vector<std::string> out{head};
        for (const Seen& s : seen_) {
            auto said = leftOut.find(s.name);
            out.push_back("  " + s.name + ": " + shown(s.state) + (said == leftOut.end() ? "" : ". " + said->second));
        }
        return out;
    }

private:
    static std::string shown(const ExportJob::State& state) {
        if (std::holds_alternative<ExportJob::Done>(state)) return "exportado";
        if (auto* failed = std::get_if<ExportJob::Failed>(&state)) return "falhou: " + failed->message;
        if (std::holds_alternative<ExportJob::Running>(state)) return "exportação interrompida";
        return "não exportado";
    }

    struct Seen {
        Uuid id;
        std::string name;
        ExportJob::State state;
    };
    std::vector<Seen> seen_;
    QObject context_;  // ends the connection with the log
};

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
            // The first frame out: the moment the batch's head ends.
            std::string state = std::holds_alternative<ExportJob::Running>(job.state) && job.progress > 0
                                    ? "encoding"
                                    : stateText(job.state);
            std::string& last = (*seen)[job.id.text()];
            if (last == state) continue;
            last = state;
            std::fprintf(stderr, "%.3f export %s %s\n", stamp(), job.url.lastComponent().c_str(), state.c_str());
        }
    });
}

// What the queued projects ask for that this build cannot draw, asked of
// each job on a worker as soon as it is queued: the queue builds each one
// inside its export, and building it once more beside the edits costs the
// batch nothing, where after the last export it would lengthen it. A project
// that no longer builds tells nothing (its job says why it failed).
class NotDrawn {
public:
    explicit NotDrawn(Editor& editor) {
        QObject::connect(&editor.exports(), &Exports::jobsChanged, &context_, [this, &editor] {
            for (const ExportJob& job : editor.exports().jobs()) {
                if (std::any_of(asked_.begin(), asked_.end(), [&](const Asked& a) { return a.id == job.id; })) continue;
                auto ask = [project = job.project] { return of(project); };
                asked_.push_back({job.id, job.audioOnly ? QFuture<std::vector<std::string>>()
                                                        : QtConcurrent::run(&workPool(), std::move(ask))});
            }
        });
    }

    // Every queued job's, in queue order.
    QCoro::Task<std::vector<std::string>> all() {
        std::vector<std::string> out;
        for (Asked& a : asked_) {
            if (!a.told.isValid()) continue;
            std::vector<std::string> told = co_await a.told;
            out.insert(out.end(), told.begin(), told.end());
        }
        co_return out;
    }

private:
    static std::vector<std::string> of(const Project& project) {
        try {
            return Composer::build(project, renderServices(project)).notDrawn;
        } catch (const std::exception&) {
            return {};
        }
    }

    struct Asked {
        Uuid id;
        QFuture<std::vector<std::string>> told;
    };
    std::vector<Asked> asked_;
    QObject context_;  // ends the connection with the list
};

// Resumes at the next change of the editor's busy text or of its export
// queue, or after 0.3 s at most, on a later turn of the event loop: the
// change is whole when it is looked at, and the batch ends when its last
// export does, not up to 0.3 s later.
class NextChange {
public:
    explicit NextChange(Editor& editor) : editor_(&editor), context_(std::make_shared<QObject>()) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        auto resume = [handle, fired = std::make_shared<bool>(false)] {
            if (*fired) return;
            *fired = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(editor_, &Editor::busyChanged, context_.get(), resume);
        QObject::connect(&editor_->exports(), &Exports::jobsChanged, context_.get(), resume);
        QTimer::singleShot(300, context_.get(), resume);
    }
    void await_resume() const noexcept {}

private:
    Editor* editor_;
    // Ends the connections and the timer with the wait (the last copy of it).
    std::shared_ptr<QObject> context_;
};

Url fileUrl(const std::string& argument) {
    return Url::file(std::filesystem::absolute(argument).lexically_normal().string());
}

}  // namespace

QCoro::Task<int> runLote(std::vector<std::string> args, std::size_t k) {
    std::shared_ptr<Editor> editor = Editor::create();
    editor->exports().revealsExports = false;
    traceTimes(*editor);
    ExportLog exported(*editor);
    NotDrawn notDrawn(*editor);

    // Every argument after --lote is a video.
    try {
        editor->exports().useHighQuality(highQualityFlag({args.begin(), args.begin() + std::ptrdiff_t(k)}));
    } catch (const TovikError& e) {
        co_return printError(e.what());
    }
    // An empty argument names no file: nothing can be made absolute of it.
    if (args[k + 1].empty()) co_return printError("A pasta de --lote está vazia: escreva o caminho de uma pasta.");
    std::vector<Url> videos;
    for (std::size_t i = k + 2; i < args.size(); ++i) {
        if (args[i].empty())
            co_return printError("O vídeo " + std::to_string(i - k - 1) +
                                 " de --lote está vazio: escreva o caminho de um arquivo.");
        videos.push_back(fileUrl(args[i]));
    }
    editor->automatic().runBatch(std::move(videos), fileUrl(args[k + 1]));

    while (editor->busy() || editor->exports().exporting()) co_await NextChange(*editor);

    printNotDrawn(co_await notDrawn.all());
    for (const std::string& line : exported.lines(editor->automatic().batchLeftOut())) printLine(line);
    if (editor->error()) co_return printError(*editor->error());
    co_return 0;
}

}  // namespace tovik
