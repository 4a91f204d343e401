// The Instagram scheduling sheet against a backend on 127.0.0.1, and the
// rules it is built on.
#include "editor/account.h"
#include "editor/agent.h"
#include "editor/sheets.h"
#include "ui_fixture.h"

#include "ai/ai_types.h"
#include "ai/providers.h"
#include "editor/ai_engines.h"
#include "online/conta.h"
#include "online/fake_hub.h"
#include "hub_account.h"
#include "platform/defaults/defaults.h"
#include "platform/media/media_fixture.h"
#include "platform/secrets/secrets.h"
#include "ui/kit/brand.h"
#include "ui/sheets/scheduling.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimeZone>

#include <nlohmann/json.hpp>

#include <mutex>
#include <type_traits>

namespace tovik::testing {
namespace {

using ui::agendar::caracteres;
using ui::agendar::proximaHora;
using ui::agendar::textoDoPost;

// Moments on one fixed day in UTC, so the expected values do not depend on the time zone of the
// machine.
QDateTime em(int h, int m, int s) { return QDateTime(QDate(2025, 3, 1), QTime(h, m, s), QTimeZone::utc()); }

TEST(AgendarRules, TheDefaultMomentIsTheFullHourAfterTheNextHour) {
    struct Case {
        QDateTime agora, esperado;
    };
    // One hour is added, then the result is rounded up to a full hour: 10:20:30 becomes 11:20:30
    // and then 12:00:00. When the minute is already 0 nothing is rounded and the seconds stay, so
    // 10:00:20 gives 11:00:20. 23:30 passes midnight and lands on 01:00 of the next day.
    for (const Case& c : {Case{em(10, 20, 30), em(12, 0, 0)}, Case{em(10, 0, 20), em(11, 0, 20)},
                          Case{em(23, 30, 0), QDateTime(QDate(2025, 3, 2), QTime(1, 0, 0), QTimeZone::utc())},
                          Case{em(9, 59, 59), em(11, 0, 0)}})
        EXPECT_EQ(proximaHora(c.agora), c.esperado) << c.agora.toString(Qt::ISODate).toStdString();
}

// Covers the small functions the sheet fills itself with. In the character count, "olá " gives
// four, and the family and the flag give one each, which makes 6.
TEST(AgendarRules, PostTextCaptionLengthOwnerAndRequestDate) {
    // The parts are joined by a blank line and each tag gets its "#". An empty part takes its
    // separator with it, so no caption starts or ends with blank lines.
    EXPECT_EQ(textoDoPost({"T", "C", {"a", "b"}}), "T\n\nC\n\n#a #b");
    EXPECT_EQ(textoDoPost({"", "C", {"a", "b"}}), "C\n\n#a #b");
    EXPECT_EQ(textoDoPost({"T", "C", {}}), "T\n\nC");

    // An emoji, even one made of several code points, is one character.
    EXPECT_EQ(caracteres(QString::fromUtf8("olá 👩‍👩‍👧🇧🇷")), 6);

    // The owner is returned only when the request belongs to somebody else. Without a request, or
    // when its client is the signed-in account itself, the result is empty; signed out there is
    // nothing to compare with, so the request's client is kept.
    online::Estado eu{"u-1", "a@b.c", std::nullopt, false, 0};
    Project p;
    EXPECT_EQ(ui::agendar::cliente(p, eu), std::nullopt);
    p.pedido = Pedido{"p1", "c-9", "Loja", "Reels", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, "aberto",
                      std::nullopt};
    EXPECT_EQ(ui::agendar::cliente(p, eu), "c-9");
    EXPECT_EQ(ui::agendar::cliente(p, std::nullopt), "c-9");
    p.pedido->cliente_id = "u-1";
    EXPECT_EQ(ui::agendar::cliente(p, eu), std::nullopt);

    const QDateTime agora = em(10, 0, 0);
    // A request date is used only if it lies far enough ahead: 4 minutes is refused and 6 is
    // accepted. Text that is not a date is treated like no date.
    EXPECT_EQ(ui::agendar::dataDoPedido("2025-03-01T10:04:00Z", agora), std::nullopt);
    EXPECT_EQ(ui::agendar::dataDoPedido("2025-03-01T10:06:00Z", agora), em(10, 6, 0));
    // Compared in milliseconds to show that the half second of the request survives the parsing.
    EXPECT_EQ(ui::agendar::dataDoPedido("2025-03-01T10:06:00.500Z", agora)->toMSecsSinceEpoch(),
              em(10, 6, 0).toMSecsSinceEpoch() + 500);
    EXPECT_EQ(ui::agendar::dataDoPedido("amanhã cedo", agora), std::nullopt);
}

// Fixture that runs the sheet against a local fake backend. The replies are built from the fields
// below at the moment a request comes in, so a test changes a field and then makes the sheet load
// again to see the effect. What the sheet sent is read back from the hub's request log.
class AgendarSheet : public WindowTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    // Guards the reply fields: the hub's handler holds it while it answers, so a test that changes
    // them once requests are running must hold it too.
    std::mutex mutex;
    int contasStatus = 200;
    // One account with a user name, one with only a display name and one with neither, to go
    // through each way of labelling an entry.
    std::string contasBody = R"([{"id":"ig-1","username":"loja","nome_exibicao":"Loja"},
                                 {"id":"ig-2","username":null,"nome_exibicao":"Studio Ana"},
                                 {"id":"ig-3"}])";
    // One row for each state: scheduled, being published, published and failed. The tests address
    // the rows by position, so their order matters.
    std::string agendadosBody = R"([
      {"id":"r1","legenda":"Promoção de março: tudo com 20% de desconto na loja física e no site, só até domingo!","agendado_para":"2025-03-01T15:00:00Z","publicado_em":null,"status":"agendado","erro":null,"permalink":null},
      {"id":"r2","legenda":null,"agendado_para":null,"publicado_em":null,"status":"publicando","erro":null,"permalink":null},
      {"id":"r3","legenda":"Bastidores","agendado_para":null,"publicado_em":"2025-02-27T18:30:00.250Z","status":"publicado","erro":null,"permalink":"https://www.instagram.com/reel/abc/"},
      {"id":"r4","legenda":"Receita nova","agendado_para":"2025-02-26T12:00:00Z","publicado_em":null,"status":"erro","erro":"Vídeo curto demais","permalink":"http://inseguro.example/x"}])";
    int agendadosDelayMs = 0;
    std::string publicarReply = "{}";
    std::string oauthReply = R"({"url":"https://hub.tovik.example/ig/login?state=s"})";
    // Counts the calls of ai(), which gives each of them a settings file of its own.
    int aiFiles = 0;
    std::unique_ptr<QTextBrowser> opened;  // receives the pages the sheet hands to the browser

    void SetUp() override {
        WindowTest::SetUp();
        conta = fake::contaNoHub(hub);
        // The first matching branch wins. Unknown paths get a 404, so a request the tests did not
        // foresee does not pass for a success.
        hub.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            std::lock_guard lock(mutex);
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta") return {200, R"({"usuario":{"id":"u-1","email":"a@b.c"}})"};
            if (r.target.starts_with("/rest/v1/ig_conexoes")) return {contasStatus, contasBody};
            // Must come before the general prefix below: this exact target is the insert of a new
            // row, and the prefix would otherwise answer it with the queue.
            if (r.target == "/rest/v1/ig_publicacoes?select=id") return {201, R"([{"id":"pub-9"}])"};
            if (r.target.starts_with("/rest/v1/ig_publicacoes")) return {200, agendadosBody, {}, agendadosDelayMs};
            if (r.target.starts_with("/storage/v1/object/ig-midias/")) return {200, R"({"Key":"ok"})"};
            if (r.target == "/functions/v1/ig-publicar") return {200, publicarReply};
            if (r.target == "/functions/v1/ig-oauth-start") return {200, oauthReply};
            return {404, "{}"};
        });
        // Qt passes https addresses to the setSource slot of this object instead of the system
        // browser, so a test reads the opened page from source(). Other schemes are not caught
        // here.
        opened = std::make_unique<QTextBrowser>();
        QDesktopServices::setUrlHandler("https", opened.get(), "setSource");
    }
    // The handler is removed while its receiver still exists; the member is destroyed only after
    // TearDown.
    void TearDown() override {
        QDesktopServices::unsetUrlHandler("https");
        WindowTest::TearDown();
    }
    // The type is deduced from the field alone, because std::type_identity_t keeps the second
    // parameter out of deduction. That is what lets a string literal be passed for a std::string
    // field.
    template <class T>
    void set(T& field, std::type_identity_t<T> value) {
        std::lock_guard lock(mutex);
        field = std::move(value);
    }
    // Each load of the sheet asks for the account list once, so this number tells how often it has
    // loaded.
    std::size_t loads() const { return hub.requests("/rest/v1/ig_conexoes").size(); }
    // The publication rows written, in order.
    std::vector<nlohmann::json> written() const {
        // The same path also serves the reads of the queue, so only the POST requests count as
        // written rows.
        std::vector<nlohmann::json> out;
        for (const auto& r : hub.requests("/rest/v1/ig_publicacoes"))
            if (r.method == "POST") out.push_back(nlohmann::json::parse(r.body));
        return out;
    }

    // The AI providers the sheet asks about: Claude with a key, or nothing.
    void ai(Editor& e, bool available) {
        const fs::path settings = folder_ / ("ai-" + std::to_string(++aiFiles) + ".ini");
        Defaults d(settings);
        // The key is stored in both cases, so this flag alone decides whether Claude can be used.
        d.setFlag("usarClaude", available);
        d.setText("modeloLocalURL", "http://127.0.0.1:1");
        auto keys = std::make_shared<secrets::MemorySecrets>();
        keys->write(std::string(Claude::keyService), std::string(Claude::keyAccount), "sk-teste");
        AiEngines engines;
        // The function captures the key store by value, and this shared ownership keeps the store
        // alive after ai() has returned.
        engines.providers = [keys, settings] { return AI::Providers(Claude(keys, settings), settings); };
        e.agent().setAiEngines(engines);
    }
    // Brings a window up with the sheet open. The order matters: the account signs in before the
    // window is made, and the providers and the project are in place before the open flag is set,
    // because the sheet fills itself from them when it opens. A test may call it twice to get a
    // second window on the same account.
    ui::EditorWindow* open(Project p, bool signedIn = true, bool available = false) {
        if (signedIn) conta->entrar("a@b.c", "x");
        auto s = services();
        s.conta = conta;
        auto* w = window(s);
        ai(w->editor(), available);
        w->editor().setProject(std::move(p));
        w->editor().sheets().setInstagramOpen(true);
        QApplication::processEvents();
        return w;
    }
    static Project video(std::optional<Format> format = std::nullopt) {
        Project p = withClips({12});
        p.format = format;
        return p;
    }
    // Returns null without recording a failure, so callers that cannot be sure of the widget have
    // to check the result.
    template <class T = QWidget>
    static T* child(QDialog* sheet, const char* name) {
        return sheet->findChild<T*>(name);
    }
    // True only for a widget that exists and is not hidden within the sheet. A false result
    // therefore covers both a hidden widget and one that was never created, and it does not depend
    // on the sheet itself being on screen.
    static bool shown(QDialog* sheet, const char* name) {
        auto* w = sheet->findChild<QWidget*>(name);
        return w && w->isVisibleTo(sheet);
    }
    // Rows replaced by a reload may still be waiting for their deferred deletion. They are deleted
    // here first, or they would be counted along with the new ones; this also means that row
    // pointers taken earlier may be dead after the call.
    static std::vector<QWidget*> rows(QDialog* sheet) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<QWidget*> out;
        for (auto* w : sheet->findChildren<QWidget*>("publicacao"))
            if (w->isVisibleTo(sheet)) out.push_back(w);
        return out;
    }
};

