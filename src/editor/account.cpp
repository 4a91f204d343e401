// The account link (the account and the updater for the screens) and the
// account feature's state and backend reads; its long commands live in
// box_commands.cpp, pedido_commands.cpp, reels_command.cpp and
// drav_commands.cpp.
#include "editor/account.h"
#include "editor/agent.h"

#include "ai/providers.h"
#include "editor/ai_engines.h"
#include "editor/editor.h"
#include "editor/main_thread.h"
#include "editor/reported.h"
#include "editor/sheets.h"
#include "editor/worker.h"
#include "online/equipe.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace tovik {

namespace {

// One slot for the whole process, made on first use. While it is empty, `instalar` uses the real
// hand-over.
std::function<online::Entrega()>& handOverOverride() {
    static std::function<online::Entrega()> handOver;
    return handOver;
}

// A backend call's value, or what it threw (turned into a sentence on the
// main thread, where it is logged).
template <class T>
struct Tentativa {
    // `tentar` fills exactly one of the two fields, so a null `erro` means `valor` may be
    // dereferenced. A default-made one has neither and stands for a call that was not made.
    std::optional<T> valor;
    std::exception_ptr erro;
};

// Takes an lvalue, which is why callers name their lambda first. T cannot be void, so calls made
// only for their effect are wrapped to return true.
template <class F, class T = std::invoke_result_t<F>>
Tentativa<T> tentar(F& f) {
    try {
        return {f(), nullptr};
    } catch (...) {
        // The exception is carried as a value, since it has to cross from the worker to the main
        // thread before it is reported.
        return {std::nullopt, std::current_exception()};
    }
}

// Runs `job` (which never throws) on a worker and hands its value to `done`
// on the main thread on a later turn, unless `context` was given and is gone
// by then.
template <class Job, class Done>
QCoro::Task<> depoisDe(Job job, QPointer<QObject> context, bool guarded, Done done) {
    // The parameters are taken by value because the coroutine outlives the call that started it:
    // its frame must keep `context` and `done` until it resumes.
    auto value = co_await onWorker(std::move(job));
    // A worker that ends before the call has returned would otherwise answer
    // inside it, before its caller could let the screen go.
    co_await nextTurn();
    // A null `context` alone is ambiguous: it may have been null from the start or have been
    // destroyed since. `guarded` tells the two apart, and only the second drops the answer.
    if (guarded && !context) co_return;
    done(std::move(value));
}

// Starts the work and lets go of the task: a QCoro task begins at once and finishes without being
// held. `done` is therefore the only way to learn the result.
template <class Job, class Done>
void noTrabalhador(QObject* context, Job job, Done done) {
    depoisDe(std::move(job), QPointer<QObject>(context), context != nullptr, std::move(done));
}

}  // namespace

// --- AccountLink ---

AccountLink::AccountLink(std::shared_ptr<online::Conta> conta, std::shared_ptr<online::Atualizacao> atualizacao)
    : conta_(std::move(conta)), atualizacao_(std::move(atualizacao)) {
    // Both objects tell every change from whichever thread made it.
    if (conta_) ouvinteConta_ = conta_->aoMudar(onMainThread<>(this, [this] { emit contaChanged(); }));
    if (atualizacao_)
        ouvinteAtualizacao_ = atualizacao_->aoMudar(onMainThread<>(this, [this] { emit atualizacaoChanged(); }));
}

// The listeners capture `this`, and the account and updater are shared and may outlive the link,
// so both must be unregistered before it goes.
AccountLink::~AccountLink() {
    if (conta_) conta_->esquecer(ouvinteConta_);
    if (atualizacao_) atualizacao_->esquecer(ouvinteAtualizacao_);
}

// The deleter does nothing because the app-wide account is not owned here: dropping the last
// pointer must not destroy it. `atualizacaoDoApp` does the same for the updater.
std::shared_ptr<online::Conta> AccountLink::contaDoApp() {
    return std::shared_ptr<online::Conta>(&online::Conta::shared(), [](online::Conta*) {});
}

std::shared_ptr<online::Atualizacao> AccountLink::atualizacaoDoApp() {
    return std::shared_ptr<online::Atualizacao>(&online::Atualizacao::shared(), [](online::Atualizacao*) {});
}

// Asks the app-wide account and not `conta_`, so it can differ from `entrou` on a link built with
// another account.
bool AccountLink::signedInNow() { return online::Conta::shared().entrou(); }

// A link without an account reads as signed out: this and the getters below give false, nothing or
// an empty text.
bool AccountLink::entrou() const { return conta_ && conta_->entrou(); }
std::optional<EstadoDaConta> AccountLink::estado() const { return conta_ ? conta_->estado() : std::nullopt; }
std::optional<std::string> AccountLink::aviso() const { return conta_ ? conta_->aviso() : std::nullopt; }
std::string AccountLink::site() const { return conta_ ? conta_->settings().site : std::string(); }

