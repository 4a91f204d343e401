// Ready-made edits: applied to the open project (after the automatic edit at
// the edit's rhythm when the video is still raw), written by an AI from the
// user's words, or chosen before a video is opened.
#include "editor/templates.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/feature_answer.h"
#include "editor/project_files.h"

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

// Takes its arguments by value because it outlives the call in criarModelo, which drops the
// returned task; the shared pointer keeps the editor alive until the end. A failure is reported
// and leaves `made` empty, so nothing is saved or applied. The busy state is cleared on both
// paths, before aplicar may start a long operation of its own.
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
    editor->templates().saveModelo(*made);
    editor->templates().aplicar(*made);
}

}  // namespace

Templates::Templates(Editor& editor) : Feature(editor) {
    // An empty path means no store: the list starts empty, and saving or forgetting does nothing.
    const auto& file = editor_.services().modelosFile;
    modelos_ = file.empty() ? std::vector<EdicaoPronta>{} : Modelos::ler(file);
}

void Templates::setModelos(std::vector<EdicaoPronta> v) { assign(modelos_, std::move(v), &Templates::modelosChanged); }

void Templates::aplicar(const EdicaoPronta& edit) {
    Editor& e = editor_;
    // Two clips or a single timed word are enough to take this direct path; one clip without words
    // goes through the automatic edit first.
    if (!raw(e.project())) {
        e.change([&](Project& p) { edit.aplicar(p, Composer::fonts()); });
        e.setNotice("Edição " + edit.nome + " aplicada (Ctrl+Z desfaz)");
        return;
    }
    // `edit` is copied into the callback, as the caller's reference may be gone when it runs.
    e.automatic().withSpeech([&e, edit] {
    const Ritmo& ritmo = EdicaoPronta::ritmoDe(edit.ritmo);
    std::vector<std::string> fillers = AutoEdit::fillerWords(e.fillerList());
    e.work("Edição " + edit.nome + "…", [&e, input = e.projectRef(), edit, fillers, minSilence = ritmo.minSilence,
                                         pad = ritmo.pad, engines = e.automatic().autoEditEngines()](CancelToken cancel) -> QCoro::Task<> {
        auto step = e.showStep();
        // The captured engines are const inside this lambda, so the cancel token goes into a copy.
        AutoEditEngines stoppable = engines;
        stoppable.cancel = cancel;
        AutoEdited edited = co_await autoEditOn(std::move(stoppable), *input, fillers, minSilence, pad, true, step);
        // A cancelled run ends here, before the project is touched.
        if (cancel.cancelled()) co_return;
        Project result = std::move(edited.project);
        edit.aplicar(result, Composer::fonts());
        // Read now, because the change below moves `result` away.
        const double after = result.duration();
        // The automatic edit and the ready-made one go in together as a single change.
        e.change([&](Project& p) { p = std::move(result); });
        e.setNotice("Edição " + edit.nome + ": " + tovik::clock(input->duration()) + " → " + tovik::clock(after) +
                    " (Ctrl+Z desfaz)" + (edited.leftOut ? ". " + *edited.leftOut : ""));
    });
    });
}

void Templates::criarModelo(const std::string& pedido) {
    editor_.setBusy("A IA está montando o modelo…");
    AutoEditEngines engines = editor_.automatic().autoEditEngines();
    makeTemplate(editor_.shared_from_this(), pedido, engines.modelo);
}

void Templates::saveModelo(const EdicaoPronta& edit) {
    const auto& file = editor_.services().modelosFile;
    if (file.empty()) return;
    Modelos::guardar(file, edit);
    // The list is read back from the file, so it shows what was really stored.
    setModelos(Modelos::ler(file));
}

void Templates::forgetModelo(const Uuid& id) {
    const auto& file = editor_.services().modelosFile;
    if (file.empty()) return;
    Modelos::esquecer(file, id);
    setModelos(Modelos::ler(file));
}

void Templates::novoCom(const EdicaoPronta& edit) {
    Shell::FileTypes types;
    types.movies = true;
    auto chosen = [edit](Templates& t, ChosenPath video) {
        if (!video || video->empty()) return;
        // Set only once a video is chosen, so a dismissed dialog leaves the earlier value, and
        // before load, whose loader picks up the pending template.
        t.pendingEdicao = edit;
        t.editor_.files().load(Url::file(std::filesystem::absolute(*video).lexically_normal().string()));
    };
    editor_.shell().chooseFile("Escolha o vídeo para a edição \"" + edit.nome + "\"", types,
                               answerTo<ChosenPath>(*this, chosen));
}

void Templates::novoComIA(const std::string& pedido) {
    // Decoded so that the minimum of four counts code points, not bytes: "não" takes 4 bytes in
    // UTF-8 but is 3 characters, and is turned down.
    std::u32string text = unicode::decode(pedido);
    // Line breaks are not blank here: they stop the trimming and count towards the length.
    auto blank = [](char32_t c) { return unicode::isWhiteSpace(c) && c != U'\n' && c != U'\r'; };
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    // The trimmed range serves only this check; the request is passed on as it was typed.
    if (last - first < 4) return;
    Shell::FileTypes types;
    types.movies = true;
    auto chosen = [pedido](Templates& t, ChosenPath video) {
        if (!video || video->empty()) return;
        t.pendingPedido = pedido;
        t.editor_.files().load(Url::file(std::filesystem::absolute(*video).lexically_normal().string()));
    };
    editor_.shell().chooseFile("Escolha o vídeo para a IA editar", types, answerTo<ChosenPath>(*this, chosen));
}

}  // namespace tovik
