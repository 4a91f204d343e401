// The assistant ("DRAV"): a question with the project's description (and,
// when asked, a light copy of the video uploaded to the backend) goes to the
// backend, and the answer, written later by the assistant, is polled for
// every 3 seconds on the editor's clock.
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/project_files.h"
#include "platform/temporary/private_folder.h"

#include "compose/export.h"
#include "document/number_text.h"
#include "document/unicode_text.h"
#include "document/uuid.h"
#include "editor/clock.h"
#include "editor/main_thread.h"
#include "editor/reported.h"
#include "editor/worker.h"
#include "editor/render_services.h"
#include "online/conta.h"
#include "online/equipe.h"
#include "online/instagram.h"


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <coroutine>
#include <filesystem>

namespace tovik {

namespace {

constexpr int kPollMs = 3000;
constexpr int kPolls = 200;

// Resumes the coroutine once `ms` have passed on `clock` (a virtual clock in
// tests), on the main thread.
struct Espera {
    Clock& clock;
    int ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { clock.after(ms, [h] { h.resume(); }); }
    void await_resume() const noexcept {}
};

void append(Account& a, std::string who, std::string text) {
    auto log = a.dravLog();
    log.push_back({std::move(who), std::move(text)});
    a.setDravLog(std::move(log));
}

// Clears the busy text however the upload ends.
struct SemOcupacao {
    Editor& e;
    ~SemOcupacao() { e.setBusy(std::nullopt); }
};

// Exports a light copy of the project as it is now and uploads it to the
// backend's media storage; the public address of the movie.
QCoro::Task<std::string> exportarParaDrav(std::shared_ptr<Editor> e, std::shared_ptr<online::Conta> conta) {
    PrivateFolder pasta("darivuvazar-drav-");
    SemOcupacao limpa{*e};
    const Project copy = e->project();
    std::optional<std::string> cliente;
    if (copy.pedido) cliente = copy.pedido->cliente_id;
    e->setBusy("Exportando o vídeo para o DRAV…");
    // Reports still queued when the upload starts must not cover its text.
    auto exportando = std::make_shared<std::atomic<bool>>(true);
    Editor* target = e.get();
    auto shown = onMainThread<int>(target, [target, exportando](int percent) {
        if (*exportando && target->busy())
            target->setBusy("Exportando o vídeo para o DRAV… " + std::to_string(percent) + "%");
    });
    auto progress = [shown](std::string_view, double f) {
        if (std::isfinite(f)) shown(int(std::clamp(f, 0.0, 1.0) * 100));
    };
    const std::filesystem::path movie = pasta.path() / "video.mp4";
    auto exportJob = [copy, movie, progress] {
        Composer::MovieOptions light;
        light.small = true;
        Composer::exportMovie(copy, Url::file(movie.string()), light, progress, nullptr, renderServices(copy));
    };
    co_await onWorker(std::move(exportJob));
    *exportando = false;
    e->setBusy("Subindo o vídeo para o TOVIK Hub…");
    auto upload = [conta, movie, cliente] {
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        return online::instagram::subir(*conta, movie, "video/mp4", cliente, now);
    };
    std::string url = co_await onWorker(std::move(upload));
    co_return url;
}

QCoro::Task<> conversar(std::shared_ptr<Editor> e, std::shared_ptr<online::Conta> conta, std::string text, bool comVideo) {
    try {
        Account& a = e->account();
        std::string contexto = a.contextoParaDrav();
        if (!conta) throw TovikError("Entre com a sua conta TOVIK.", "sem conta neste editor");
        if (comVideo) {
            std::string url = co_await exportarParaDrav(e, conta);
            contexto += "\nVídeo exportado: " + url;
        }
        std::string mensagem = "[TOVIK Mervex] " + contexto + "\n\n" + text;
        auto ask = [conta, mensagem, conversa = a.dravConversa] { return online::equipe::perguntar(*conta, mensagem, conversa); };
        online::equipe::Pergunta pergunta = co_await onWorker(std::move(ask));
        a.dravConversa = pergunta.conversa;
        std::optional<std::string> answer;
        for (int i = 0; i < kPolls && !answer; ++i) {
            co_await Espera{e->clock(), kPollMs};
            auto poll = [conta, pergunta] { return online::equipe::resposta(*conta, pergunta.conversa, pergunta.desde); };
            answer = co_await onWorker(std::move(poll));
        }
        append(a, "DRAV", answer ? *answer : "Ainda trabalhando: a resposta fica na conversa do painel do Hub (menu DRAV).");
    } catch (const std::exception& error) {
        append(e->account(), "Erro", reported(error));
    }
    e->account().setDravPensando(false);
}

}  // namespace

void Account::askDrav(const std::string& text, bool comVideo) {
    append(*this, "Você", text);
    setDravPensando(true);
    // The exchange holds the editor until it ends, as a long operation does.
    conversar(editor_.shared_from_this(), editor_.services().conta, text, comVideo);
}

std::string Account::contextoParaDrav() const {
    const Project& p = editor_.project();
    const auto& fileURL = editor_.files().fileURL();
    std::string name = fileURL ? std::filesystem::path(fileURL->path()).stem().string() : "sem nome";
    std::string format = "9:16";
    if (p.format == Format::square) format = "1:1";
    else if (p.format == Format::portrait) format = "4:5";
    else if (p.format == Format::horizontal) format = "16:9";
    std::string out = "Projeto \"" + name + "\", " + tovik::clock(p.duration()) + ", " + format + ".";
    if (p.pedido) {
        const Pedido& r = *p.pedido;
        out += "\nPedido " + r.id + " de " + r.agente.value_or("a equipe") + " para " + r.cliente_nome.value_or(r.cliente_id) +
               ": " + r.titulo + ".";
    }
    auto words = editor_.spoken();
    if (!words.empty()) {
        std::string fala;
        for (const auto& w : words) fala += (fala.empty() ? "" : " ") + w.text;
        std::u32string chars = unicode::decode(fala);
        if (chars.size() > 1500) fala = unicode::encode(chars.substr(0, 1500));
        out += "\nFala: " + fala;
    }
    return out;
}

}  // namespace tovik
