#pragma once
// The account: the signed-in user of the maker's backend and the updater
// (`AccountLink`, which also serves the settings window, a window without
// an editor), and the editor's commands that go through them: the cloud
// box, client requests, Reels on Instagram and the assistant. Screens talk
// to these and never to the engines; every backend call runs on a worker
// and answers on the main thread, its failure as our own sentence.
#include "document/json_fwd.h"
#include "document/pedido.h"
#include "editor/editor_types.h"
#include "editor/feature.h"
#include "online/atualizacao.h"
#include "online/box.h"
#include "online/conta.h"
#include "online/instagram.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovik {

// The records the account's screens show.
using EstadoDaConta = online::Estado;
using VersaoNova = online::Versao;
using BoxItem = online::box::Item;
using BoxLimites = online::box::Limites;
using ContaIG = online::instagram::ContaIG;
using Agendado = online::instagram::Agendado;
using TesteDoReels = online::instagram::Teste;

// The account and the updater as screens see them: plain values, commands
// that run on a worker, and signals on the main thread for every change,
// whichever thread made it. Either may be missing (not in this build).
class AccountLink : public QObject {
    Q_OBJECT

public:
    AccountLink(std::shared_ptr<online::Conta> conta, std::shared_ptr<online::Atualizacao> atualizacao);
    ~AccountLink() override;

    // The application's own account and updater, never deleted.
    static std::shared_ptr<online::Conta> contaDoApp();
    static std::shared_ptr<online::Atualizacao> atualizacaoDoApp();
    // The application's own account, signed in (no window needed).
    static bool signedInNow();

    // --- The account ---
    bool temConta() const { return conta_ != nullptr; }
    bool entrou() const;
    std::optional<EstadoDaConta> estado() const;
    // The session's notice (no keychain, …), or nothing.
    std::optional<std::string> aviso() const;
    // The maker's site ("https://…"), "" when unknown.
    std::string site() const;
    // Signs in on a worker; `done` gets nothing, or the failure's sentence.
    // The request outlives `context`: only the answer is dropped with it.
    void entrar(std::string email, std::string senha, QObject* context,
                std::function<void(std::optional<std::string>)> done);
    void sair();
    // Renews the session on a worker, silently.
    void renovar();

    // --- The updater ---
    bool temAtualizacao() const { return atualizacao_ != nullptr; }
    // The running version.
    static std::string versaoAtual();
    std::optional<VersaoNova> nova() const;
    std::optional<std::string> indisponivel() const;
    std::optional<std::string> instalando() const;
    std::optional<double> progresso() const;
    std::optional<std::string> erroDaAtualizacao() const;
    // Reads the manifest on a worker (`agora`: even when read in the last 30
    // minutes); `done` on the main thread while `context` lives. Silent.
    void conferir(bool agora, QObject* context = nullptr, std::function<void()> done = {});
    // Starts installing what is on offer; `sair` quits the application once
    // the new version is in place (any thread may call it).
    void instalar(std::function<void()> sair);
    // Tests replace what is handed to the installation (a fake one); an
    // empty function brings the running application's back.
    static void setHandOver(std::function<online::Entrega()> handOver);

    const std::shared_ptr<online::Conta>& conta() const { return conta_; }

signals:
    void contaChanged();
    void atualizacaoChanged();

private:
    std::shared_ptr<online::Conta> conta_;
    std::shared_ptr<online::Atualizacao> atualizacao_;
    int ouvinteConta_ = -1;
    int ouvinteAtualizacao_ = -1;
};

class Account : public Feature {
    Q_OBJECT

public:
    explicit Account(Editor& editor);
    ~Account() override;

    AccountLink& link() const { return *link_; }
    const std::shared_ptr<AccountLink>& linkRef() const { return link_; }

