// Reference videos: reading one, and giving the user's video its look or
// its whole way of editing.
#include "editor/templates.h"
#include "editor/ai_texts.h"
#include "editor/auto_edit.h"
#include "editor/editor.h"
#include "editor/feature_answer.h"
#include "editor/project_files.h"
#include "editor/sheets.h"

#include "editor/auto_edit_engines.h"
#include "editor/worker.h"
#include "document/unicode_text.h"
#include "platform/defaults/defaults.h"
#include "styles/referencias.h"

#include <algorithm>

namespace tovik {

// Without a configured file the list is simply empty. A warning from the reading becomes a notice,
// and the items that were read are still returned.
std::vector<Referencia> Templates::referencias() const {
    const auto& file = editor_.services().referenciasFile;
    if (file.empty()) return {};
    Referencias::Lidas lidas = Referencias::ler(file);
    if (lidas.aviso) editor_.setNotice(*lidas.aviso);
    return std::move(lidas.itens);
}

void Templates::forgetReferencia(const Uuid& id) {
    const auto& file = editor_.services().referenciasFile;
    if (!file.empty()) Referencias::esquecer(file, id);
}

void Templates::setReferencia(std::shared_ptr<const Referencia> v) {
    assign(referencia_, std::move(v), &Templates::referenciaChanged);
}

// Works in two stages, each on a worker: the analysis, which must succeed, and the AI's reading of
// it, which may fail. The result is then saved and made the current reference. A cancel seen after
// the first stage drops the analysis before anything is stored.
void Templates::analyzeReference() {
    Shell::FileTypes types;
    types.movies = true;
    auto chosen = [](Templates& t, ChosenPath file) {
        if (!file || file->empty()) return;
        // Makes the path independent of the working directory and of detours: "a/../b.mp4" chosen
        // under /videos becomes /videos/b.mp4.
        const std::filesystem::path path = std::filesystem::absolute(*file).lexically_normal();
        Editor& e = t.editor_;
        e.work("Lendo a referência…", [&e, &t, path, engines = e.automatic().autoEditEngines()](CancelToken cancel) -> QCoro::Task<> {
            auto step = e.showStep();
            auto read = [engines, path, step] { return engines.analisar(path, step); };
            Referencia reference = co_await onWorker(std::move(read));
            if (cancel.cancelled()) co_return;
            e.setBusy("A IA está lendo a referência…");
            try {
                auto explain = [engines, reference] { return engines.leitura(reference); };
                // Both values arrive together, so if this throws, the reference keeps its analysis
                // with neither field touched.
                auto [porque, partes] = co_await onWorker(std::move(explain));
                reference.porque = porque;
                reference.partes = partes;
            } catch (const std::exception&) {
                // without an AI the analysis is still worth keeping
            }
            // Saving comes before the next line because that one moves the reference away. With no
            // file configured, it lives only as the current reference.
            if (!e.services().referenciasFile.empty()) Referencias::guardar(e.services().referenciasFile, reference);
            t.setReferencia(std::make_shared<const Referencia>(std::move(reference)));
        });
    };
    editor_.shell().chooseFile("Escolha o vídeo de referência (um Reels, Short ou TikTok que deu certo)", types,
                               answerTo<ChosenPath>(*this, chosen));
}

// Measures a snapshot of the project on a worker, then applies the look to whatever the project is
// by then, as one change. The reference is captured by value because the work outlasts this call.
void Templates::applyReference(const Referencia& reference) {
    Editor& e = editor_;
    e.work("Aplicando a referência…", [&e, reference, copy = e.projectRef(), engines = e.automatic().autoEditEngines()](CancelToken cancel) -> QCoro::Task<> {
        auto measure = [engines, copy] { return engines.medidas(*copy); };
        std::optional<Medidas> own = co_await onWorker(std::move(measure));
        if (cancel.cancelled()) co_return;
        e.change([&](Project& p) { reference.aplicar(p, own); });
        e.setNotice("Jeito de " + reference.nome + " aplicado: formato, legenda, zoom e cor (Ctrl+Z desfaz)");
    });
}

// Returns false and leaves the project untouched when no title can be made from the text.
bool Templates::addOpeningTitle(Project& project, const std::string& text) {
    std::optional<Overlay> title = openingTitle(project, text);
    if (!title) return false;
    layAiText(project, std::move(*title));
    return true;
}

// Opens the chosen video and edits it in one run: cuts by the reference's rhythm, then its look,
// then an opening title if it has one. All of this builds up in a local project that replaces the
// open one only at the end, so a cancel or failure after loading leaves the video open but
// unedited.
void Templates::editLike(const Referencia& reference) {
    Shell::FileTypes types;
    types.movies = true;
    auto chosen = [reference](Templates& t, ChosenPath file) {
        if (!file || file->empty()) return;
        const Url video = Url::file(std::filesystem::absolute(*file).lexically_normal().string());
        Editor& e = t.editor_;
        std::vector<std::string> fillers = AutoEdit::fillerWords(e.fillerList());
        t.setReferencia(nullptr);
        e.work("Editando como a referência…", [&e, video, reference, fillers,
                                                engines = e.automatic().autoEditEngines()](CancelToken cancel) -> QCoro::Task<> {
            // Loading has to finish first, since the snapshot taken below must be of the new video
            // and not of the project open before.
            co_await e.files().carregar(video, std::nullopt, {});
            if (cancel.cancelled()) co_return;
            const Ritmo& ritmo = reference.ritmo();
            const Editor::ProjectRef opened = e.projectRef();
            // Only this copy carries the cancel token, which lets the long edit see a cancel while
            // it runs; the shorter steps are followed by a check instead.
            AutoEditEngines stoppable = engines;
            stoppable.cancel = cancel;
            AutoEdited edited = co_await autoEditOn(std::move(stoppable), *opened, fillers, ritmo.minSilence, ritmo.pad, true, e.showStep());
            if (cancel.cancelled()) co_return;
            Project p = std::move(edited.project);
            // Measures the project after the cuts, because the look is applied to that version and
            // not to the video as loaded.
            auto measure = [engines, p] { return engines.medidas(p); };
            std::optional<Medidas> own = co_await onWorker(std::move(measure));
            if (cancel.cancelled()) co_return;
            reference.aplicar(p, own);
            // A title is asked for only when the reference has one and the edited video still has
            // words to draw it from.
            if (reference.titulo() && !p.words.empty()) {
                try {
                    auto title = [engines, p] { return engines.titulo(p); };
                    std::string text = co_await onWorker(std::move(title));
                    if (cancel.cancelled()) co_return;
                    addOpeningTitle(p, text);
                } catch (const std::exception&) {
                    // the edit stands without a title
                }
            }
            // Cuts, look and title go in as a single change, so one undo takes them all back.
            e.change([&](Project& current) { current = std::move(p); });
            e.setNotice("Editado como " + reference.nome + ": ritmo " + std::string(ritmo.nome) +
                        ", legenda e cor da referência (Ctrl+Z desfaz)" + (edited.leftOut ? ". " + *edited.leftOut : ""));
        });
    };
    editor_.shell().chooseFile("Escolha o seu vídeo para editar como " + reference.nome, types,
                               answerTo<ChosenPath>(*this, chosen));
}

// Builds a style sample from the reference's speech and structure, has a script written on the
// subject, stores it and opens the recorder.
void Templates::scriptLike(const Referencia& reference, const std::string& assunto) {
    Editor& e = editor_;
    e.work("Escrevendo o roteiro…", [this, &e, reference, assunto, engines = e.automatic().autoEditEngines()](CancelToken cancel) -> QCoro::Task<> {
        // Counts in graphemes, not bytes, so the cut at 1500 can't split an accented letter or an
        // emoji; a shorter speech is used whole.
        const std::u32string speech = unicode::decode(reference.fala());
        const auto pieces = unicode::graphemes(speech);
        std::string style;
        for (size_t i = 0; i < pieces.size() && i < 1500; ++i) style += unicode::encode(pieces[i]);
        if (reference.partes && !reference.partes->empty()) {
            style += "\n\nNa mesma estrutura:\n";
            // Puts one part on each line with no trailing break: parts "A" and "B" give "A\nB"
            // under the heading.
            for (size_t i = 0; i < reference.partes->size(); ++i) style += (i ? "\n" : "") + (*reference.partes)[i];
        }
        auto write = [engines, assunto, style] { return engines.roteiro(assunto, style); };
        std::string script = co_await onWorker(std::move(write));
        if (cancel.cancelled()) co_return;
        // Stored before the recorder opens, so the new script is already in place when that screen
        // appears. A cancel seen above leaves the previous text alone.
        e.services().defaults->setText("roteiro", script);
        setReferencia(nullptr);
        e.sheets().setRecorderOpen(true);
    });
}

}  // namespace tovik
