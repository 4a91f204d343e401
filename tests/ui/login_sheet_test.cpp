// The sign-in sheet and the account control against a backend on 127.0.0.1.
#include "editor/sheets.h"
#include "ui_fixture.h"

#include "online/conta.h"
#include "online/fake_hub.h"
#include "hub_account.h"
#include "platform/secrets/secrets.h"
#include "ui/kit/controls.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace tovik::testing {
namespace {

// Drives the sign-in sheet and the account button through a real editor window while a fake hub
// answers the requests. SetUp installs one handler that reads `status` when a request arrives, so
// a test picks the outcome of the next password sign-in by assigning that field before it clicks.
// accountWindow() puts the fixture's Conta into the window's services, so the session checked on
// `conta` is the one the widgets act on. Results that depend on an answer are waited for with
// spinUntil before they are checked.
class AccountScreens : public WindowTest {
protected:
    fake::Hub hub;
    std::shared_ptr<online::Conta> conta;
    // 200 grants tokens and 400 refuses the credentials; another value goes back as the reply's
    // own code with a "msg" body.
    int status = 400;

    void SetUp() override {
        WindowTest::SetUp();
        conta = fake::contaNoHub(hub);
        hub.answer([this](const fake::HubRequest& r) -> fake::HubReply {
            if (r.target.find("grant_type=password") != std::string::npos) {
                if (status == 200) return {200, R"({"access_token":"A","refresh_token":"R"})"};
                if (status == 400) return {400, R"({"error_description":"Invalid login credentials"})"};
                return {status, R"({"msg":"manutenção"})"};
            }
            // The sign-in is matched by a piece of its query, this call by its whole target, so a
            // query string added here would fall through to the 404.
            if (r.target == "/rest/v1/rpc/mervex_conta")
                return {200, R"({"usuario":{"id":"u-1","email":"ana@exemplo.com"}})"};
            return {404, "{}"};
        });
    }
    ui::EditorWindow* accountWindow() {
        auto s = services();
        s.conta = conta;
        return window(s);
    }
    // Replaces the text of both fields, so a later call leaves nothing of an earlier one; the
    // sheet must already hold them.
    void type(QDialog* sheet, const QString& email, const QString& senha) {
        sheet->findChild<QLineEdit*>("email")->setText(email);
        sheet->findChild<QLineEdit*>("senha")->setText(senha);
    }
};

TEST_F(AccountScreens, SignInShowsTheBackendsSentenceThenCloses) {
    auto* w = accountWindow();
    auto* button = w->findChild<QAbstractButton*>("entrarConta");
    ASSERT_TRUE(button);
    snapshot(w, "account_home_signed_out");
    button->click();
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("login");
    ASSERT_TRUE(sheet);
    auto* entrar = sheet->findChild<QAbstractButton*>("entrar");
    EXPECT_FALSE(entrar->isEnabled());
    type(sheet, "ana@exemplo.com", "");
    // Return is a second way to submit, which the disabled button alone does not cover.
    QTest::keyClick(sheet->findChild<QLineEdit*>("senha"), Qt::Key_Return);
    ASSERT_TRUE(spinUntil(workersIdle));
    settle(50);  // a negative check: no sign-in is sent
    EXPECT_TRUE(hub.requests().empty());

    type(sheet, "ana@exemplo.com", "errada");
    EXPECT_TRUE(entrar->isEnabled());
    entrar->click();
    ASSERT_TRUE(spinUntil([&] { return sheet->findChild<QLabel*>("erro")->isVisible(); }));
    EXPECT_EQ(sheet->findChild<QLabel*>("erro")->text(), "E-mail ou senha não conferem.");
    snapshot(sheet, "account_login_refused");

    status = 503;
    entrar->click();
    // The label may still be visible from the 400, so the wait is for the new sentence; visibility
    // could be true before the 503 arrives.
    ASSERT_TRUE(spinUntil([&] { return sheet->findChild<QLabel*>("erro")->text().startsWith("O TOVIK Hub recusou"); }));
    EXPECT_EQ(sheet->findChild<QLabel*>("erro")->text(), "O TOVIK Hub recusou (503): manutenção");

    status = 200;
    entrar->click();
    // Asks the editor's state, since the sheet pointer may not outlive the closing.
    ASSERT_TRUE(spinUntil([&] { return !w->editor().sheets().loginOpen(); }));
    EXPECT_TRUE(conta->entrou());
    // Each account change rebuilds the button and leaves the old one to a
    // later deletion: the newest child is the one on screen, and one kept
    // across an event loop may be gone.
    auto current = [&]() -> QToolButton* {
        const auto all = w->findChildren<QToolButton*>("menuConta");
        return all.isEmpty() ? nullptr : all.last();
    };
    ASSERT_TRUE(spinUntil([&] { return current() != nullptr; }));
    EXPECT_EQ(current()->text(), "ana@exemplo.com");
    snapshot(w, "account_home_signed_in");
    auto* menu = current();
    ASSERT_NE(menu, nullptr);
    // The size is asserted before indexing: entry 0 is the disabled e-mail line and entry 3 signs
    // out.
    ASSERT_EQ(menu->menu()->actions().size(), 4);
    EXPECT_EQ(menu->menu()->actions()[0]->text(), "ana@exemplo.com");
    EXPECT_FALSE(menu->menu()->actions()[0]->isEnabled());

    menu->menu()->actions()[3]->trigger();  // "Sair da conta"
    // The session must end within the trigger itself, while the signed-out button may take some
    // turns of the event loop.
    EXPECT_FALSE(conta->entrou());
    ASSERT_TRUE(spinUntil([&] { return w->findChild<QAbstractButton*>("entrarConta") != nullptr; }));
}

TEST_F(AccountScreens, TheSheetLooksTheWayItShould) {
    auto* w = accountWindow();
    w->editor().sheets().setLoginOpen(true);
    QApplication::processEvents();
    QDialog* sheet = w->openSheet("login");
    ASSERT_TRUE(sheet);
    type(sheet, "ana@exemplo.com", "segredo");
    snapshot(sheet, "account_login_sheet");
    sheet->findChild<QAbstractButton*>("cancelar")->click();
    QApplication::processEvents();
    EXPECT_FALSE(w->editor().sheets().loginOpen());
}

}  // namespace
}  // namespace tovik::testing
