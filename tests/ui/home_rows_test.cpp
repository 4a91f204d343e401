// The start screen's rows that come from outside the projects folder: the
// saved reference analyses of the references file, and the work group's
// open client requests from a backend on 127.0.0.1.
#include "editor/account.h"
#include "editor/sheets.h"
#include "editor/templates.h"
#include "ui_fixture.h"

#include "online/conta.h"
#include "online/fake_hub.h"
#include "hub_account.h"
#include "platform/secrets/secrets.h"
#include "styles/referencias.h"
#include "ui/home/home_sections.h"
#include "ui/kit/controls.h"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

namespace tovik::testing {
namespace {

// Tests two sections of the start screen against data the tests control. HomeReferences writes the
// references file before it opens a window, so the section finds it there. HomeRequests answers
// from a fake hub that reads the fixture's fields at each request, so a test changes the backend
// by changing a field. Rows and buttons are collected from the widget tree and sorted by position,
// since tree order need not be display order. Request lists arrive through the event loop, so
// those tests wait with spinUntil() before they check.
std::vector<QAbstractButton*> referenceButtons(QWidget* root) {
    std::vector<QAbstractButton*> out;
    for (auto* b : root->findChildren<QAbstractButton*>("referencia"))
        if (b->isVisibleTo(root)) out.push_back(b);
    // Left to right, as they are shown.
    std::sort(out.begin(), out.end(), [root](QWidget* a, QWidget* b) {
        return a->mapTo(root, QPoint()).x() < b->mapTo(root, QPoint()).x();
    });
    return out;
}

class HomeReferences : public WindowTest {
protected:
    // Six cuts at 6, 12, … 36 s in a length of 42 s, which makes seven shots of 6 s each.
    static Referencia analysis(const std::string& nome) {
        Referencia r;
        r.nome = nome;
        r.duracao = 42;
        for (int i = 1; i <= 6; ++i) r.cortes.push_back(6.0 * i);
        return r;
    }
    // Writes `names` into the references file, in that order.
    void writeFile(const std::vector<std::string>& names) {
        const fs::path file = services().referenciasFile;
        // guardar() adds to what the file holds, so the old one goes first. With no names nothing
        // is written after this, and the case of zero runs without a file.
        fs::remove(file);
        // Each save goes in front: saving in reverse leaves the file in order.
        for (auto it = names.rbegin(); it != names.rend(); ++it) Referencias::guardar(file, analysis(*it));
    }
    static std::vector<std::string> numbered(int n) {
        std::vector<std::string> names;
        for (int i = 1; i <= n; ++i) names.push_back("Referência " + std::to_string(i));
        return names;
    }
};

TEST_F(HomeReferences, TheRowShowsTheFirstEightAndOffersAllFromFive) {
    struct Case {
        int count;
        bool shown;
        std::size_t buttons;
        bool all;
    };
    // The counts sit at the edges: no section at 0, the last count without "verTodas" at 4, the
    // first with it at 5, and 12 to show that the row stops at eight.
    const Case cases[] = {{0, false, 0, false}, {1, true, 1, false}, {4, true, 4, false},
                          {5, true, 5, true},   {12, true, 8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        writeFile(numbered(c.count));
        auto* w = window(services());
        w->resize(1280, 900);
        auto* section = part<ui::ReferencesSection>(w, "referencias");
        // isVisibleTo() asks whether the section would show together with w, so the answer does
        // not depend on w being on screen.
        EXPECT_EQ(section->isVisibleTo(w), c.shown);
        const auto buttons = referenceButtons(section);
        ASSERT_EQ(buttons.size(), c.buttons);
        for (std::size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(buttons[i]->text().toStdString(), "Referência " + std::to_string(i + 1));
        EXPECT_EQ(part<QAbstractButton>(section, "verTodas")->isVisibleTo(w), c.all);
        if (c.count == 12) {
            snapshot(w, "home-references");
            // Narrower than the eight: the row scrolls sideways, whole.
            w->resize(900, 900);
            snapshot(w, "home-references-narrow");
            auto* strip = section->findChild<ui::FaixaRolavel*>();
            // The sideways scroll bar takes height from the strip; what is left must still hold a
            // whole button.
            EXPECT_GE(strip->viewport()->height(), buttons.front()->sizeHint().height());
            EXPECT_EQ(buttons.front()->y(), 0);
        }
        // The next case rewrites the file and opens its own window, so this one goes first.
        delete w;
    }
}

TEST_F(HomeReferences, LongNamesScrollSidewaysWithTheButtonsWhole) {
    std::vector<std::string> names;
    // Eight is the most the row shows, and names this long make it wider than the 1280 points of
    // the window.
    for (int i = 1; i <= 8; ++i) names.push_back("Receita de bolo de cenoura com cobertura, parte " + std::to_string(i));
    writeFile(names);
    auto* w = window(services());
    w->resize(1280, 900);
    auto* strip = part<ui::ReferencesSection>(w, "referencias")->findChild<ui::FaixaRolavel*>();
    snapshot(w, "home-references-long");
    EXPECT_TRUE(strip->horizontalScrollBar()->isVisible());
    const auto buttons = referenceButtons(strip);
    // Asserted before front() is used, which is undefined on an empty vector.
    ASSERT_EQ(buttons.size(), 8u);
    EXPECT_EQ(buttons.front()->y(), 0);
    EXPECT_GE(strip->viewport()->height(), buttons.front()->height());
}

TEST_F(HomeReferences, ADamagedFileLeavesTheSectionOut) {
    // The text breaks off inside an object, so it is not valid JSON. The window must still open,
    // just without the section.
    writeText(services().referenciasFile, "[{\"nome\": 3");
    auto* w = window(services());
    EXPECT_FALSE(part<ui::ReferencesSection>(w, "referencias")->isVisibleTo(w));
}

TEST_F(HomeReferences, ButtonsOpenTheAnalysisAndTheListAndTheRowFollowsTheFile) {
    // Five is the smallest count that shows "verTodas", which the last step clicks.
    writeFile(numbered(5));
    auto* w = window(services());
    Editor& ed = w->editor();
    auto* section = part<ui::ReferencesSection>(w, "referencias");
    ASSERT_EQ(section->referencias().size(), 5u);
    ASSERT_FALSE(referenceButtons(section).empty());
    // A copy, because the section's list changes further down.
    const Referencia first = section->referencias().front();

    // The tooltip: the first three summary rows, one a line.
    const auto rows = first.resumo();
    // With only three rows, a tooltip that showed them all would pass too. A fourth proves that it
    // stops at three.
    ASSERT_GE(rows.size(), 4u);
    QString expected;
    for (int i = 0; i < 3; ++i)
        expected += QString::fromStdString(rows[i].first + ": " + rows[i].second) + (i < 2 ? "\n" : "");
    EXPECT_EQ(referenceButtons(section).front()->toolTip(), expected);

    QTest::mouseClick(referenceButtons(section).front(), Qt::LeftButton);
    ASSERT_TRUE(ed.templates().referencia());
    EXPECT_EQ(ed.templates().referencia()->id, first.id);
    EXPECT_TRUE(spinUntil([&] { return w->openSheet("referencia") != nullptr; }));

    // A new analysis saved meanwhile shows once the open one is closed.
    Referencias::guardar(ed.services().referenciasFile, analysis("Nova"));
    // Null closes the open analysis, and this is what makes the section take in the changed file.
    // Its list has six entries at once; the buttons are read after a turn of the loop.
    ed.templates().setReferencia(nullptr);
    EXPECT_EQ(section->referencias().size(), 6u);
    QApplication::processEvents();
    ASSERT_FALSE(referenceButtons(section).empty());
    // The latest save goes in front, so "Nova" comes before "Referência 1".
    EXPECT_EQ(referenceButtons(section).front()->text(), "Nova");

    QTest::mouseClick(part<QAbstractButton>(section, "verTodas"), Qt::LeftButton);
    EXPECT_TRUE(ed.sheets().referenciasOpen());
}

// --- Client requests ---

constexpr const char* kPadaria = "3f2a9c1e-0000-4000-8000-000000000001";
constexpr const char* kAula = "3f2a9c1e-0000-4000-8000-000000000002";
constexpr const char* kLoja = "3f2a9c1e-0000-4000-8000-000000000003";

class HomeRequests : public WindowTest {
protected:
    // Declared before conta and so destroyed after it: conta sends its calls to this hub.
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    // The id that the account call returns. The hub lists requests for "u-1" and an empty array
    // for any other id.
    std::string usuario = "u-1";
    // The ids the backend still lists as open; a PATCH drops one.
    std::vector<std::string> open = {kPadaria, kAula, kLoja};
    // The status a PATCH is answered with. Below 300 the id leaves `open`; from 300 up the list
    // stays as it is and an error body is sent.
    int patchStatus = 204;

    // One request as the backend's JSON. The rows differ in what they lack: the first has every
    // field the tests look at, the second has no client name or agent and a null briefing, the
    // third has no agent and no briefing key. An id that is neither of the first two gets the
    // third row.
    static std::string row(const std::string& id) {
        if (id == kPadaria)
            return R"({"id":")" + id + R"(","cliente_id":"c1","cliente_nome":"Padaria Sol","titulo":"Promoção de pão de queijo",)"
                   R"("briefing":"Vídeo de 30 s para os Reels: abra com o forno, mostre a fornada saindo e termine com o preço na tela. )"
                   R"(Legenda grande e amarela, música animada, sem palavrões. Use o logo no canto e o endereço da loja no fim. )"
                   R"(Se sobrar tempo, mostre a fila na porta às sete da manhã e a dona sorrindo no balcão com a bandeja cheia.",)"
                   R"("midias":[],"agente":"Marina","status":"novo","created_at":"2026-12-17T10:00:00Z"})";
        if (id == kAula)
            return R"({"id":")" + id + R"(","cliente_id":"c2","titulo":"Aula de violão, parte 2","briefing":null,)"
                   R"("midias":[],"status":"editando"})";
        return R"({"id":")" + id + R"(","cliente_id":"c3","cliente_nome":"Loja X","titulo":"Lançamento de outono",)"
               R"("midias":[],"status":"Editando"})";
    }

    void SetUp() override {
        WindowTest::SetUp();
        conta = fake::contaNoHub(hub);
        // The lambda holds `this`, so a changed field counts from the next request on. Calls that
        // match none of the branches get a 404.
        hub.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos)
                return {200, R"({"access_token":"A","refresh_token":"R"})"};
            if (r.target == "/rest/v1/rpc/mervex_conta")
                return {200, R"({"usuario":{"id":")" + usuario + R"(","email":"a@b.c"}})"};
            if (r.method == "GET" && r.target.starts_with("/rest/v1/mervex_pedidos?")) {
                if (usuario != "u-1") return {200, "[]"};
                std::string rows;
                // The comma goes in front of every row but the first; with no open ids the answer
                // is "[]".
                for (const auto& id : open) rows += (rows.empty() ? "" : ",") + row(id);
                return {200, "[" + rows + "]"};
            }
            if (r.method == "PATCH" && r.target.starts_with("/rest/v1/mervex_pedidos?id=eq.")) {
                // Takes what follows "eq." as the id: find() gives where "eq." starts and 3 skips
                // its letters. This relies on the id being the last thing in the target.
                const std::string id = r.target.substr(r.target.find("eq.") + 3);
                if (patchStatus < 300) std::erase(open, id);
                return {patchStatus, patchStatus < 300 ? "" : R"({"message":"fora do ar"})"};
            }
            return {404, "{}"};
        });
    }

    // Counts the list calls made so far, leaving out PATCHes. Tests keep an earlier count and
    // compare with it, which shows whether a step made the section load again.
    std::size_t listings() const {
        std::size_t n = 0;
        for (const auto& r : hub.requests("/rest/v1/mervex_pedidos?select="))
            if (r.method == "GET") ++n;
        return n;
    }
    ui::EditorWindow* signedInWindow() {
        // Signed in before the window exists, so the section starts with an account.
        // TheListFollowsTheSignedInAccount takes the other order.
        conta->entrar("a@b.c", "x");
        auto s = services();
        s.conta = conta;
        auto* w = window(s);
        w->resize(1280, 1000);
        return w;
    }
    static std::vector<ui::PedidoRow*> rows(QWidget* root) {
        std::vector<ui::PedidoRow*> out;
        for (auto* r : root->findChildren<ui::PedidoRow*>())
            if (r->isVisibleTo(root)) out.push_back(r);
        // Top to bottom, so index i is the i-th row on screen.
        std::sort(out.begin(), out.end(), [root](QWidget* a, QWidget* b) {
            return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
        });
        return out;
    }
    static QString textOf(QWidget* row, const char* name) {
        // A missing label gives an empty string, so the comparison in the test fails instead of a
        // null pointer being used.
        auto* label = row->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    // The context menu of `row`, as a right click opens it.
    static QMenu* menuOf(ui::PedidoRow* row) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10), row->mapToGlobal(QPoint(20, 10)));
        // Works because the menu opens without blocking; one run with exec() would not return from
        // here until it was closed.
        QApplication::sendEvent(row, &event);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) return menu;
        return nullptr;
    }
    // The rows shown once there are `count` of them (they appear a turn of the
    // loop after the list, later under load); empty when they never do.
    static std::vector<ui::PedidoRow*> rowsOnceShown(QWidget* root, std::size_t count) {
        if (!spinUntil([&] { return rows(root).size() == count; })) return {};
        return rows(root);
    }
    // Discards the top row through its menu. The section must list at least one request, or the
    // first assertion fails. A failed ASSERT leaves just this helper, and the calling test goes
    // on.
    void discardFirst(ui::RequestsSection* section) {
        const auto shown = rowsOnceShown(section, section->pedidos().size());
        ASSERT_FALSE(shown.empty());
        QMenu* menu = menuOf(shown.front());
        ASSERT_TRUE(menu);
        ASSERT_EQ(menu->actions().size(), 1);
        EXPECT_EQ(menu->actions().front()->text(), "Descartar o pedido");
        // trigger() runs the action without a click, so the menu is closed by hand. Left open, it
        // could be the one menuOf() finds next time.
        menu->actions().front()->trigger();
        menu->close();
    }
};