TEST_F(AgendarSheet, SignedOutItAsksForTheAccountAndNeverTheBackend) {
    auto* w = open(video(), false);
    QDialog* sheet = w->openSheet("instagram");
    ASSERT_TRUE(sheet);
    // Waits for running workers before the pause, so that a request just being prepared would
    // still show up in the log.
    ASSERT_TRUE(spinUntil(workersIdle));
    settle(50);  // a negative check: nothing is asked of the backend
    EXPECT_TRUE(shown(sheet, "entrarConta"));
    EXPECT_TRUE(shown(sheet, "fechar"));
    EXPECT_FALSE(shown(sheet, "agendar"));
    EXPECT_FALSE(shown(sheet, "carregando"));
    snapshot(sheet, "instagram_signed_out");
    EXPECT_TRUE(hub.requests().empty());
    child<QAbstractButton>(sheet, "entrarConta")->click();
    QApplication::processEvents();
    // The sheet gives way to the login: the one flag goes off and the other comes on.
    EXPECT_FALSE(w->editor().sheets().instagramOpen());
    EXPECT_TRUE(w->editor().sheets().loginOpen());
}

// One long run over a single sheet in which each stage builds on the one before: loading, the
// form, the queue, the caption limit, the moment, cancelling, and a failed reload. Moving a stage
// changes the rows and request counts that the later ones expect.
TEST_F(AgendarSheet, TheFormTheQueueAndTheButtonRules) {
    // No lock is needed yet, since nothing has been asked of the hub before open().
    agendadosDelayMs = 300;  // long enough to see the spinner
    Project p = video(Format::square);
    auto* w = open(p);
    Editor& e = w->editor();
    QDialog* sheet = w->openSheet("instagram");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(shown(sheet, "carregando"));
    EXPECT_TRUE(shown(sheet, "fechar"));
    snapshot(sheet, "instagram_loading");
    // The accounts and the queue arrive in one answer.
    ASSERT_TRUE(spinUntil([&] { return rows(sheet).size() == 4; }));
    set(agendadosDelayMs, 0);
    EXPECT_FALSE(shown(sheet, "carregando"));
    EXPECT_FALSE(shown(sheet, "fechar"));
    ASSERT_FALSE(hub.requests("/rest/v1/ig_conexoes").empty());
    // The client is u-1, the id in the hub's account reply, because the project carries no
    // request. The fake does not apply these filters, which is why accounts without a user name
    // still come back.
    EXPECT_EQ(hub.requests("/rest/v1/ig_conexoes")[0].target,
              "/rest/v1/ig_conexoes?select=id,username,nome_exibicao&cliente_id=eq.u-1&status=eq.conectada"
              "&username=not.is.null&order=updated_at.desc");

    auto* contas = child<QComboBox>(sheet, "conta");
    ASSERT_EQ(contas->count(), 3);
    // The label falls back step by step: the user name with "@", then the display name, then plain
    // "Instagram".
    EXPECT_EQ(contas->itemText(0), "@loja");
    EXPECT_EQ(contas->itemText(1), "Studio Ana");
    EXPECT_EQ(contas->itemText(2), "Instagram");
    auto* teste = child<QComboBox>(sheet, "teste");
    ASSERT_EQ(teste->count(), 3);
    EXPECT_EQ(teste->itemText(2), "Só quem não segue · O Instagram libera se for bem");
    // The project was made square for this text: the note has to say that the Reel comes out in
    // 9:16 all the same. The time is that of the playhead, still at the start.
    EXPECT_EQ(child<QLabel>(sheet, "notaCapa")->text(),
              "A capa é o quadro da linha vermelha (0:00,0). O Reels sai em 9:16, mesmo com o projeto em outro formato.");

    // The queue: a publication being published has no "Cancelar"; a failed one
    // has it, in red with its error; only https links open.
    auto list = rows(sheet);
    ASSERT_EQ(list.size(), 4u);
    auto texts = [](QWidget* row) { return row->findChild<QLabel*>("situacao")->text().toStdString(); };
    // The long caption is cut to its first 60 characters, with no dots added.
    EXPECT_EQ(list[0]->findChild<QLabel*>("legendaPublicacao")->text().toStdString(),
              "Promoção de março: tudo com 20% de desconto na loja física e");
    EXPECT_TRUE(texts(list[0]).starts_with("Agendado · 1 de mar. de 2025")) << texts(list[0]);
    EXPECT_EQ(list[1]->findChild<QLabel*>("legendaPublicacao")->text(), "Sem legenda");
    EXPECT_EQ(texts(list[1]), "Publicando…");
    EXPECT_FALSE(list[1]->findChild<QAbstractButton*>("cancelarPublicacao"));
    EXPECT_TRUE(list[2]->findChild<QLabel*>("abrir"));
    EXPECT_FALSE(list[2]->findChild<QAbstractButton*>("cancelarPublicacao"));
    EXPECT_TRUE(texts(list[3]).starts_with("Deu erro · ")) << texts(list[3]);
    EXPECT_TRUE(texts(list[3]).ends_with(" · Vídeo curto demais"));
    EXPECT_TRUE(list[3]->findChild<QLabel*>("situacao")->styleSheet().contains(ui::Marca::perigo.name()));
    EXPECT_TRUE(list[3]->findChild<QAbstractButton*>("cancelarPublicacao"));
    // This row does have a permalink, but an http one, so it gets no link to open.
    EXPECT_FALSE(list[3]->findChild<QLabel*>("abrir"));

    auto* legenda = child<QPlainTextEdit>(sheet, "legenda");
    auto* contador = child<QLabel>(sheet, "contador");
    auto* agendar = child<QAbstractButton>(sheet, "agendar");
    legenda->setPlainText("Três dicas para gravar com o celular 📱 #dicas");
    snapshot(sheet, "instagram_sheet");

    // 2,200 characters, emoji counting once each, is the limit.
    legenda->setPlainText(QString(2199, 'a') + QString::fromUtf8("😀"));
    // 2199 letters and one emoji make 2200. QString's own length would say 2201, since the emoji
    // takes two UTF-16 units, so this also shows that the counter does not use it.
    EXPECT_EQ(contador->text(), "2200 de 2.200");
    EXPECT_FALSE(contador->styleSheet().contains(ui::Marca::perigo.name()));
    EXPECT_TRUE(agendar->isEnabled());
    legenda->setPlainText(QString(2199, 'a') + QString::fromUtf8("😀😀"));
    EXPECT_EQ(contador->text(), "2201 de 2.200");
    EXPECT_TRUE(contador->styleSheet().contains(ui::Marca::perigo.name()));
    EXPECT_FALSE(agendar->isEnabled());
    // Back to a valid caption, so that from here on the moment alone can turn the button off.
    legenda->setPlainText("oi");

    // A moment too close keeps the button off, unless publishing now.
    auto* agora = child<QAbstractButton>(sheet, "agora");
    // Two hours is always enough, because the default lies less than two hours ahead: at 10:20:30
    // it is 12:00:00, and after the step the clock reads 12:20:30.
    clock->advance(2 * 3600 * 1000);  // the default moment is now in the past
    // The new text gives the sheet an occasion to judge the moment again.
    legenda->setPlainText("oi de novo");
    EXPECT_FALSE(agendar->isEnabled());
    agora->click();
    EXPECT_TRUE(agendar->isEnabled());
    EXPECT_EQ(agendar->text(), "Publicar agora");
    EXPECT_FALSE(shown(sheet, "quando"));
    agora->click();
    EXPECT_EQ(agendar->text(), "Agendar");
    EXPECT_TRUE(shown(sheet, "quando"));

    // Cancelling one asks the backend and loads again; a refusal is shown in red.
    const auto before = loads();
    {
        // The lock is taken by hand because find and replace must be one step, which set() cannot
        // offer. The block ends before the click, so the handler is free to answer it.
        std::lock_guard lock(mutex);
        const std::string from = R"("status":"erro")";
        agendadosBody.replace(agendadosBody.find(from), from.size(), R"("status":"cancelado")");
    }
    list[3]->findChild<QAbstractButton*>("cancelarPublicacao")->click();
    ASSERT_TRUE(spinUntil([&] {
        // The rows are fetched afresh on each try, since the reload replaces them; the pointers in
        // the earlier list must not be used after this.
        auto now = rows(sheet);
        return now.size() == 4 && texts(now[3]).starts_with("Cancelado");
    }));
    EXPECT_FALSE(rows(sheet)[3]->findChild<QAbstractButton*>("cancelarPublicacao"));
    EXPECT_EQ(loads(), before + 1);
    auto cancel = hub.requests("/functions/v1/ig-publicar");
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(cancel[0].body),
              nlohmann::json::parse(R"({"acao":"cancelar","cliente_id":"u-1","publicacao_id":"r4"})"));
    set(publicarReply, R"({"error":"Essa publicação já saiu."})");
    ASSERT_FALSE(rows(sheet).empty());
    // The first row is still scheduled and so has the button. The refusal comes with status 200
    // and an "error" field, so the sheet has to look into the body to notice it.
    rows(sheet)[0]->findChild<QAbstractButton*>("cancelarPublicacao")->click();
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "aviso"); }));
    EXPECT_EQ(child<QLabel>(sheet, "aviso")->text(), "Essa publicação já saiu.");
    EXPECT_EQ(hub.requests("/functions/v1/ig-publicar").size(), 2u);
    ASSERT_TRUE(spinUntil(workersIdle));
    settle(50);  // a negative check: the refusal sends nothing more
    EXPECT_EQ(loads(), before + 1);  // no reload after a refused cancel

    // A failed account list keeps the queue on screen.
    {
        // Status and body change under one lock, so no request can see the new status with the old
        // account list.
        std::lock_guard lock(mutex);
        contasStatus = 500;
        contasBody = R"({"message":"fora do ar"})";
    }
    // Raising this version is the signal on which an open sheet loads again; the editor raises it
    // too after sending a Reel.
    e.account().setAgendadosVersao(e.account().agendadosVersao() + 1);
    // Waits for the text and not for visibility, because the refused cancel has already left a
    // message in this label.
    ASSERT_TRUE(spinUntil([&] { return child<QLabel>(sheet, "aviso")->text() == "fora do ar"; }));
    EXPECT_TRUE(spinUntil([&] { return rows(sheet).size() == 4; }));
    EXPECT_TRUE(shown(sheet, "agendar"));
    snapshot(sheet, "instagram_sheet_error");

    // Escape closes the sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(e.sheets().instagramOpen());
}