// `done` receives nothing on success and a sentence to show on failure. Without an account it runs
// inside this call; otherwise it runs on a later turn, and not at all once a given `context` is
// gone.
void AccountLink::entrar(std::string email, std::string senha, QObject* context,
                         std::function<void(std::optional<std::string>)> done) {
    if (!conta_) {
        done("A conta TOVIK não está disponível nesta versão.");
        return;
    }
    // The job holds its own pointer to the account and copies of the texts, never `this`, so the
    // link may be destroyed while the request runs.
    auto job = [conta = conta_, email = std::move(email), senha = std::move(senha)] {
        auto entrar = [&] {
            conta->entrar(email, senha);
            return true;
        };
        return tentar(entrar);
    };
    noTrabalhador(context, std::move(job), [done = std::move(done)](Tentativa<bool> t) {
        done(t.erro ? std::optional(reported(t.erro)) : std::nullopt);
    });
}

void AccountLink::sair() {
    if (conta_) conta_->sair();
}

void AccountLink::renovar() {
    if (!conta_) return;
    auto job = [conta = conta_] {
        try {
            conta->atualizar();
        } catch (const std::exception&) {
            // The account stays as it was; the next start tries again.
        }
        return true;
    };
    // No context and an empty `done`: nobody waits for this result, and screens learn of a change
    // through `contaChanged`.
    noTrabalhador(nullptr, std::move(job), [](bool) {});
}

std::string AccountLink::versaoAtual() { return online::Atualizacao::atual(); }
std::optional<VersaoNova> AccountLink::nova() const { return atualizacao_ ? atualizacao_->nova() : std::nullopt; }
// A missing updater gives a sentence here, not nothing, so that it reads as unavailable and not as
// ready.
std::optional<std::string> AccountLink::indisponivel() const {
    return atualizacao_ ? atualizacao_->indisponivel()
                        : std::optional<std::string>("As atualizações não estão disponíveis nesta versão.");
}
std::optional<std::string> AccountLink::instalando() const {
    return atualizacao_ ? atualizacao_->instalando() : std::nullopt;
}
std::optional<double> AccountLink::progresso() const { return atualizacao_ ? atualizacao_->progresso() : std::nullopt; }
std::optional<std::string> AccountLink::erroDaAtualizacao() const {
    return atualizacao_ ? atualizacao_->erro() : std::nullopt;
}

void AccountLink::conferir(bool agora, QObject* context, std::function<void()> done) {
    if (!atualizacao_) return;
    auto job = [atualizacao = atualizacao_, agora] {
        try {
            atualizacao->conferir(agora, online::Atualizacao::atual());
        } catch (const std::exception&) {
            // A failed check changes nothing.
        }
        return true;
    };
    // A failed check also ends in `done`, which means that the check is over and not that it
    // succeeded. The callback may be empty, hence the test.
    noTrabalhador(context, std::move(job), [done = std::move(done)](bool) {
        if (done) done();
    });
}

void AccountLink::instalar(std::function<void()> sair) {
    if (!atualizacao_) return;
    const auto& override = handOverOverride();
    // With an override set, `sair` is not used: the hand-over it returns decides what happens
    // instead.
    atualizacao_->instalar(override ? override() : online::Entrega::atual(std::move(sair)));
}

// Passing an empty function brings the real hand-over back. The setting reaches every link, since
// the slot is shared.
void AccountLink::setHandOver(std::function<online::Entrega()> handOver) { handOverOverride() = std::move(handOver); }

// --- Account ---

Account::Account(Editor& editor)
    : Feature(editor),
      link_(std::make_shared<AccountLink>(editor.services().conta, editor.services().atualizacao)) {}

Account::~Account() = default;

void Account::setAgendadosVersao(int v) { assign(agendadosVersao_, v, &Account::agendadosVersaoChanged); }
void Account::setDravLog(std::vector<ChatLine> v) { assign(dravLog_, std::move(v), &Account::dravLogChanged); }
void Account::setDravPensando(bool v) { assign(dravPensando_, v, &Account::dravPensandoChanged); }

// A gate for commands that need an account: on null the login sheet has already been asked to
// open, so the caller only has to stop.
std::shared_ptr<online::Conta> Account::signedIn() {
    auto conta = editor_.services().conta;
    if (!conta || !conta->entrou()) {
        editor_.sheets().setLoginOpen(true);
        return nullptr;
    }
    return conta;
}

void Account::listBox(QObject* context, std::function<void(Caixa)> done) {
    auto conta = editor_.services().conta;
    if (!conta) {
        done(Caixa{.erro = "Entre com a sua conta TOVIK para usar o DRAV Box."});
        return;
    }
    // Runs on a worker because it blocks until all three answers are in.
    auto job = [conta] {
        // The three requests together; the first failure in this order decides.
        auto limites = [conta] { return online::box::limites(*conta); };
        auto exportados = [conta] { return online::box::listar(*conta, "Exportados"); };
        auto originais = [conta] { return online::box::listar(*conta, "Originais"); };
        // Two requests go to the waiting pool and the third runs on this thread, so the wait is
        // about that of the slowest one. `tentar` sits inside each, so `result()` hands over a
        // failure as a value and does not throw.
        auto l = QtConcurrent::run(&waitingPool(), [limites]() mutable { return tentar(limites); });
        auto e = QtConcurrent::run(&waitingPool(), [exportados]() mutable { return tentar(exportados); });
        auto o = tentar(originais);
        return std::make_tuple(l.result(), e.result(), std::move(o));
    };
    noTrabalhador(context, std::move(job), [done = std::move(done)](auto results) {
        auto& [l, e, o] = results;
        Caixa c;
        // If the limits arrive but both lists fail, the error of "Exportados" is the one shown.
        // Any failure leaves the limits and lists unset, so a box with `erro` never holds partial
        // results.
        std::exception_ptr erro = l.erro ? l.erro : e.erro ? e.erro : o.erro;
        if (erro) {
            c.erro = reported(erro);
        } else {
            c.limites = *l.valor;
            c.exportados = std::move(*e.valor);
            c.originais = std::move(*o.valor);
        }
        done(std::move(c));
    });
}

