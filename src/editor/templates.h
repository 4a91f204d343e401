#pragma once
// References and templates: reference videos (read, applied, edited or
// scripted like), the ready-made edits ("modelos") and the template files of
// the "Modelos" folder. The screens reach the reference and edit records
// through this header.
#include "editor/feature.h"
#include "styles/edicao_pronta.h"
#include "styles/referencia.h"

#include "document/url.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

struct Project;

class Templates : public Feature {
    Q_OBJECT

public:
    // Reads the user's ready-made edits now.
    explicit Templates(Editor& editor);

    // --- Reference videos (reference_commands.cpp) ---
    // Asks for a reference video, reads it and opens it.
    void analyzeReference();
    // Gives the open project a reference's format, captions, zoom and colour
    // (one undo step), or opens a video and edits it like the reference.
    void applyReference(const Referencia& reference);
    void editLike(const Referencia& reference);
    // The AI writes a script on `assunto` in the reference's way of speaking
    // and structure; it goes to the teleprompter and the recorder opens.
    void scriptLike(const Referencia& reference, const std::string& assunto);
    // The opening title over the first 3 s of `project` (all of it when
    // shorter), placed where timeline time 0 plays; false when nothing plays.
    static bool addOpeningTitle(Project& project, const std::string& text);
    // The saved analyses, newest first; nothing without a file.
    std::vector<Referencia> referencias() const;
    void forgetReferencia(const Uuid& id);
    // The reference shown in the detail sheet.
    const std::shared_ptr<const Referencia>& referencia() const { return referencia_; }
    void setReferencia(std::shared_ptr<const Referencia> v);

    // --- Ready-made edits (ready_made.cpp) ---
    // One undo step: on a raw video the automatic edit at the edit's rhythm
    // runs first (a long operation); otherwise only the look changes, at once.
    void aplicar(const EdicaoPronta& edit);
    // An AI writes an edit from `pedido`; it is saved first in the user's
    // list and applied. Failures land in `error`, nothing saved.
    void criarModelo(const std::string& pedido);
    // Asks for a video, opens it and then applies `edit` (or has the AI
    // write one from `pedido`, when it has 4 characters or more).
    void novoCom(const EdicaoPronta& edit);
    void novoComIA(const std::string& pedido);
    // The user's own edits: stored, or dropped, and the list read again.
    void saveModelo(const EdicaoPronta& edit);
    void forgetModelo(const Uuid& id);
    const std::vector<EdicaoPronta>& modelos() const { return modelos_; }
    void setModelos(std::vector<EdicaoPronta> v);

    // --- Template files (template_files.cpp) ---
    static constexpr const char* templateExtension = "tovikmodelo";
    // The projects folder + "Modelos".
    static std::filesystem::path templatesFolder();
    // Writes the open project's template as "<name>.tovikmodelo", replacing
    // one of that name. A name of blanks does nothing.
    void saveTemplate(const std::string& name);
    // The template files, sorted by file name (upper case first). Never fails.
    static std::vector<std::filesystem::path> files();
    // Applies a template file to the project as one undo step.
    void applyTemplate(const std::filesystem::path& file);
    // Asks for a video and loads it as a new project with the template applied.
    void newFromTemplate(const std::filesystem::path& file);

    // --- Chosen before a video opens; the loader takes them ---
    std::optional<Url> pendingTemplate;
    std::optional<EdicaoPronta> pendingEdicao;
    std::optional<std::string> pendingPedido;

signals:
    void referenciaChanged();
    void modelosChanged();

private:
    std::shared_ptr<const Referencia> referencia_;
    std::vector<EdicaoPronta> modelos_;
};

}  // namespace tovik
