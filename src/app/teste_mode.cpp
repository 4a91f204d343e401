// --teste input output …: a saved project gets one action (a cover at a
// time, an automatic cover, the AI's hooks and cuts, the export of a range,
// or the whole export with its closing line) and the run ends; a video goes
// through the scripted course of featurerun/. Every engine runs on a worker,
// one after another.
#include "app/modes.h"
#include "app/teste_flags.h"
#include "compose/build.h"
#include "compose/cover.h"
#include "compose/export.h"
#include "document/enums.h"
#include "document/project.h"
#include "document/project_file.h"
#include "document/project_limits.h"
#include "document/tovik_error.h"
#include "editor/local_media.h"
#include "editor/render_services.h"
#include "editor/same_file.h"
#include "editor/worker.h"
#include "ai/ai.h"
#include "featurerun/course.h"
#include "featurerun/overwrites.h"
#include "featurerun/report_lines.h"
#include "featurerun/run.h"
#include "platform/faces/detector.h"
#include "platform/folders/atomic_file.h"
#include "tools/cover_frame.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace tovik {

namespace {

namespace fs = std::filesystem;

Project readProject(const fs::path& file) {
    const std::string name = file.filename().string();
    std::error_code error;
    if (!fs::exists(file, error)) throw TovikError("O projeto " + name + " não existe.", file.string());
    if (!fs::is_regular_file(file, error))
        throw TovikError("O projeto " + name + " não é um arquivo.", file.string());
    Project project = readProjectFile(readWholeFile(file, kProjectFileMaxBytes), file);
    const std::vector<std::string> moved = findMovedMedia(project, file);
    if (!moved.empty()) printLine(movedMediaNotice(moved));
    return project;
}

// A point, whatever the desktop's locale.
std::string fixed2(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

// `seconds`: what the file holds.
std::string exportedLine(const Project& project, double seconds) {
    auto captions = project.captions(std::nullopt, 0.6).size();
    return "projeto exportado: " + fixed2(seconds) + "s, " + std::to_string(captions) +
           " legendas, formato " + std::string(rawValue(project.format.value_or(Format::vertical)));
}

QCoro::Task<void> makeCover(Project project, TesteAction action, Url to) {
    auto build = [project, action] {
        return std::make_shared<Composer::Built>(
            Composer::build(Composer::withCoverTitle(project, action.time, action.title), renderServices(project)));
    };
    std::shared_ptr<Composer::Built> built = co_await onWorker(std::move(build));
    printNotDrawn(built->notDrawn);
    auto write = [project = std::move(project), action, to] {
        Composer::cover(project, action.time, to, action.title, renderServices(project));
    };
    co_await onWorker(std::move(write));
}

// The cover at the frame that shows a face best, titled by the AI. Without
// an AI that answers the run ends with its sentence, as the other AI flags
// do: a cover with an empty title is not what was asked for.
QCoro::Task<void> makeAutoCover(Project project, Url to) {
    auto find = [project] {
        faces::Detector detector(faces::Settings::load());
        return tools::bestFrame(project, detector);
    };
    const double at = co_await onWorker(std::move(find));
    auto write = [project] { return AI::headline(project, AI::Providers::standard()); };
    const std::string title = co_await onWorker(std::move(write));
    char seconds[64];
    auto end = std::to_chars(seconds, seconds + sizeof seconds, at, std::chars_format::fixed, 1).ptr;
    printLine("capa automática em " + std::string(seconds, end) + " s: " + title);
    auto draw = [project = std::move(project), at, to, title] {
        Composer::cover(project, at, to, title.empty() ? std::nullopt : std::optional<std::string>(title),
                        renderServices(project));
    };
    co_await onWorker(std::move(draw));
}

// The hooks, then the cuts, each line printed before the next request.
QCoro::Task<void> printHooksAndCuts(Project project) {
    auto ask = [project] { return AI::hooks(project, AI::Providers::standard()); };
    const auto hooks = co_await onWorker(std::move(ask));
    std::vector<std::string> lines;
    for (const auto& hook : hooks) lines.push_back(featurerun::hookLine(hook, project));
    printLine("ganchos: " + featurerun::listForm(lines));
    auto suggest = [project] { return AI::moments(project, {}, std::nullopt, AI::Providers::standard()); };
    const auto cuts = co_await onWorker(std::move(suggest));
    lines.clear();
    for (const auto& cut : cuts) lines.push_back(featurerun::cutLine(cut));
    printLine("cortes: " + featurerun::listForm(lines));
}

QCoro::Task<int> runVideo(std::vector<std::string> args, std::size_t k) {
    try {
        const featurerun::Inputs inputs = featurerun::readInputs(std::move(args), k);
        featurerun::refuseOverwrites(inputs);  // before minutes of work
        featurerun::Run run{inputs, {}, 0, {}, false, printLine};
        co_await featurerun::runCourse(run);
    } catch (...) {
        co_return printFailure(std::current_exception());
    }
    co_return 0;
}

// The seconds of picture written.
QCoro::Task<double> makeMovie(Project project, std::optional<std::pair<double, double>> range, Url to) {
    auto build = [project = std::move(project)] {
        return std::make_shared<Composer::Built>(Composer::build(project, renderServices(project)));
    };
    std::shared_ptr<Composer::Built> built = co_await onWorker(std::move(build));
    printNotDrawn(built->notDrawn);
    Composer::MovieOptions options;
    if (range) options.range = std::pair{range->first, range->second - range->first};  // start and length
    auto write = [built, options, to] { return Composer::writeMovie(*built, to, options); };
    co_return co_await onWorker(std::move(write));
}

}  // namespace

QCoro::Task<int> runTeste(std::vector<std::string> args, std::size_t k) {
    if (!isProjectPath(args[k + 1])) co_return co_await runVideo(std::move(args), k);
    const fs::path input = fs::absolute(args[k + 1]).lexically_normal();
    const fs::path output = fs::absolute(args[k + 2]).lexically_normal();
    try {
        Project project = readProject(input);
        const TesteAction action = projectAction(args);
        // Before the translation: a value that cannot be used costs no work.
        const double length = project.duration();
        if (auto problem = action.kind == TesteAction::Kind::cover   ? coverProblem(action.time, length)
                           : action.kind == TesteAction::Kind::range ? rangeProblem(action.range, length)
                                                                      : std::nullopt)
            co_return printError(*problem);
        if (action.translateTo) {
            auto translate = [project, to = *action.translateTo] {
                return AI::translated(project, to, false, AI::Providers::standard());
            };
            project = co_await onWorker(std::move(translate));
        }
        if (action.kind == TesteAction::Kind::ai) {
            co_await printHooksAndCuts(std::move(project));
            co_return 0;
        }

        std::vector<fs::path> inputs = filesOf(project);
        inputs.push_back(input);
        if (auto problem = overwriteProblem("A saída", output, inputs)) co_return printError(*problem);

        std::error_code error;
        if (!fs::is_directory(output.parent_path(), error))
            co_return printError("A pasta " + output.parent_path().string() + " não existe.");
        const Url to = Url::file(output.string());

        if (action.kind == TesteAction::Kind::autoCover) {
            co_await makeAutoCover(std::move(project), to);
            co_return 0;
        }
        if (action.kind == TesteAction::Kind::cover) {
            co_await makeCover(std::move(project), action, to);
            co_return 0;
        }
        if (action.kind == TesteAction::Kind::range) {
            co_await makeMovie(std::move(project), action.range, to);
            co_return 0;
        }
        const double seconds = co_await makeMovie(project, std::nullopt, to);
        printLine(exportedLine(project, seconds));
    } catch (...) {
        co_return printFailure(std::current_exception());
    }
    co_return 0;
}

}  // namespace tovik