    // --- Client requests (pedido_commands.cpp) ---
    // Opens a request by id (from a request link): the sign-in sheet when
    // signed out, else one job that fetches the request and opens it.
    void openPedido(const std::string& id);
    // Opens a listed request: its project when one was made for it, else its
    // media downloaded into "Pedidos" as a new project.
    void openPedido(const Pedido& pedido);
    // A "darivuvazar://pedido/<id>" link: opens that request and answers
    // true; any other link is ignored (false).
    bool openLink(const std::string& link);
    // The label of a request's status ("novo" → "Novo"; others unchanged).
    static std::string situacao(const Pedido& pedido);
    // A request's second line: the client, "de " and who is in charge (else
    // "a equipe"), and the status label, joined by " · ".
    static std::string subtitulo(const Pedido& pedido);
    // The open requests of the signed-in account, newest first; signed out,
    // or when the backend fails, none (signed out without asking it).
    void listPedidos(QObject* context, std::function<void(std::vector<Pedido>)> done);
    // Marks a request "cancelado"; a failure is not reported, `done` runs
    // either way.
    void discardPedido(const std::string& id, QObject* context, std::function<void()> done);

    // --- The assistant (drav_commands.cpp) ---
    // Sends the question with the project's description (and, with
    // `comVideo`, a small export uploaded to the backend) and polls every 3 s
    // (at most 200 times) for the answer, which lands in `dravLog`.
    void askDrav(const std::string& text, bool comVideo);
    // "Projeto "<name>", <duration>, <format>." and the request and speech lines.
    std::string contextoParaDrav() const;

    // --- The cloud box (box_commands.cpp) ---
    // Downloads a box file into the box cache and opens it as a new project.
    void openFromBox(const BoxItem& item);
    // Exports the project in full size to a temporary file and uploads it
    // into "Exportados"; no copy stays on this computer.
    void saveToBox();
    // Asks for videos and uploads them, one after another, into "Originais".
    void sendToBox();
    // What the box sheet shows: the limits and both folders, read together;
    // `erro` is the first failure's sentence in that order.
    struct Caixa {
        std::optional<BoxLimites> limites;
        std::vector<BoxItem> exportados, originais;
        std::optional<std::string> erro;
    };
    void listBox(QObject* context, std::function<void(Caixa)> done);

    // --- Reels on Instagram (reels_command.cpp) ---
    // Exports a 9:16 copy and its cover at the playhead, uploads both and
    // publishes now (no moment) or schedules the Reel; a project made for a
    // client request marks it "pronto".
    void scheduleReels(const ContaIG& conta, const std::string& legenda, std::optional<double> quando,
                       std::optional<TesteDoReels> teste);
    // The scheduling sheet's reads and changes of the backend, for the
    // accounts of `dono` (none: the user's own). Failures come as sentences.
    struct Instagram {
        std::optional<std::vector<ContaIG>> contas;
        std::optional<std::vector<Agendado>> agendados;
        std::optional<std::string> erro;
    };
    void listInstagram(std::optional<std::string> dono, QObject* context, std::function<void(Instagram)> done);
    // The page that connects an Instagram account, or the failure.
    void connectInstagram(QObject* context, std::function<void(std::string url, std::optional<std::string> erro)> done);
    void cancelScheduled(std::string id, std::optional<std::string> dono, QObject* context,
                         std::function<void(std::optional<std::string> erro)> done);
    // Whether an AI can write the post (the local model's probe waits on the
    // network, so it runs on a worker).
    void canWritePost(QObject* context, std::function<void(bool)> done);

    // --- Observable state ---
    int agendadosVersao() const { return agendadosVersao_; }
    void setAgendadosVersao(int v);
    const std::vector<ChatLine>& dravLog() const { return dravLog_; }
    void setDravLog(std::vector<ChatLine> v);
    bool dravPensando() const { return dravPensando_; }
    void setDravPensando(bool v);
    // The assistant's conversation on the backend, once one was started.
    std::optional<std::string> dravConversa;

signals:
    void agendadosVersaoChanged();
    void dravLogChanged();
    void dravPensandoChanged();

private:
    // The account, or the sign-in sheet opened and nothing.
    std::shared_ptr<online::Conta> signedIn();

    std::shared_ptr<AccountLink> link_;
    int agendadosVersao_ = 0;
    std::vector<ChatLine> dravLog_;
    bool dravPensando_ = false;
};

}  // namespace tovik