TEST_F(AgendarSheet, TwelvePublicationsScrollWithinTheWindow) {
    // The backend's limit, each with a caption of two lines.
    nlohmann::json queue = nlohmann::json::array();
    for (int i = 0; i < 12; ++i)
        queue.push_back({{"id", "q" + std::to_string(i)},
                         {"legenda", "Publicação " + std::to_string(i + 1) +
                                         ": uma legenda comprida o bastante para ocupar duas linhas da fila"},
                         {"agendado_para", "2025-03-01T15:00:00Z"}, {"publicado_em", nullptr},
                         {"status", "agendado"}, {"erro", nullptr}, {"permalink", nullptr}});
    agendadosBody = queue.dump();
    auto* w = open(video());
    // A known height makes the limit concrete: in a window 900 high the sheet may take at most
    // 860.
    w->resize(w->width(), 900);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("instagram");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(spinUntil([&] { return rows(sheet).size() == 12; }));
    settle(5);
    EXPECT_LE(sheet->height(), w->height() - 40);
    auto* scroll = child<QScrollArea>(sheet, "rolagem");
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the rest is reached by scrolling";
    // The last row is reached by scrolling to the end.
    QWidget* last = rows(sheet).back();
    scroll->ensureWidgetVisible(last);
    QApplication::processEvents();
    // The row's rectangle in the viewport's coordinates. The check asks for all of it to be
    // inside, so a row cut off at the edge would fail.
    const QRect inView(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView));
    snapshot(sheet, "instagram_twelve");
}

