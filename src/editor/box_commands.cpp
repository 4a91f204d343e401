// The cloud box from the editor: a box file opened as a new project, and the
// user's videos sent into "Originais".
#include "editor/account.h"
#include "editor/exports.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "platform/temporary/private_folder.h"

#include "compose/export.h"
#include "document/uuid.h"
#include "editor/worker.h"
#include "editor/render_services.h"
#include "online/box.h"
#include "online/conta.h"
#include "platform/folders/folders.h"

#include <algorithm>
#include <cmath>

namespace tovik {

// Downloads on a worker into the cache folder, then hands the local path to carregar as a file
// URL. Signed out, it does nothing.
void Account::openFromBox(const BoxItem& item) {
    auto conta = signedIn();
    if (!conta) return;
    Editor& e = editor_;
    e.work("Baixando do DRAV Box…", [&e, conta, item](CancelToken cancel) -> QCoro::Task<> {
        // The item is captured by value because the job runs after this method has returned, when
        // the caller's reference may be gone.
        auto download = [conta, item] { return online::box::baixar(*conta, item, folders::cache()); };
        std::filesystem::path local = co_await onWorker(std::move(download));
        // A download cancelled on the way must not replace the project that is open now.
        if (cancel.cancelled()) co_return;
        co_await e.files().carregar(Url::file(local.string()), std::nullopt, {});
        if (cancel.cancelled()) co_return;
    });
}

namespace {

// No value means the upload is waiting for a connection. A fraction is held to 0–1 and cut down,
// not rounded, so 0.999 reads 99% and 100% appears only at 1.
std::string subindo(std::optional<double> v) {
    if (!v) return "Sem internet: o envio continua de onde parou quando ela voltar…";
    return "Subindo para o DRAV Box… " + std::to_string(int(std::clamp(*v, 0.0, 1.0) * 100)) + "%";
}

}  // namespace

// Renders and uploads in a single worker job, with the movie in a temporary folder owned by that
// job. The upload has to stay inside the job, because the folder object ends with it.
void Account::saveToBox() {
    Editor& e = editor_;
    if (!e.project().source) return;
    auto conta = signedIn();
    if (!conta) return;
    // The export works on this copy, so edits made while it runs neither reach the movie nor race
    // with the worker.
    Project copy = e.project();
    std::string name = e.exports().documentBaseName() + ".mp4";
    e.work("Exportando para o DRAV Box…", [&e, conta, copy, name](CancelToken cancel) -> QCoro::Task<> {
        auto show = e.showStep();
        auto job = [conta, copy, name, show] {
            PrivateFolder folder("darivuvazar-box-");
            auto movie = folder.path() / name;
            Composer::exportMovie(copy, Url::file(movie.string()), {}, [show](std::string_view, double f) {
                // A fraction that is not finite is dropped, since turning it into an int would be
                // undefined. 0.426 shows as 42%.
                if (std::isfinite(f)) show("Exportando para o DRAV Box… " + std::to_string(int(std::clamp(f, 0.0, 1.0) * 100)) + "%");
            }, nullptr, renderServices(copy, shownSteps(show)));
            online::box::Envio envio;
            // The upload reports through the same step text as the export, so one message carries
            // on from the other.
            envio.progresso = [show](std::optional<double> v) { show(subindo(v)); };
            return online::box::subir(*conta, movie, "Exportados", std::nullopt, envio);
        };
        co_await onWorker(std::move(job));
        // Once cancelled, the work ends without the notice that the movie was saved.
        if (cancel.cancelled()) co_return;
        e.setNotice(std::string("Salvo no DRAV Box (Mervex/Exportados), sem cópia no computador"));
    });
}

// The account is taken before the file chooser opens and travels with the callback, so the uploads
// use the account that was signed in at the click.
void Account::sendToBox() {
    auto conta = signedIn();
    if (!conta) return;
    auto chosen = [conta](Editor& e, std::vector<std::filesystem::path> files) {
        if (files.empty()) return;
        e.work("Subindo para o DRAV Box…", [&e, conta, files](CancelToken cancel) -> QCoro::Task<> {
            const auto show = e.showStep();
            // Files go up one at a time: the next upload starts only after the one before has been
            // awaited.
            for (std::size_t i = 0; i < files.size(); ++i) {
                // The second of three files adds " (2 de 3)" to the progress text; a lone file
                // adds nothing.
                const std::string part =
                    files.size() > 1 ? " (" + std::to_string(i + 1) + " de " + std::to_string(files.size()) + ")" : "";
                online::box::Envio envio;
                envio.progresso = [show, part](std::optional<double> v) { show(subindo(v) + part); };
                auto upload = [conta, file = files[i], envio] {
                    return online::box::subir(*conta, file, "Originais", std::nullopt, envio);
                };
                co_await onWorker(std::move(upload));
                // Cancelling between files stops the rest, and nothing here takes back the ones
                // already sent.
                if (cancel.cancelled()) co_return;
            }
            e.setNotice(files.size() == 1 ? files[0].filename().string() + " está no DRAV Box"
                                          : std::to_string(files.size()) + " vídeos no DRAV Box");
        });
    };
    editor_.shell().chooseFiles("Mandar para o DRAV Box", Shell::FileTypes{.movies = true},
                                editor_.onAnswer<std::vector<std::filesystem::path>>(chosen));
}

}  // namespace tovik
