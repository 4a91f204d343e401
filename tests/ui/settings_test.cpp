// The settings window: the Claude key goes to the keychain only and never
// shows in the clear, a keychain that refuses is said in a sentence, the
// switch and the local model's address go to the settings, and the process
// has one window.
#include "ui_fixture.h"

#include "fake_http_server.h"

#include "ai/claude.h"
#include "ai/providers.h"
#include "platform/defaults/defaults.h"
#include "platform/secrets/secrets.h"
#include "ui/kit/controls.h"
#include "ui/sheets/settings_window.h"
#include "ui/shell/menu_table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <atomic>
#include <chrono>
#include <fstream>
#include <semaphore>
#include <iterator>

namespace tovik::testing {
namespace {

const std::string kKey = "sk-ant-api03-teste-0123456789abcdefWXYZ";

class Settings : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ::unsetenv("ANTHROPIC_API_KEY");
        ::unsetenv(AI::localURLVariable);
    }
    void TearDown() override {
        delete ui::SettingsWindow::current();
        WindowTest::TearDown();
    }

    ui::SettingsWindow* settingsWindow() {
        auto* w = ui::SettingsWindow::open(ui::SettingsServices{keychain, settings_, anthropic.url()});
        QApplication::processEvents();
        return w;
    }
    static void type(QWidget* w, const char* field, const QString& text) {
        auto* edit = part<QLineEdit>(w, field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void click(QWidget* w, const char* button) {
        QTest::mouseClick(part<QAbstractButton>(w, button), Qt::LeftButton);
        QApplication::processEvents();
    }
    std::optional<std::string> stored() const {
        return keychain->read(std::string(Claude::keyService), std::string(Claude::keyAccount));
    }
    // Every file under the test's folder and the process's home.
    bool anyFileHolds(const std::string& text) const {
        for (const fs::path& root : {folder_, home()})
            for (const auto& entry : fs::recursive_directory_iterator(root)) {
                if (!entry.is_regular_file()) continue;
                std::ifstream in(entry.path(), std::ios::binary);
                std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (body.find(text) != std::string::npos) return true;
            }
        return false;
    }

    std::shared_ptr<secrets::MemorySecrets> keychain = std::make_shared<secrets::MemorySecrets>();
    fake::HttpServer anthropic;
};

// Tab moves a visible ring over the buttons, drop-downs and fields of the
// window.
TEST_F(Settings, TabShowsARingOnEachControlItReaches) {
    auto* w = settingsWindow();
    w->activateWindow();
    QApplication::processEvents();
    bool button = false, dropDown = false, field = false;
    for (int press = 0; press < 80 && !(button && dropDown && field); ++press) {
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        ASSERT_TRUE(focusRingAround(now)) << now->metaObject()->className();
        if (!button && qobject_cast<QAbstractButton*>(now)) {
            button = true;
            snapshot(w, "settings-focus-button");
        }
        if (!dropDown && qobject_cast<QComboBox*>(now)) {
            dropDown = true;
            snapshot(w, "settings-focus-drop-down");
        }
        if (!field && qobject_cast<QLineEdit*>(now)) {
            field = true;
            snapshot(w, "settings-focus-field");
        }
    }
    EXPECT_TRUE(button);
    EXPECT_TRUE(dropDown);
    EXPECT_TRUE(field);
}

TEST_F(Settings, SavingAKeyStoresItTrimmedInTheKeychainAndShowsItMasked) {
    auto* w = settingsWindow();
    EXPECT_EQ(w->width(), 520);
    EXPECT_FALSE(w->saved());
    EXPECT_FALSE(part<QAbstractButton>(w, "apagar")->isVisible());
    EXPECT_FALSE(part<QAbstractButton>(w, "testar")->isEnabled());
    snapshot(w, "settings-window");

    type(w, "chave", " \t ");
    EXPECT_FALSE(part<QAbstractButton>(w, "guardar")->isEnabled());

    type(w, "chave", QString::fromStdString("  " + kKey + "\t"));
    click(w, "guardar");
    EXPECT_EQ(stored(), kKey);
    EXPECT_EQ(keychain->writes(), 1);
    EXPECT_TRUE(w->saved());
    EXPECT_EQ(w->status(), "Chave guardada. Teste a conexão.");
    EXPECT_TRUE(part<QLineEdit>(w, "chave")->text().isEmpty());
    EXPECT_TRUE(part<QAbstractButton>(w, "apagar")->isVisible());
    EXPECT_TRUE(part<QAbstractButton>(w, "testar")->isEnabled());

    const QString shown = part<QLabel>(w, "chaveGuardada")->text();
    EXPECT_TRUE(shown.startsWith("Chave guardada no chaveiro do sistema")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(ui::maskedKey(kKey))) << shown.toStdString();
    EXPECT_FALSE(shown.contains("teste-0123456789")) << shown.toStdString();
    EXPECT_FALSE(anyFileHolds(kKey));
    snapshot(w, "settings-window-saved");

    click(w, "apagar");
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_FALSE(w->saved());
    EXPECT_EQ(w->status(), "Chave apagada.");
    EXPECT_FALSE(part<QAbstractButton>(w, "apagar")->isVisible());
}

TEST_F(Settings, AKeyFromTheEnvironmentStaysAfterDeletingTheStoredOne) {
    keychain->write(std::string(Claude::keyService), std::string(Claude::keyAccount), kKey);
    ::setenv("ANTHROPIC_API_KEY", "sk-ant-do-ambiente-000000000000abcd", 1);
    auto* w = settingsWindow();
    EXPECT_TRUE(w->saved());
    EXPECT_TRUE(part<QLabel>(w, "chaveGuardada")->text().startsWith("Chave em uso, de ANTHROPIC_API_KEY"));
    click(w, "apagar");
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(w->status(), "Chave apagada.");
    EXPECT_TRUE(w->saved());
    ::unsetenv("ANTHROPIC_API_KEY");
}

TEST_F(Settings, AKeychainThatRefusesIsSaidAndNothingIsStored) {
    struct Case {
        secrets::Outcome refusal;
        const char* sentence;
    };
    const Case cases[] = {
        {{secrets::Outcome::Kind::noService, 0, "no secret service"},
         "Não deu para guardar a chave: este computador não tem um chaveiro do sistema (Secret Service). Use a "
         "variável ANTHROPIC_API_KEY."},
        {{secrets::Outcome::Kind::failed, 5, "locked"}, "Não deu para guardar a chave (5)"},
    };
    auto* w = settingsWindow();
    for (const Case& c : cases) {
        keychain->failWrites(c.refusal);
        type(w, "chave", QString::fromStdString(kKey));
        click(w, "guardar");
        EXPECT_EQ(w->status().toStdString(), c.sentence);
        EXPECT_FALSE(w->saved());
        EXPECT_EQ(stored(), std::nullopt);
        // The typed key stays in its field to try again.
        EXPECT_EQ(part<QLineEdit>(w, "chave")->text().toStdString(), kKey);
        EXPECT_FALSE(anyFileHolds(kKey));
    }
    snapshot(w, "settings-window-refused");
}

TEST_F(Settings, ConnectionTestShowsTheReplyCutTo40CharactersOrTheFailure) {
    keychain->write(std::string(Claude::keyService), std::string(Claude::keyAccount), kKey);
    auto* w = settingsWindow();
    auto answer = [](const std::string& text) {
        return nlohmann::json{{"content", {{{"type", "text"}, {"text", text}}}}, {"stop_reason", "end_turn"}}.dump();
    };
    const std::string longReply = "ok, tudo certo por aqui: a conexão funciona bem e rápido";
    const std::vector<fake::Reply> replies{
        {200, answer(longReply)},
        {200, answer("ok")},
        {401, R"({"type":"error","error":{"type":"authentication_error"}})"},
    };
    // Each reply waits for the test to have seen the button while it tests:
    // a fast peer could otherwise answer before the click returns.
    auto gate = std::make_shared<std::counting_semaphore<8>>(0);
    auto next = std::make_shared<std::atomic<std::size_t>>(0);
    anthropic.answer([gate, next, replies](const fake::Recorded&) {
        gate->try_acquire_for(std::chrono::seconds(10));
        return replies.at(std::min((*next)++, replies.size() - 1));
    });

    const std::string expected[] = {
        "Conectado: o Claude respondeu \"" + QString::fromStdString(longReply).left(40).toStdString() + "\".",
        "Conectado: o Claude respondeu \"ok\".",
    };
    for (const std::string& status : expected) {
        // Pressed without turning the loop, so the answer cannot land first.
        part<QAbstractButton>(w, "testar")->click();
        EXPECT_EQ(part<QAbstractButton>(w, "testar")->text(), "Testando…");
        EXPECT_FALSE(part<QAbstractButton>(w, "testar")->isEnabled());
        gate->release();
        ASSERT_TRUE(spinUntil([&] { return part<QAbstractButton>(w, "testar")->isEnabled(); }));
        EXPECT_EQ(w->status().toStdString(), status);
    }
    gate->release();
    click(w, "testar");
    ASSERT_TRUE(spinUntil([&] { return part<QAbstractButton>(w, "testar")->isEnabled(); }));
    anthropic.answer({});
    EXPECT_FALSE(w->status().startsWith("Conectado")) << w->status().toStdString();
    EXPECT_FALSE(w->status().isEmpty());
    EXPECT_FALSE(w->status().contains(QString::fromStdString(kKey)));
    ASSERT_EQ(anthropic.requests("/v1/messages").size(), 3u);
    EXPECT_EQ(anthropic.requests("/v1/messages")[0].headers.count("x-api-key"), 1u);
}

TEST_F(Settings, SwitchAndLocalAddressGoToTheSettings) {
    auto* w = settingsWindow();
    auto* usar = part<QCheckBox>(w, "usarClaude");
    EXPECT_TRUE(usar->isChecked());
    usar->click();
    EXPECT_EQ(Defaults(settings_).flag("usarClaude"), false);

    type(w, "endereco", "http://10.0.0.7:8080");
    click(w, "guardarEndereco");
    EXPECT_EQ(w->localStatus(), "O modelo local precisa de um endereço neste computador (127.0.0.1).");
    EXPECT_EQ(Defaults(settings_).text(AI::localURLKey), std::nullopt);

    type(w, "endereco", "  http://127.0.0.1:9090 ");
    click(w, "guardarEndereco");
    EXPECT_EQ(w->localStatus(), "Endereço guardado.");
    EXPECT_EQ(Defaults(settings_).text(AI::localURLKey), "http://127.0.0.1:9090");
    // The no-AI sentence names the address just saved.
    AI::Providers providers(Claude(keychain, settings_), settings_);
    EXPECT_EQ(AI::unavailableSentence(providers.localServer().url),
              "Nenhuma IA disponível: ponha a chave da Claude nas configurações (ou em ANTHROPIC_API_KEY) ou ligue o "
              "modelo local em http://127.0.0.1:9090.");
    snapshot(w, "settings-window-local");

    type(w, "endereco", "");
    click(w, "guardarEndereco");
    EXPECT_EQ(Defaults(settings_).text(AI::localURLKey), std::nullopt);
    EXPECT_EQ(w->localStatus(), "Endereço de volta ao padrão, http://127.0.0.1:8080.");
}

TEST_F(Settings, OneWindowPerProcessOpenedFromTheMenu) {
    auto* first = settingsWindow();
    auto* again = settingsWindow();
    EXPECT_EQ(first, again);
    first->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ui::SettingsWindow::current(), nullptr);

    // The menu item runs the application's command, which opens the window.
    bool opened = false;
    ui::setAppCommands({.openSettings = [&] {
                            opened = true;
                            settingsWindow();
                        },
                        .quit = {}});
    for (const auto& menu : ui::menuTable())
        for (const auto& item : menu.items)
            if (item.title == "Configurações…") {
                EXPECT_EQ(item.shortcut, "Ctrl+,");
                item.alone();
            }
    EXPECT_TRUE(opened);
    EXPECT_NE(ui::SettingsWindow::current(), nullptr);
    ui::setAppCommands({});
}

}  // namespace
}  // namespace tovik::testing
