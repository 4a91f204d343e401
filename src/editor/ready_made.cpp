// Ready-made edits: applied to the open project (after the automatic edit at
// the edit's rhythm when the video is still raw), written by an AI from the
// user's words, or chosen before a video is opened.
#include "editor/editor.h"
#include "editor/auto_edit.h"

#include "compose/fonts.h"
#include "document/number_text.h"
#include "document/unicode_text.h"
#include "editor/auto_edit_engines.h"
#include "editor/reported.h"
#include "editor/worker.h"
#include "styles/modelos.h"

#include <QTimer>

namespace tovik {

namespace {

// A freshly opened recording: at most one clip and no timed words.
bool raw(const Project& p) { return p.clips.size() < 2 && p.words.empty(); }

QCoro::Task<> makeTemplate(std::shared_ptr<Editor> editor, std::string pedido,
                           std::function<EdicaoPronta(const std::string&)> make) {
    co_await nextTurn();
    std::optional<EdicaoPronta> made;
    try {
        auto job = [make, pedido] { return make(pedido); };
        made = co_await onWorker(std::move(job));
    } catch (const std::exception& e) {
        editor->setError(reported(e));
    } catch (...) {
        editor->setError(reportedUnknown());
    }
    editor->setBusy(std::nullopt);
    if (!made) co_return;
    editor->saveModelo(*made);
    editor->aplicar(*made);
}

}  // namespace

void Editor::aplicar(const EdicaoPronta& edit) {
    if (!raw(*project_)) {
        change([&](Project& p) { edit.aplicar(p, Composer::fonts()); });
        setNotice("Edição " + edit.nome + " aplicada (Ctrl+Z desfaz)");
        return;
    }
    const Ritmo& ritmo = EdicaoPronta::ritmoDe(edit.ritmo);
    std::vector<std::string> fillers = AutoEdit::fillerWords(fillerList_);
    work("Edição " + edit.nome + "…", [this, input = project_, edit, fillers, minSilence = ritmo.minSilence,
                                       pad = ritmo.pad, engines = automatic().autoEditEngines()]() -> QCoro::Task<> {
        auto step = showStep();
        Project result = co_await autoEditOn(engines, *input, fillers, minSilence, pad, true, step);
        edit.aplicar(result, Composer::fonts());
        const double after = result.duration();
        change([&](Project& p) { p = std::move(result); });
        setNotice("Edição " + edit.nome + ": " + tovik::clock(input->duration()) + " → " + tovik::clock(after) +
                  " (Ctrl+Z desfaz)");
    });
}

void Editor::criarModelo(const std::string& pedido) {
    setBusy("A IA está montando o modelo…");
    AutoEditEngines engines = automatic().autoEditEngines();
    makeTemplate(shared_from_this(), pedido, engines.modelo);
}

void Editor::saveModelo(const EdicaoPronta& edit) {
    if (services_.modelosFile.empty()) return;
    Modelos::guardar(services_.modelosFile, edit);
    setModelos(Modelos::ler(services_.modelosFile));
}

void Editor::forgetModelo(const Uuid& id) {
    if (services_.modelosFile.empty()) return;
    Modelos::esquecer(services_.modelosFile, id);
    setModelos(Modelos::ler(services_.modelosFile));
}

void Editor::novoCom(const EdicaoPronta& edit) {
    Shell::FileTypes types;
    types.movies = true;
    auto chosen = [edit](Editor& e, ChosenPath video) {
        if (!video || video->empty()) return;
        e.pendingEdicao = edit;
        e.load(Url::file(std::filesystem::absolute(*video).lexically_normal().string()));
    };
    shell().chooseFile("Escolha o vídeo para a edição \"" + edit.nome + "\"", types, onAnswer<ChosenPath>(chosen));
}

void Editor::novoComIA(const std::string& pedido) {
    std::u32string text = unicode::decode(pedido);
    auto blank = [](char32_t c) { return unicode::isWhiteSpace(c) && c != U'\n' && c != U'\r'; };
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    if (last - first < 4) return;
    Shell::FileTypes types;
    types.movies = true;
    auto chosen = [pedido](Editor& e, ChosenPath video) {
        if (!video || video->empty()) return;
        e.pendingPedido = pedido;
        e.load(Url::file(std::filesystem::absolute(*video).lexically_normal().string()));
    };
    shell().chooseFile("Escolha o vídeo para a IA editar", types, onAnswer<ChosenPath>(chosen));
}

}  // namespace tovik