void Account::listPedidos(QObject* context, std::function<void(std::vector<Pedido>)> done) {
    auto conta = editor_.services().conta;
    // Unlike `signedIn`, this does not open the login sheet: being signed out simply gives an
    // empty list.
    if (!conta || !conta->entrou()) {
        done({});
        return;
    }
    auto job = [conta] {
        auto abertos = [&] { return online::equipe::abertos(*conta); };
        return tentar(abertos);
    };
    noTrabalhador(context, std::move(job), [done = std::move(done)](Tentativa<std::vector<Pedido>> t) {
        // A failed list shows as no requests; the log keeps why.
        if (t.erro) reported(t.erro);
        done(t.valor ? std::move(*t.valor) : std::vector<Pedido>{});
    });
}

void Account::discardPedido(const std::string& id, QObject* context, std::function<void()> done) {
    auto conta = editor_.services().conta;
    if (!conta) {
        done();
        return;
    }
    auto job = [conta, id] {
        auto marcar = [&] {
            online::equipe::marcar(*conta, id, "cancelado");
            return true;
        };
        return tentar(marcar);
    };
    noTrabalhador(context, std::move(job), [done = std::move(done)](Tentativa<bool> t) {
        // The failure goes no further than this report: `done` runs either way, so it does not
        // prove that the request was cancelled.
        if (t.erro) reported(t.erro);
        done();
    });
}

void Account::listInstagram(std::optional<std::string> dono, QObject* context, std::function<void(Instagram)> done) {
    auto conta = editor_.services().conta;
    if (!conta) return;
    auto job = [conta, dono] {
        auto contas = [&] { return online::instagram::contas(*conta, dono); };
        auto agendados = [&] { return online::instagram::agendados(*conta, dono); };
        auto c = tentar(contas);
        // Stays without value or error when the accounts fail, because the scheduled posts are
        // then not asked for.
        decltype(tentar(agendados)) a;
        if (!c.erro) a = tentar(agendados);
        return std::make_pair(std::move(c), std::move(a));
    };
    noTrabalhador(context, std::move(job), [done = std::move(done)](auto results) {
        Instagram out;
        // Each part is passed on by itself: if the accounts arrive and the scheduled posts fail,
        // `contas` is filled, `agendados` is empty and `erro` says why.
        out.contas = std::move(results.first.valor);
        out.agendados = std::move(results.second.valor);
        if (results.first.erro) out.erro = reported(results.first.erro);
        else if (results.second.erro) out.erro = reported(results.second.erro);
        done(std::move(out));
    });
}

void Account::connectInstagram(QObject* context,
                               std::function<void(std::string url, std::optional<std::string> erro)> done) {
    auto conta = editor_.services().conta;
    if (!conta) return;
    auto job = [conta] {
        auto conectar = [&] { return online::instagram::conectar(*conta); };
        return tentar(conectar);
    };
    noTrabalhador(context, std::move(job), [done = std::move(done)](Tentativa<std::string> t) {
        // On failure the address is empty and `erro` is set; on success it is the other way round.
        if (t.erro) done({}, reported(t.erro));
        else done(std::move(*t.valor), std::nullopt);
    });
}

void Account::cancelScheduled(std::string id, std::optional<std::string> dono, QObject* context,
                              std::function<void(std::optional<std::string> erro)> done) {
    auto conta = editor_.services().conta;
    if (!conta) return;
    auto job = [conta, id = std::move(id), dono] {
        auto cancelar = [&] {
            online::instagram::cancelar(*conta, id, dono);
            return true;
        };
        return tentar(cancelar);
    };
    noTrabalhador(context, std::move(job), [done = std::move(done)](Tentativa<bool> t) {
        done(t.erro ? std::optional(reported(t.erro)) : std::nullopt);
    });
}

void Account::canWritePost(QObject* context, std::function<void(bool)> done) {
    // Fetched before the job starts, so the worker uses its own copy and does not touch the
    // editor. Asking the providers is left to the worker.
    auto engines = editor_.agent().aiEngines();
    auto job = [engines] {
        try {
            // No provider source counts as unavailable, and so does an exception from the check.
            return engines.providers && AI::anyAvailable(engines.providers());
        } catch (const std::exception&) {
            return false;
        }
    };
    noTrabalhador(context, std::move(job), std::move(done));
}

}  // namespace tovik