TEST_F(HomeRequests, RowsCarryTitleSubtitleBriefingAndTheRightButton) {
    auto* w = signedInWindow();
    auto* section = part<ui::RequestsSection>(w, "pedidos");
    ASSERT_TRUE(spinUntil([&] { return section->isVisibleTo(w); }));
    auto* title = part<QLabel>(section, "tituloPedidos");
    EXPECT_EQ(title->text(), "Pedidos da equipe (3)");
    EXPECT_EQ(title->toolTip(),
              "O DRAV e os agentes mandam o vídeo bruto e o roteiro pelo TOVIK Hub: abra, edite e agende");

    const auto shown = rowsOnceShown(section, 3);
    ASSERT_EQ(shown.size(), 3u);
    struct Expected {
        const char* titulo;
        const char* subtitulo;
        bool briefing;
        const char* button;
    };
    // "editando" continues; any other status, "Editando" too, opens.
    const Expected expected[] = {
        {"Promoção de pão de queijo", "Padaria Sol · de Marina · Novo", true, "Abrir"},
        {"Aula de violão, parte 2", "de a equipe · Editando", false, "Continuar"},
        {"Lançamento de outono", "Loja X · de a equipe · Editando", false, "Abrir"},
    };
    // The second row has no client name, so its subtitle starts at "de". Neither it nor the third
    // names an agent, so both say "a equipe".
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(textOf(shown[i], "tituloPedido").toStdString(), expected[i].titulo);
        EXPECT_EQ(textOf(shown[i], "subtituloPedido").toStdString(), expected[i].subtitulo);
        // Without a briefing the row has no such widget at all, not an empty one.
        EXPECT_EQ(shown[i]->findChild<QWidget*>("briefingPedido") != nullptr, expected[i].briefing);
        auto* button = part<QAbstractButton>(shown[i], "abrirPedido");
        EXPECT_EQ(button->text().toStdString(), expected[i].button);
        EXPECT_EQ(button->toolTip(), "Baixa o vídeo do Hub e abre um projeto com o roteiro na aba IA; ao agendar, o "
                                     "pedido fica pronto");
    }
    // The long briefing stays within two lines.
    QWidget* briefing = shown[0]->findChild<QWidget*>("briefingPedido");
    // lineSpacing() is the height of one line with its gap, so the limit holds for any font.
    EXPECT_LE(briefing->height(), 2 * briefing->fontMetrics().lineSpacing());
    snapshot(w, "home-requests");

    // "Abrir" opens the request under the editor's busy label.
    BusySeen busy(w->editor());
    // The watcher above is made before the click, so a label that comes and goes quickly is still
    // seen.
    QTest::mouseClick(part<QAbstractButton>(shown[0], "abrirPedido"), Qt::LeftButton);
    EXPECT_TRUE(busy.saw("Abrindo o pedido…"));
    // Waits for the opening to end, whatever its result, so it is not still running when the test
    // finishes.
    EXPECT_TRUE(spinUntil([&] { return !w->editor().busy(); }));
}

