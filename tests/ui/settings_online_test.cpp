// The settings window's account and version sections against a backend and
// a site on 127.0.0.1.
#include "ui_fixture.h"
#include "update_fixture.h"

#include "platform/secrets/secrets.h"
#include "ui/sheets/settings_window.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace tovik::testing {
namespace {

// Drives a real settings window through sign-in, sign-out, the version check and updates that
// fail. OnlineScreens supplies the conta and atualizacao objects that settingsWindow() hands to
// the window, and the switches the tests turn, such as manifestStatus and packageDelayMs. A test
// presses buttons found by object name, or calls those objects directly, then spins the event loop
// until a label or button appears, because the answers arrive later. SetUp runs the base fixture
// first, and TearDown takes things down in the opposite order.
class SettingsOnline : public WindowTest {
protected:
    std::unique_ptr<OnlineScreens> online;

    void SetUp() override {
        WindowTest::SetUp();
        online = std::make_unique<OnlineScreens>(folder_);
    }
    void TearDown() override {
        // The window was given online's conta and atualizacao, so it goes before they do. Deleting
        // a null current() does nothing, which covers a test that left no window open.
        delete ui::SettingsWindow::current();
        online.reset();
        WindowTest::TearDown();
    }
    ui::SettingsWindow* settingsWindow() {
        ui::SettingsServices s{std::make_shared<secrets::MemorySecrets>(), settings_, "http://127.0.0.1:1",
                               online->conta, online->atualizacao};
        auto* w = ui::SettingsWindow::open(s);
        QApplication::processEvents();
        return w;
    }
    static QString text(QWidget* w, const char* name) { return part<QLabel>(w, name)->text(); }
    static bool shown(QWidget* w, const char* name) { return part(w, name)->isVisible(); }
};

TEST_F(SettingsOnline, TheAccountSignsInThroughItsOwnSheetAndOut) {
    auto* w = settingsWindow();
    EXPECT_TRUE(shown(w, "entrarConta"));
    EXPECT_FALSE(shown(w, "contaValor"));
    EXPECT_FALSE(shown(w, "sairConta"));

    part<QAbstractButton>(w, "entrarConta")->click();
    QApplication::processEvents();
    QDialog* sheet = w->loginSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    // Pressed again while shown: still the one sheet.
    part<QAbstractButton>(w, "entrarConta")->click();
    EXPECT_EQ(w->loginSheet(), sheet);
    sheet->findChild<QLineEdit*>("email")->setText("ana@exemplo.com");
    sheet->findChild<QLineEdit*>("senha")->setText("segredo");
    sheet->findChild<QAbstractButton*>("entrar")->click();
    // Both conditions are awaited together, so the order in which the sheet closes and the name
    // appears does not matter.
    ASSERT_TRUE(spinUntil([&] { return w->loginSheet() == nullptr && shown(w, "contaValor"); }));
    EXPECT_EQ(text(w, "contaValor"), "Ana (ana@exemplo.com)");
    EXPECT_FALSE(shown(w, "entrarConta"));
    snapshot(w, "settings-window-account");

    part<QAbstractButton>(w, "sairConta")->click();
    ASSERT_TRUE(spinUntil([&] { return shown(w, "entrarConta"); }));
    EXPECT_FALSE(online->conta->entrou());
    EXPECT_FALSE(shown(w, "contaValor"));

    // Signed in anywhere else, by an account without a name: its e-mail alone.
    online->nome.reset();
    // This sign-in goes straight to conta, without the login sheet, so the label changes only if
    // the open window follows the account itself.
    online->conta->entrar("ana@exemplo.com", "segredo");
    ASSERT_TRUE(spinUntil([&] { return shown(w, "contaValor"); }));
    EXPECT_EQ(text(w, "contaValor"), "ana@exemplo.com");
}

TEST_F(SettingsOnline, TheVersionSectionChecksOffersAndShowsTheInstallation) {
    auto* w = settingsWindow();
    EXPECT_EQ(text(w, "versaoAtual"), QString::fromStdString(online::Atualizacao::atual()));
    EXPECT_FALSE(shown(w, "atualizacaoIndisponivel"));
    EXPECT_FALSE(shown(w, "maisNova"));

    // A manifest that cannot be read: nothing on offer, so this is the newest.
    online->manifestStatus = 500;
    part<QAbstractButton>(w, "procurar")->click();
    ASSERT_TRUE(spinUntil([&] { return shown(w, "maisNova"); }));
    EXPECT_FALSE(shown(w, "versaoNova"));
    snapshot(w, "settings-window-newest");

    online->manifestStatus = 200;
    part<QAbstractButton>(w, "procurar")->click();
    ASSERT_TRUE(spinUntil([&] { return shown(w, "versaoNova"); }));
    EXPECT_EQ(text(w, "versaoNova"), "A versão 2.0 está disponível.");
    EXPECT_FALSE(shown(w, "procurar"));
    EXPECT_TRUE(shown(w, "atualizar"));
    // The count runs from the start of the test: one request for the 500 and one for the 200.
    // Opening the window has therefore asked for nothing by itself.
    EXPECT_EQ(online->hub.requests("/downloads/").size(), 2u);

    // The button gives way to the progress while the package comes, then the
    // failure shows in red and the button is back.
    online->packageDelayMs = 800;
    part<QAbstractButton>(w, "atualizar")->click();
    // The 800 ms delay on the package keeps the progress label up long enough for this polling
    // wait to catch it.
    ASSERT_TRUE(spinUntil([&] { return shown(w, "andamentoAtualizacao"); }));
    EXPECT_TRUE(text(w, "andamentoAtualizacao").startsWith("Baixando a versão 2.0…"));
    EXPECT_FALSE(shown(w, "atualizar"));
    snapshot(w, "settings-window-updating");
    ASSERT_TRUE(spinUntil([&] { return shown(w, "erroAtualizacao"); }, 10000));
    EXPECT_EQ(text(w, "erroAtualizacao"), "O arquivo baixado não confere (sha256). Tente de novo.");
    ASSERT_TRUE(spinUntil([&] { return shown(w, "atualizar"); }));
    EXPECT_FALSE(shown(w, "andamentoAtualizacao"));
    // A package whose sha256 does not match must leave the program running, so no quit may have
    // been asked for.
    EXPECT_EQ(online->quits, 0);
    snapshot(w, "settings-window-update-failed");
}

TEST_F(SettingsOnline, AnInstallationThatIsNotOursIsRefusedWithoutADownload) {
    // The sair given here adds to a counter instead of ending the test program, so a wrongly
    // accepted update would show in quits.
    ui::setAppHandOver([this] {
        online::Entrega e;
        e.instalacao = folder_ / "outra";  // no identity file
        e.pid = 1;
        e.sair = [this] { ++online->quits; };
        return e;
    });
    auto* w = settingsWindow();
    online->atualizacao->conferir(true, "0.1");
    ASSERT_TRUE(spinUntil([&] { return shown(w, "atualizar"); }));
    part<QAbstractButton>(w, "atualizar")->click();
    ASSERT_TRUE(spinUntil([&] { return shown(w, "erroAtualizacao"); }));
    EXPECT_EQ(text(w, "erroAtualizacao"),
              "Esta cópia do TOVIK Mervex não veio do pacote do site e não se atualiza sozinha: baixe a versão nova "
              "no site.");
    // The sentence alone would also fit a refusal made after the download; the empty list shows
    // that the package was not requested.
    EXPECT_TRUE(online->hub.requests("/pkg/").empty());
    EXPECT_EQ(online->quits, 0);
}

}  // namespace
}  // namespace tovik::testing
