// Publishing the project as an Instagram Reel: a vertical export and its
// cover, uploaded to the backend, published now or at a moment.
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/sheets.h"
#include "platform/temporary/private_folder.h"

#include "compose/cover.h"
#include "compose/export.h"
#include "document/uuid.h"
#include "editor/worker.h"
#include "editor/render_services.h"
#include "online/conta.h"
#include "online/equipe.h"
#include "online/instagram.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace tovik {

namespace {

// Names the account for the notices: the handle if there is one, else the display name, else a
// plain "Instagram".
std::string rotuloDaConta(const online::instagram::ContaIG& ig) {
    if (ig.username) return "@" + *ig.username;
    if (ig.nome_exibicao) return *ig.nome_exibicao;
    return "Instagram";
}

}  // namespace

// Does nothing without a source video or a signed-in account. Otherwise a job on a worker exports,
// uploads and creates the publication, and then the editor's own project is marked as done. The
// job works on a copy of the project taken here, so the vertical format never reaches the open
// project and edits made meanwhile never reach the Reel.
void Account::scheduleReels(const ContaIG& ig, const std::string& legenda, std::optional<double> quando,
                            std::optional<TesteDoReels> teste) {
    Editor& e = editor_;
    if (!e.project().source) return;
    auto conta = signedIn();
    if (!conta) return;
    Project copy = e.project();
    copy.format = Format::vertical;
    // The playhead at the moment of the request picks the cover's frame, wherever it moves later.
    const double at = e.time();
    std::optional<std::string> cliente;
    if (e.project().pedido) cliente = e.project().pedido->cliente_id;
    e.work("Preparando o Reels…", [this, &e, conta, copy, at, cliente, ig, legenda, quando, teste](CancelToken cancel) -> QCoro::Task<> {
        auto show = e.showStep();
        auto job = [conta, copy, at, cliente, ig, legenda, quando, teste, show, cancel] {
            // Lives until the job returns, so the movie and the cover are still there while they
            // are uploaded.
            PrivateFolder folder("darivuvazar-reels-");
            auto movie = folder.path() / "reels.mp4";
            show("Exportando o Reels… 0%");  // a short export may report no progress of its own
            const Composer::Services services = renderServices(copy, shownSteps(show));
            Composer::exportMovie(copy, Url::file(movie.string()), {}, [show](std::string_view, double f) {
                // Converting NaN or infinity to int is undefined, so such a fraction is skipped;
                // 0.427 shows as 42%.
                if (std::isfinite(f)) show("Exportando o Reels… " + std::to_string(int(std::clamp(f, 0.0, 1.0) * 100)) + "%");
            }, cancel.flag(), services);
            std::error_code ec;
            auto size = std::filesystem::file_size(movie, ec);
            // The limit counts decimal bytes, and exactly 280,000,000 still passes. If the size
            // can't be read, the first export is kept.
            if (!ec && size > 280'000'000) {
                show("O vídeo passou de 280 MB: exportando menor…");
                std::filesystem::remove(movie, ec);
                Composer::MovieOptions small;
                small.small = true;
                // Exports to the same path with no progress callback, so the sentence shown above
                // stays up throughout.
                Composer::exportMovie(copy, Url::file(movie.string()), small, {}, cancel.flag(), services);
            }
            auto cover = folder.path() / "capa.jpg";
            Composer::cover(copy, at, Url::file(cover.string()), std::nullopt, services);
            show("Subindo o Reels para o TOVIK Hub…");
            const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            // A failure here ends the whole job, unlike the cover's, because there is nothing to
            // publish without the video.
            std::string video = online::instagram::subir(*conta, movie, "video/mp4", cliente, now);
            std::optional<std::string> capa;
            try {
                capa = online::instagram::subir(*conta, cover, "image/jpeg", cliente, now);
            } catch (const std::exception&) {
                // The Reel goes out without a cover.
            }
            // The last moment a cancel leaves nothing behind on the peer.
            cancel.check();
            show(quando ? "Agendando…" : "Mandando para o Instagram…");
            return online::instagram::agendar(*conta, ig, legenda, video, capa, quando, teste, cliente);
        };
        std::string publicacao = co_await onWorker(std::move(job));

        // Looks at the project as it is now, not at the copy from before the export, since it may
        // have changed while the job ran.
        if (e.project().pedido) {
            std::string id = e.project().pedido->id;
            // By now the publication exists, so a failed mark comes back as false instead of an
            // exception that would make the publishing itself look failed.
            auto mark = [conta, id, publicacao] {
                try {
                    online::equipe::marcar(*conta, id, "pronto", publicacao);
                    return true;
                } catch (const std::exception&) {
                    return false;
                }
            };
            const bool marked = co_await onWorker(std::move(mark));
            // The project keeps "pronto" either way, with no undo step of its own.
            Project current = e.project();
            Project kept = e.committed();
            // Tells whether the open project holds edits not yet committed. If not, both states go
            // on sharing one object; if so, the status is written into each separately, so the
            // pending edits survive and the committed state doesn't take them in.
            const bool clean = current == kept;
            if (current.pedido) current.pedido->status = "pronto";
            if (kept.pedido) kept.pedido->status = "pronto";
            e.committed_ = std::make_shared<const Project>(std::move(kept));
            if (clean) e.setProject(e.committed_);
            else e.setProject(std::move(current));
            e.files().write(e.project());
            if (!marked) {
                // Raised here too, because the early return skips the increment below although a
                // publication was created.
                setAgendadosVersao(agendadosVersao() + 1);
                e.setNotice(std::string("Publicação criada, mas o pedido não foi marcado como pronto no TOVIK Hub."));
                co_return;
            }
        }
        setAgendadosVersao(agendadosVersao() + 1);
        if (!quando) {
            e.setNotice("Enviado ao Instagram: em alguns minutos aparece no " + rotuloDaConta(ig));
        } else {
            // `quando` is in seconds since the epoch; the fraction is dropped and the moment is
            // shown in the machine's local time. The formatted text has 16 characters, well within
            // the buffer.
            std::time_t t = std::time_t(*quando);
            std::tm local{};
            localtime_r(&t, &local);
            char text[32];
            std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &local);
            e.setNotice("Agendado para " + std::string(text) + " no " + rotuloDaConta(ig));
        }
    });
}

}  // namespace tovik
