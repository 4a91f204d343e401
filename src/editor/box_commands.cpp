// The cloud box from the editor: a box file opened as a new project, and the
// user's videos sent into "Originais".
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/sheets.h"
#include "editor/temporary_folder.h"

#include "compose/export.h"
#include "document/uuid.h"
#include "editor/worker.h"
#include "online/box.h"
#include "online/conta.h"
#include "platform/folders/folders.h"

#include <algorithm>
#include <cmath>

namespace tovik {

void Editor::openFromBox(const online::box::Item& item) {
    auto conta = services().conta;
    if (!conta || !conta->entrou()) {
        sheets().setLoginOpen(true);
        return;
    }
    work("Baixando do DRAV Box…", [this, conta, item]() -> QCoro::Task<> {
        auto download = [conta, item] { return online::box::baixar(*conta, item, folders::cache()); };
        std::filesystem::path local = co_await onWorker(std::move(download));
        co_await carregar(Url::file(local.string()), std::nullopt, {});
    });
}

namespace {

std::string subindo(std::optional<double> v) {
    if (!v) return "Sem internet: o envio continua de onde parou quando ela voltar…";
    return "Subindo para o DRAV Box… " + std::to_string(int(std::clamp(*v, 0.0, 1.0) * 100)) + "%";
}

}  // namespace

void Editor::saveToBox() {
    if (!project().source) return;
    auto conta = services().conta;
    if (!conta || !conta->entrou()) {
        sheets().setLoginOpen(true);
        return;
    }
    Project copy = project();
    std::string name = exports().documentBaseName() + ".mp4";
    work("Exportando para o DRAV Box…", [this, conta, copy, name]() -> QCoro::Task<> {
        auto show = showStep();
        auto job = [conta, copy, name, show] {
            PastaTemporaria folder("darivuvazar-box-");
            auto movie = folder.path / name;
            Composer::exportMovie(copy, Url::file(movie.string()), {}, [show](std::string_view, double f) {
                if (std::isfinite(f)) show("Exportando para o DRAV Box… " + std::to_string(int(std::clamp(f, 0.0, 1.0) * 100)) + "%");
            });
            online::box::Envio envio;
            envio.progresso = [show](std::optional<double> v) { show(subindo(v)); };
            return online::box::subir(*conta, movie, "Exportados", std::nullopt, envio);
        };
        co_await onWorker(std::move(job));
        setNotice(std::string("Salvo no DRAV Box (Mervex/Exportados), sem cópia no computador"));
    });
}

void Editor::sendToBox() {
    auto conta = services().conta;
    if (!conta || !conta->entrou()) {
        sheets().setLoginOpen(true);
        return;
    }
    auto chosen = [conta](Editor& e, std::vector<std::filesystem::path> files) {
        if (files.empty()) return;
        e.work("Subindo para o DRAV Box…", [&e, conta, files]() -> QCoro::Task<> {
            const auto show = e.showStep();
            for (std::size_t i = 0; i < files.size(); ++i) {
                const std::string part =
                    files.size() > 1 ? " (" + std::to_string(i + 1) + " de " + std::to_string(files.size()) + ")" : "";
                online::box::Envio envio;
                envio.progresso = [show, part](std::optional<double> v) { show(subindo(v) + part); };
                auto upload = [conta, file = files[i], envio] {
                    return online::box::subir(*conta, file, "Originais", std::nullopt, envio);
                };
                co_await onWorker(std::move(upload));
            }
            e.setNotice(files.size() == 1 ? files[0].filename().string() + " está no DRAV Box"
                                          : std::to_string(files.size()) + " vídeos no DRAV Box");
        });
    };
    shell().chooseFiles("Mandar para o DRAV Box", Shell::FileTypes{.movies = true},
                        onAnswer<std::vector<std::filesystem::path>>(chosen));
}

}  // namespace tovik
