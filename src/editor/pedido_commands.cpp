// Opening a client request: its own project when one was made for it, else
// its media, downloaded from the backend, as a new project that carries it.
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "editor/sheets.h"

#include "document/project_limits.h"
#include "document/project_file.h"
#include "editor/atomic_file.h"
#include "editor/worker.h"
#include "online/conta.h"
#include "online/equipe.h"


namespace tovik {

namespace {

// The newest recent project made for request `id`, or nothing.
std::optional<std::filesystem::path> projetoDoPedido(const std::vector<ProjectFiles::Recent>& recents, const std::string& id) {
    for (const auto& recent : recents) {
        try {
            Project p = readProjectFile(readWholeFile(recent.url, kProjectFileMaxBytes), recent.url);
            if (p.pedido && p.pedido->id == id) return recent.url;
        } catch (const std::exception&) {
            // An unreadable or foreign file is no match.
        }
    }
    return std::nullopt;
}

// A cancel stops the search, the download (no file is left of the one
// stopped) and the rest before anything opens or the backend is told.
QCoro::Task<> abrirPedido(Editor& e, std::shared_ptr<online::Conta> conta, Pedido pedido, CancelToken cancel) {
    auto recents = ProjectFiles::recents();
    auto search = [recents, id = pedido.id] { return projetoDoPedido(recents, id); };
    auto found = co_await onWorker(std::move(search));
    if (cancel.cancelled()) co_return;
    if (found) {
        co_await e.files().carregar(Url::file(found->string()), std::nullopt, {}, cancel);
        co_return;
    }
    e.setBusy(std::string("Baixando o vídeo do pedido…"));
    auto pasta = ProjectFiles::folder() / "Pedidos";
    auto download = [conta, pedido, pasta, cancel] { return online::equipe::baixar(*conta, pedido, pasta, cancel.flag()); };
    auto files = co_await onWorker(std::move(download));
    if (cancel.cancelled()) co_return;
    if (pedido.status == "novo") {
        auto mark = [conta, id = pedido.id] {
            try {
                online::equipe::marcar(*conta, id, "editando");
                return true;
            } catch (const std::exception&) {
                return false;  // the request still opens; the backend is told next time
            }
        };
        co_await onWorker(std::move(mark));
        pedido.status = "editando";
    }
    std::vector<Url> extras;
    for (std::size_t i = 1; i < files.size(); ++i) extras.push_back(Url::file(files[i].string()));
    co_await e.files().carregar(Url::file(files.front().string()), pedido, std::move(extras), cancel);
}

}  // namespace

std::string Account::situacao(const Pedido& pedido) { return online::equipe::situacao(pedido); }

std::string Account::subtitulo(const Pedido& pedido) {
    std::vector<std::string> parts;
    if (pedido.cliente_nome && !pedido.cliente_nome->empty()) parts.push_back(*pedido.cliente_nome);
    parts.push_back("de " + (pedido.agente && !pedido.agente->empty() ? *pedido.agente : std::string("a equipe")));
    if (std::string label = situacao(pedido); !label.empty()) parts.push_back(std::move(label));
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : " · ") + part;
    return out;
}

void Account::openPedido(const Pedido& pedido) {
    auto conta = signedIn();
    if (!conta) return;
    Editor& e = editor_;
    e.work("Abrindo o pedido…", [&e, conta, pedido](CancelToken cancel) -> QCoro::Task<> {
        co_await abrirPedido(e, conta, pedido, std::move(cancel));
    });
}

void Account::openPedido(const std::string& id) {
    auto conta = signedIn();
    if (!conta) return;
    Editor& e = editor_;
    e.work("Abrindo o pedido…", [&e, conta, id](CancelToken cancel) -> QCoro::Task<> {
        auto fetch = [conta, id] { return online::equipe::pedido(*conta, id); };
        Pedido pedido = co_await onWorker(std::move(fetch));
        if (cancel.cancelled()) co_return;
        co_await abrirPedido(e, conta, std::move(pedido), std::move(cancel));
    });
}

bool Account::openLink(const std::string& link) {
    const std::string prefix = "darivuvazar://pedido/";
    if (!link.starts_with(prefix)) return false;
    std::string rest = link.substr(prefix.size());
    std::string id = rest.substr(0, rest.find_first_of("/?#"));
    if (id.empty()) return false;
    openPedido(id);
    return true;
}

}  // namespace tovik