TEST_F(AgendarSheet, TheChosenAccountSurvivesAReloadByItsId) {
    auto* w = open(video());
    Editor& e = w->editor();
    QDialog* sheet = w->openSheet("instagram");
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "agendar"); }));
    auto* contas = child<QComboBox>(sheet, "conta");
    contas->setCurrentIndex(1);
    // Qt sends activated only when a user picks an entry, not on setCurrentIndex, so the test
    // sends it to make the change count as a choice.
    emit contas->activated(1);

    set(contasBody, R"([{"id":"ig-3"},{"id":"ig-2","nome_exibicao":"Studio Ana"}])");
    e.account().setAgendadosVersao(e.account().agendadosVersao() + 1);
    ASSERT_TRUE(spinUntil([&] { return contas->count() == 2; }));
    EXPECT_EQ(contas->currentText(), "Studio Ana");

    set(contasBody, R"([{"id":"ig-7","username":"nova"},{"id":"ig-3"}])");
    e.account().setAgendadosVersao(e.account().agendadosVersao() + 1);
    // Both lists have two entries, so the count would not tell the new answer from the old one;
    // the first label does.
    ASSERT_TRUE(spinUntil([&] { return contas->itemText(0) == "@nova"; }));
    // The chosen ig-2 is no longer in the list, so the selection falls back to the first account.
    EXPECT_EQ(contas->currentText(), "@nova");
}

