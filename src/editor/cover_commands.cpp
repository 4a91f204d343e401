// The cover picture and the exports of the AI's suggested clips. The cover
// is drawn at once under the busy label; the clips go through the queue.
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
    std::optional<std::string> title;
    if (withTitle) {
        title = shell().askText("Título da capa", "Vai grande no meio da capa, no lugar da legenda.",
                                post_ ? post_->title : "", "Continuar");
        if (!title || title->empty()) return;
    }
    auto to = shell().chooseSaveFile(folder(), documentBaseName() + "-capa.png", kPicture);
    if (!to) return;
    Project copy = project();
    double at = time_;
    auto target = *to;
    std::weak_ptr<Editor> weak = weak_from_this();
    work("Gerando a capa…", [copy, at, target, title, weak]() -> QCoro::Task<> {
        auto draw = [copy, at, target, title] { Composer::cover(copy, at, Url::file(target.string()), title); };
        co_await onWorker(std::move(draw));
        if (auto editor = weak.lock()) editor->shell().reveal({target});
    });
}

void Editor::selectCut(const AI::Cut& cut) {
    setMarkIn(cut.start);
    setMarkOut(cut.end);
    player().seek(std::clamp(cut.start, 0.0, std::max(0.0, project().duration())));
}

void Editor::exportCut(const AI::Cut& cut) {
    if (!project().source) return;
    auto to = shell().chooseSaveFile(folder(), documentBaseName() + " - " + titlePiece(cut) + ".mp4",
                                     Shell::FileTypes::movie());
    if (!to) return;
    enqueue(project(), Url::file(to->string()), rangeOf(cut), std::nullopt, false);
}

void Editor::exportAllCuts() {
    if (!project().source || cuts_.empty()) return;
    auto chosen = shell().chooseFolder("Exportar aqui");
    if (!chosen) return;
    std::string base = documentBaseName();
    std::vector<AI::Cut> cuts = cuts_;
    for (size_t i = 0; i < cuts.size(); ++i) {
        std::string name = base + " " + std::to_string(i + 1) + " - " + titlePiece(cuts[i]) + ".mp4";
        enqueue(project(), Url::file((*chosen / name).string()), rangeOf(cuts[i]), std::nullopt, false);
    }
}

}  // namespace tovik