TEST_F(HomeRequests, DiscardMarksTheRequestCancelledAndReloadsEvenWhenItFails) {
    auto* w = signedInWindow();
    auto* section = part<ui::RequestsSection>(w, "pedidos");
    ASSERT_TRUE(spinUntil([&] { return section->pedidos().size() == 3; }));
    // The count after the first load; each discard below must add exactly one to it.
    const std::size_t before = listings();

    discardFirst(section);
    ASSERT_TRUE(spinUntil([&] { return section->pedidos().size() == 2; }));
    const auto patches = hub.requests("/rest/v1/mervex_pedidos?id=eq.");
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].method, "PATCH");
    EXPECT_EQ(patches[0].target, std::string("/rest/v1/mervex_pedidos?id=eq.") + kPadaria);
    // Compared as parsed JSON, so spacing in the body does not matter, but an extra field would
    // fail.
    EXPECT_EQ(Json::parse(patches[0].body), Json({{"status", "cancelado"}}));
    EXPECT_EQ(listings(), before + 1);
    EXPECT_EQ(part<QLabel>(section, "tituloPedidos")->text(), "Pedidos da equipe (2)");
    const auto left = rowsOnceShown(section, 2);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(textOf(left.front(), "tituloPedido"), "Aula de violão, parte 2");

    // A refused discard says nothing and still lists again.
    patchStatus = 500;
    // The top row is now the second request. With status 500 its id stays in `open`, so the reload
    // brings the same two rows.
    discardFirst(section);
    // The size is 2 before and after, so it cannot tell when the reload is over. The wait is for
    // one more list call and for loading() to end.
    ASSERT_TRUE(spinUntil([&] { return listings() == before + 2 && !section->loading(); }));
    EXPECT_EQ(section->pedidos().size(), 2u);
    EXPECT_FALSE(w->editor().error());
}