TEST_F(AgendarSheet, ScheduleHandsTheChoicesToTheEditorAndCloses) {
    // A real half-second clip: the Reel's job runs to the end against the backend.
    const fs::path clip = folder_ / "fala.mp4";
    run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=180x320:rate=30:duration=0.5",
         "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=0.5", "-c:v", "libx264", "-preset",
         "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", clip.string()});
    auto* w = open(withClips({0.5}, clip.string()));
    Editor& e = w->editor();
    QDialog* sheet = w->openSheet("instagram");
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "agendar"); }));

    // Publishing now: another account, the caption exactly as typed, a trial
    // Reel, and no moment even though the picker holds one.
    auto* contas = child<QComboBox>(sheet, "conta");
    contas->setCurrentIndex(1);
    emit contas->activated(1);
    child<QComboBox>(sheet, "teste")->setCurrentIndex(1);
    child<QPlainTextEdit>(sheet, "legenda")->setPlainText("  legenda como digitada ");
    child<QAbstractButton>(sheet, "agora")->click();
    // Created before the key press, so that a busy message that comes and goes during the job is
    // still recorded.
    BusySeen seen(e);
    QTest::keyClick(sheet, Qt::Key_Return);
    QApplication::processEvents();
    // The sheet closes at once, while the job goes on in the editor; its outcome is read from the
    // editor's error and notice.
    EXPECT_FALSE(e.sheets().instagramOpen());
    EXPECT_TRUE(seen.saw("Preparando o Reels…"));
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 120000));
    // The error is dereferenced only when the assertion fails, and then it holds a value.
    ASSERT_EQ(e.error(), std::nullopt) << *e.error();
    ASSERT_EQ(written().size(), 1u);
    auto row = written()[0];
    EXPECT_EQ(row["conexao_id"], "ig-2");
    EXPECT_EQ(row["legenda"], "  legenda como digitada ");
    // Publishing now writes a draft row and then asks ig-publicar to send it. Scheduling, further
    // down, writes the row as "agendado" and makes no such call, which is why the call count stays
    // at 1.
    EXPECT_EQ(row["status"], "rascunho");
    EXPECT_TRUE(row["agendado_para"].is_null());
    EXPECT_EQ(row["reel_teste"], "manual");
    EXPECT_EQ(hub.requests("/functions/v1/ig-publicar").size(), 1u);
    EXPECT_EQ(e.notice(), "Enviado ao Instagram: em alguns minutos aparece no Studio Ana");

    // Scheduling: the moment picked, in UTC.
    e.sheets().setInstagramOpen(true);
    QApplication::processEvents();
    sheet = w->openSheet("instagram");
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "agendar"); }));
    EXPECT_EQ(child<QComboBox>(sheet, "conta")->currentText(), "@loja");  // a new sheet starts anew
    auto* quando = child<QDateTimeEdit>(sheet, "quando");
    // A day after the default moment, so the value can only have come from the picker.
    const QDateTime escolhido = quando->dateTime().addDays(1);
    quando->setDateTime(escolhido);
    child<QAbstractButton>(sheet, "agendar")->click();
    ASSERT_TRUE(spinUntil([&] { return !e.busy(); }, 120000));
    ASSERT_EQ(e.error(), std::nullopt) << *e.error();
    ASSERT_EQ(written().size(), 2u);
    row = written()[1];
    EXPECT_EQ(row["status"], "agendado");
    // The picked moment is sent in UTC whatever time zone the picker shows.
    EXPECT_EQ(row["agendado_para"], escolhido.toUTC().toString(Qt::ISODate).toStdString());
    // An empty caption is sent as null, and a Reel that is not a trial leaves the field out
    // altogether.
    EXPECT_TRUE(row["legenda"].is_null());
    EXPECT_FALSE(row.contains("reel_teste"));
    EXPECT_EQ(hub.requests("/functions/v1/ig-publicar").size(), 1u);
    EXPECT_TRUE(e.notice()->starts_with("Agendado para "));
    // One step for each of the two Reels sent.
    EXPECT_EQ(e.account().agendadosVersao(), 2);
}

