// Commands that change the picture from what the machine hears or sees.
// Describing pictures and measuring colour need engines this build does not
// have; those commands say so and change nothing.
#include "editor/ai_engines.h"
#include "editor/editor.h"
#include "editor/worker.h"

namespace tovik {

void Editor::autoBroll() {
    setError(std::string("O B-roll automático ainda não está disponível nesta versão."));
}

void Editor::autoColor() {
    setError(std::string("A cor automática ainda não está disponível nesta versão."));
}

void Editor::beatZooms() {
    if (!project().music) {
        setError(std::string("Escolha uma música antes"));
        return;
    }
    work("Ouvindo a música…", [this, music = *project().music]() -> QCoro::Task<> {
        auto job = [beats = aiEngines().beats, file = std::filesystem::path(music.url.path())] { return beats(file); };
        Silence::Beats found = co_await onWorker(std::move(job));
        std::vector<Overlay> zooms = project().beatZooms(found.beats, found.length, 1.5);
        if (zooms.empty()) {
            setNotice(std::string("Não achei batidas fortes na música"));
            co_return;
        }
        const std::size_t n = zooms.size();
        change([&](Project& p) { p.overlays.insert(p.overlays.end(), zooms.begin(), zooms.end()); });
        setNotice(std::to_string(n) + " zooms na batida (Ctrl+Z desfaz)");
    });
}

}  // namespace tovik