TEST_F(HomeRequests, TheListFollowsTheSignedInAccount) {
    // Signed out: no call, no section.
    auto s = services();
    s.conta = conta;
    auto* w = window(s);
    auto* section = part<ui::RequestsSection>(w, "pedidos");
    // Lets the loop run first, so that a call made by mistake has time to reach the hub before the
    // count is checked.
    settle(5);
    EXPECT_EQ(listings(), 0u);
    EXPECT_FALSE(section->isVisibleTo(w));

    conta->entrar("a@b.c", "x");
    ASSERT_TRUE(spinUntil([&] { return section->pedidos().size() == 3; }));
    EXPECT_TRUE(section->isVisibleTo(w));
    const std::size_t signedIn = listings();

    // Another account lists its own (none here).
    usuario = "u-2";
    // There is no sair() in between: the change of account alone has to bring a new list.
    conta->entrar("b@b.c", "x");
    // Waits for a finished new list call, so the empty list checked next is this account's answer
    // and not a cleared view.
    ASSERT_TRUE(spinUntil([&] { return listings() > signedIn && !section->loading(); }));
    EXPECT_TRUE(section->pedidos().empty());
    EXPECT_FALSE(section->isVisibleTo(w));

    // Set before entrar(), because the hub puts it in its account answer.
    usuario = "u-1";
    conta->entrar("a@b.c", "x");
    ASSERT_TRUE(spinUntil([&] { return section->pedidos().size() == 3; }));
    // Taken once the three requests are in, so this load is already counted.
    const std::size_t before = listings();
    conta->sair();
    ASSERT_TRUE(spinUntil([&] { return section->pedidos().empty(); }));
    EXPECT_FALSE(section->isVisibleTo(w));
    // Signing out empties the list locally: the count has not moved, so the hub was not asked.
    EXPECT_EQ(listings(), before);
}

}  // namespace
}  // namespace tovik::testing
