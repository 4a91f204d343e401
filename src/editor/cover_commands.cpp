// The cover picture and the exports of the AI's suggested clips. The cover
// is drawn at once under the busy label; the clips go through the queue.
#include "editor/agent.h"
#include "editor/editor.h"

#include "compose/cover.h"
#include "editor/file_names.h"
#include "editor/worker.h"

#include <algorithm>

namespace tovik {

namespace {

const Shell::FileTypes kPicture{.pictures = true, .extensions = {"png"}};

// A clip's title in a file name: cleaned, and also free of control
// characters (an AI title may hold line breaks) and short enough in bytes
// for the name to stay under the file system's limit.
std::string titlePiece(const AI::Cut& cut) { return cleanFileName(Editor::safe(cut.title), "", 160); }

std::pair<double, double> rangeOf(const AI::Cut& cut) {
    double from = std::min(cut.start, cut.end), to = std::max(cut.start, cut.end);
    return {from, to - from};
}

}  // namespace

void Editor::exportCover(bool withTitle) {
    if (!project().source) return;
    // The title first (when asked for), then the picture's file.
    auto askFile = [](Editor& asking, std::optional<std::string> title) {
        auto drawTo = [title](Editor& e, ChosenPath to) {
            if (!to) return;
            Project copy = e.project();
            double at = e.time_;
            auto target = *to;
            std::weak_ptr<Editor> weak = e.weak_from_this();
            e.work("Gerando a capa…", [copy, at, target, title, weak]() -> QCoro::Task<> {
                auto draw = [copy, at, target, title] { Composer::cover(copy, at, Url::file(target.string()), title); };
                co_await onWorker(std::move(draw));
                if (auto editor = weak.lock()) editor->shell().reveal({target});
            });
        };
        asking.shell().chooseSaveFile(folder(), asking.documentBaseName() + "-capa.png", kPicture,
                                      asking.onAnswer<ChosenPath>(std::move(drawTo)));
    };
    if (!withTitle) {
        askFile(*this, std::nullopt);
        return;
    }
    auto titled = [askFile](Editor& e, std::optional<std::string> title) {
        if (!title || title->empty()) return;
        askFile(e, std::move(title));
    };
    const std::optional<AI::Post>& post = agent().post();
    shell().askText("Título da capa", "Vai grande no meio da capa, no lugar da legenda.", post ? post->title : "",
                    "Continuar", onAnswer<std::optional<std::string>>(titled));
}

void Editor::selectCut(const AI::Cut& cut) {
    setMarkIn(cut.start);
    setMarkOut(cut.end);
    player().seek(std::clamp(cut.start, 0.0, std::max(0.0, project().duration())));
}

void Editor::exportCut(const AI::Cut& cut) {
    if (!project().source) return;
    auto chosen = [range = rangeOf(cut)](Editor& e, ChosenPath to) {
        if (!to) return;
        e.enqueue(e.project(), Url::file(to->string()), range, std::nullopt, false);
    };
    shell().chooseSaveFile(folder(), documentBaseName() + " - " + titlePiece(cut) + ".mp4", Shell::FileTypes::movie(),
                           onAnswer<ChosenPath>(chosen));
}

void Editor::exportAllCuts() {
    if (!project().source || agent().cuts().empty()) return;
    auto chosen = [](Editor& e, ChosenPath folder) {
        if (!folder) return;
        std::string base = e.documentBaseName();
        std::vector<AI::Cut> cuts = e.agent().cuts();
        for (size_t i = 0; i < cuts.size(); ++i) {
            std::string name = base + " " + std::to_string(i + 1) + " - " + titlePiece(cuts[i]) + ".mp4";
            e.enqueue(e.project(), Url::file((*folder / name).string()), rangeOf(cuts[i]), std::nullopt, false);
        }
    };
    shell().chooseFolder("Exportar aqui", onAnswer<ChosenPath>(chosen));
}

}  // namespace tovik
