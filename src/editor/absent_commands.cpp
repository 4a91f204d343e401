// Commands that the menus and panels offer before their subsystems are
// built. Each tells the user so in `error` and changes nothing, so a menu
// item never looks like it worked when it did not.
#include "editor/editor.h"

namespace tovik {

namespace {

void absent(Editor& editor, const char* sentence) { editor.setError(std::string(sentence)); }

}  // namespace

void Editor::addVideos() { absent(*this, "Adicionar vídeos ao projeto ainda não está disponível nesta versão."); }
void Editor::addMedia() { absent(*this, "Adicionar fotos e vídeos por cima ainda não está disponível nesta versão."); }
void Editor::addMusic() { absent(*this, "Adicionar música ainda não está disponível nesta versão."); }
void Editor::addSoundFile() { absent(*this, "Adicionar arquivos de som ainda não está disponível nesta versão."); }

void Editor::drop(const std::vector<Url>& urls) {
    if (urls.empty()) return;
    if (!project().source) {
        load(urls.front());
        return;
    }
    absent(*this, "Soltar arquivos num projeto aberto ainda não está disponível nesta versão.");
}

void Editor::addRemix(std::optional<MediaLayout>) {
    absent(*this, "Remix e react ainda não estão disponíveis nesta versão.");
}
void Editor::stitch() { absent(*this, "Costurar vídeos ainda não está disponível nesta versão."); }
void Editor::addMotion(MotionTemplate) { absent(*this, "Os motions ainda não estão disponíveis nesta versão."); }
void Editor::explain() { absent(*this, "Montar motions pela fala ainda não está disponível nesta versão."); }
void Editor::startVoiceOver() { absent(*this, "Gravar narração ainda não está disponível nesta versão."); }
void Editor::exportHooks() { absent(*this, "Exportar versões de gancho ainda não está disponível nesta versão."); }
void Editor::autoCover() { absent(*this, "A capa automática ainda não está disponível nesta versão."); }
void Editor::analyzeReference() {
    absent(*this, "A análise de vídeos de referência ainda não está disponível nesta versão.");
}

}  // namespace tovik
