// The cover picture and the exports of the AI's suggested clips. The cover
// is drawn at once under the busy label; the clips go through the queue.
#include "editor/exports.h"
#include "editor/agent.h"

#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/timeline.h"

#include "compose/cover.h"
#include "editor/file_names.h"
#include "editor/worker.h"
#include "platform/image/image.h"
#include "editor/render_services.h"

#include <algorithm>

namespace tovik {

namespace {

const Shell::FileTypes kPicture{.pictures = true, .extensions = {"png"}};

// A clip's title in a file name: cleaned, and also free of control
// characters (an AI title may hold line breaks) and short enough in bytes
// for the name to stay under the file system's limit.
std::string titlePiece(const AI::Cut& cut) { return cleanFileName(Exports::safe(cut.title), "", 160); }

std::pair<double, double> rangeOf(const AI::Cut& cut) {
    double from = std::min(cut.start, cut.end), to = std::max(cut.start, cut.end);
    return {from, to - from};
}

}  // namespace

void Exports::exportCover(bool withTitle) {
    if (!editor_.project().source) return;
    // The title first (when asked for), then the picture's file.
    auto askFile = [](Editor& asking, std::optional<std::string> title) {
        auto drawTo = [title](Editor& e, Editor::ChosenPath to) {
            if (!to || e.exports().refuses(e.project(), *to)) return;
            Project copy = e.project();
            double at = e.time();
            auto target = *to;
            std::weak_ptr<Editor> weak = e.weak_from_this();
            e.work("Gerando a capa…", [copy, at, target, title, weak](CancelToken cancel) -> QCoro::Task<> {
                auto draw = [copy, at, target, title] {
                    Composer::cover(copy, at, Url::file(target.string()), title, renderServices(copy));
                };
                co_await onWorker(std::move(draw));
                if (cancel.cancelled()) co_return;
                if (auto editor = weak.lock()) editor->shell().reveal({target});
            });
        };
        asking.shell().chooseSaveFile(ProjectFiles::folder(), asking.exports().documentBaseName() + "-capa.png", kPicture,
                                      asking.onAnswer<Editor::ChosenPath>(std::move(drawTo)));
    };
    if (!withTitle) {
        askFile(editor_, std::nullopt);
        return;
    }
    auto titled = [askFile](Editor& e, std::optional<std::string> title) {
        if (!title || title->empty()) return;
        askFile(e, std::move(title));
    };
    editor_.shell().askText("Título da capa", "Vai grande no meio da capa, no lugar da legenda.",
                            editor_.agent().post() ? editor_.agent().post()->title : "", "Continuar",
                            editor_.onAnswer<std::optional<std::string>>(titled));
}

QCoro::Task<std::optional<Image>> Exports::coverPicture(int widest) {
    // Not a coroutine: no coroutine frame holds the job, a type of no linkage.
    auto draw = [copy = editor_.project(), at = editor_.time(), widest]() -> std::optional<Image> {
        try {
            return Composer::coverPicture(copy, at, std::nullopt, renderServices(copy), widest);
        } catch (const std::exception&) {
            return std::nullopt;  // the sheet keeps its plain box
        }
    };
    return onWorker(std::move(draw));
}

void Exports::selectCut(const AI::Cut& cut) {
    editor_.timeline().setMarkIn(cut.start);
    editor_.timeline().setMarkOut(cut.end);
    editor_.player().seek(std::clamp(cut.start, 0.0, std::max(0.0, editor_.project().duration())));
}

void Exports::exportCut(const AI::Cut& cut) {
    if (!editor_.project().source) return;
    auto chosen = [range = rangeOf(cut)](Editor& e, Editor::ChosenPath to) {
        if (!to) return;
        e.exports().enqueue(e.project(), Url::file(to->string()), range, std::nullopt, false);
    };
    editor_.shell().chooseCheckedSaveFile(ProjectFiles::folder(), documentBaseName() + " - " + titlePiece(cut) + ".mp4",
                                          Shell::FileTypes::movie(), panelRefusal(), editor_.onAnswer<Editor::ChosenPath>(chosen));
}

void Exports::exportAllCuts() {
    if (!editor_.project().source || editor_.agent().cuts().empty()) return;
    auto chosen = [](Editor& e, Editor::ChosenPath folder) {
        if (!folder) return;
        std::string base = e.exports().documentBaseName();
        std::vector<AI::Cut> cuts = e.agent().cuts();
        for (size_t i = 0; i < cuts.size(); ++i) {
            std::string name = base + " " + std::to_string(i + 1) + " - " + titlePiece(cuts[i]) + ".mp4";
            e.exports().enqueue(e.project(), Url::file((*folder / name).string()), rangeOf(cuts[i]), std::nullopt,
                                false);
        }
    };
    editor_.shell().chooseFolder("", "Exportar aqui", editor_.onAnswer<Editor::ChosenPath>(chosen));
}

}  // namespace tovik