TEST_F(AgendarSheet, NoAccountConnectedOffersTheConnectionOrAsksTheClient) {
    set(contasBody, "[]");
    set(agendadosBody, "[]");
    auto* w = open(video());
    QDialog* sheet = w->openSheet("instagram");
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "conectar"); }));
    EXPECT_TRUE(shown(sheet, "semConta"));
    EXPECT_TRUE(shown(sheet, "fechar"));
    EXPECT_FALSE(shown(sheet, "agendar"));
    EXPECT_FALSE(shown(sheet, "verTudo"));
    snapshot(sheet, "instagram_no_account");

    // Only an https page is opened.
    child<QAbstractButton>(sheet, "conectar")->click();
    // The address comes back from the hub through a worker, so the page arrives some time after
    // the click.
    ASSERT_TRUE(spinUntil([&] { return !opened->source().isEmpty(); }));
    EXPECT_EQ(opened->source().toString(), "https://hub.tovik.example/ig/login?state=s");
    ASSERT_FALSE(hub.requests("/functions/v1/ig-oauth-start").empty());
    EXPECT_EQ(nlohmann::json::parse(hub.requests("/functions/v1/ig-oauth-start")[0].body)["retorno"], "/dashboard");
    set(oauthReply, R"({"url":"http://hub.tovik.example/ig/login"})");
    child<QAbstractButton>(sheet, "conectar")->click();
    // The http address is turned into an error message instead of being handed to the browser.
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "aviso"); }));
    EXPECT_EQ(child<QLabel>(sheet, "aviso")->text(), "O TOVIK Hub não devolveu o login do Instagram.");

    // After authorising in the browser, "Conferir" finds the account.
    set(contasBody, R"([{"id":"ig-1","username":"loja"}])");
    child<QAbstractButton>(sheet, "conferir")->click();
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "agendar"); }));
    // A successful check also takes away the message left by the failed login.
    EXPECT_FALSE(shown(sheet, "aviso"));
    EXPECT_FALSE(shown(sheet, "fechar"));

    // A request of another client: the client is asked to connect.
    set(contasBody, "[]");
    Project p = video();
    // The request's client c-9 is not the signed-in u-1, so the sheet looks for that client's
    // accounts and cannot offer to connect one itself.
    p.pedido = Pedido{"p1", "c-9", "Padaria Sol", "Reels de inverno", std::nullopt, {}, std::nullopt, std::nullopt,
                      "Bia", "aberto", std::nullopt};
    auto* other = open(p);
    QDialog* foreign = other->openSheet("instagram");
    ASSERT_TRUE(spinUntil([&] { return shown(foreign, "semContaCliente"); }));
    EXPECT_EQ(child<QLabel>(foreign, "semContaCliente")->text(),
              "Padaria Sol não tem Instagram conectado no TOVIK Hub: peça para conectar em Automações › Conexões.");
    EXPECT_FALSE(shown(foreign, "conectar"));
    EXPECT_EQ(child<QLabel>(foreign, "pedido")->text(), "Pedido de Bia para Padaria Sol: Reels de inverno");
    // Whatever was asked last must name the request's client and not the signed-in account.
    EXPECT_TRUE(hub.requests().back().target.find("cliente_id=eq.c-9") != std::string::npos);
}

TEST_F(AgendarSheet, TheCaptionComesFromTheAiPostOrTheRequest) {
    // The request's caption and date fill an empty sheet.
    Project p = video();
    // Taken from the test clock that the window uses as well, so the expected moments match what
    // the sheet computes.
    const QDateTime agora = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count());
    // Qt::ISODate drops the milliseconds, so the exact comparison below holds only while the test
    // clock stands on a full second.
    const auto iso = [&](int seconds) { return agora.addSecs(seconds).toUTC().toString(Qt::ISODate).toStdString(); };
    // Six minutes ahead is far enough for the request's date to be taken over as it is.
    p.pedido = Pedido{"p1", "u-1", std::nullopt, "Meu pedido", std::nullopt, {}, std::string("Legenda do pedido"),
                      iso(6 * 60), std::nullopt, "aberto", std::nullopt};
    auto* w = open(p);
    QDialog* sheet = w->openSheet("instagram");
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "agendar"); }));
    EXPECT_EQ(child<QPlainTextEdit>(sheet, "legenda")->toPlainText(), "Legenda do pedido");
    EXPECT_EQ(child<QDateTimeEdit>(sheet, "quando")->dateTime(), agora.addSecs(6 * 60));
    EXPECT_EQ(child<QLabel>(sheet, "pedido")->text(), "Pedido de a equipe: Meu pedido");
    // Without a post and with no AI able to run, only the counter is under the caption.
    ASSERT_TRUE(spinUntil(workersIdle));  // the question whether an AI can write ends
    settle(20);                           // a negative check: its answer shows no button
    EXPECT_FALSE(shown(sheet, "usarPost"));
    EXPECT_FALSE(shown(sheet, "escreverIA"));
    // The request is the signed-in account's own: its accounts are asked for.
    EXPECT_TRUE(hub.requests("/rest/v1/ig_conexoes")[0].target.find("cliente_id=eq.u-1") != std::string::npos);
    w->editor().sheets().setInstagramOpen(false);
    QApplication::processEvents();

    // 4 minutes ahead is too close: the default stays; an empty request
    // caption leaves the caption empty.
    p.pedido->agendar_para = iso(4 * 60);
    p.pedido->legenda = "";
    // The editor got its own copy in open(), so the changed request has to be set again. The sheet
    // was closed first because it takes caption and date from the request when it opens.
    w->editor().setProject(p);
    w->editor().sheets().setInstagramOpen(true);
    QApplication::processEvents();
    sheet = w->openSheet("instagram");
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "agendar"); }));
    EXPECT_EQ(child<QDateTimeEdit>(sheet, "quando")->dateTime(), proximaHora(agora));
    auto* legenda = child<QPlainTextEdit>(sheet, "legenda");
    EXPECT_EQ(legenda->toPlainText(), "");
    w->editor().sheets().setInstagramOpen(false);
    QApplication::processEvents();

    // An AI post comes first; a new one fills only an empty caption.
    auto* ia = open(video(), true, true);
    Editor& e = ia->editor();
    sheet = ia->openSheet("instagram");
    // The button appears only once a worker has found out that an AI can write, so it has to be
    // waited for.
    ASSERT_TRUE(spinUntil([&] { return shown(sheet, "escreverIA"); }));
    EXPECT_FALSE(shown(sheet, "usarPost"));
    snapshot(sheet, "instagram_ai");
    legenda = child<QPlainTextEdit>(sheet, "legenda");
    // The open sheet reacts within this call, with no event processing needed. As the caption is
    // still empty, the post goes straight in.
    e.agent().setPost(AI::Post{"Título", "Texto", {"a"}});
    EXPECT_EQ(legenda->toPlainText(), "Título\n\nTexto\n\n#a");
    EXPECT_TRUE(shown(sheet, "usarPost"));
    // Once there is a post, the button to use it takes the place of the one that asks for it.
    EXPECT_FALSE(shown(sheet, "escreverIA"));
    legenda->setPlainText("Minha legenda");
    e.agent().setPost(AI::Post{"Outro", "Post", {}});
    // A typed caption is left alone by the new post; it is replaced only when the user presses the
    // button.
    EXPECT_EQ(legenda->toPlainText(), "Minha legenda");
    child<QAbstractButton>(sheet, "usarPost")->click();
    EXPECT_EQ(legenda->toPlainText(), "Outro\n\nPost");
    e.sheets().setInstagramOpen(false);
    QApplication::processEvents();
    e.sheets().setInstagramOpen(true);
    QApplication::processEvents();
    sheet = ia->openSheet("instagram");
    // The post is kept by the editor's agent and outlives the sheet, so a newly opened one starts
    // with it.
    EXPECT_EQ(child<QPlainTextEdit>(sheet, "legenda")->toPlainText(), "Outro\n\nPost");
}

}  // namespace
}  // namespace tovik::testing
