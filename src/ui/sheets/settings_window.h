#pragma once
// The settings window: one per process, raised when asked for again. It
// shows the account of the maker's backend (sign in through its own sign-in
// sheet, sign out), the running version and the updater (check now, the
// offer, "Atualizar" and its progress and error), keeps the Claude key in the
// desktop's keychain (never in a file, never on screen in the clear), and the
// "usarClaude" switch and the local model's address in the user's settings,
// and the speech settings: the language of projects that name none, the
// transcription server with a check that it answers, and which languages
// this computer hears.
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QDialog;
class QGridLayout;
class QVBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace tovik {
class AccountLink;
class AiSettings;
class SpeechSettings;
}  // namespace tovik
namespace tovik::secrets {
class Store;
}
namespace tovik::online {
class Atualizacao;
class Conta;
}  // namespace tovik::online

namespace tovik::ui {

class Abertura;
class BotaoDeTexto;

struct SettingsServices {
    std::shared_ptr<secrets::Store> secrets;
    // The settings file; none: the user's own.
    std::optional<std::filesystem::path> settings;
    // Where the connection test goes (scheme and host); only tests change it.
    std::string claudeEndpoint = "https://api.anthropic.com";
    // The account and the updater; none: not in this build.
    std::shared_ptr<online::Conta> conta;
    std::shared_ptr<online::Atualizacao> atualizacao;
    // The desktop keychain and the user's settings.
    static SettingsServices standard();
};

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(SettingsServices services, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // The process's window, shown and raised; made over `services` (the
    // standard ones when none are given) only when none is open.
    static SettingsWindow* open(std::optional<SettingsServices> services = std::nullopt);
    // The open window, if any.
    static SettingsWindow* current();

    // What the window shows, for tests.
    QString status() const;
    QString localStatus() const;
    QString speechStatus() const;
    // Scrolls the form to the "Fala" section.
    void showSpeechSection();
    bool saved() const { return saved_; }
    // The sign-in sheet while it is shown.
    QDialog* loginSheet() const { return loginSheet_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void store(const std::optional<std::string>& key);
    void testConnection();
    void saveAddress();
    void refresh();
    void openLogin();
    void checkForUpdate();
    // The account and version sections from the shared objects' state.
    void refreshAccount();
    // The height of the content at the fixed width.
    void fitHeight();

    AiSettings ai() const;
    SpeechSettings speech() const;
    // Downloads the in-process recogniser's model, with progress and cancel.
    void downloadRecogniser();
    void refreshRecogniser();
    // The program's download started, moved on or ended.
    void downloadMoved();
    // The "Fala" section: built once, its rows refreshed from the settings.
    void buildSpeech(QVBoxLayout* form);
    // "Avançado": a download address of one's own for the recogniser and
    // its digest.
    void buildRecogniserOrigin(QVBoxLayout* fala, const SpeechSettings& settings);
    void saveRecogniserOrigin();
    // Stores the typed address; false when refused or emptied.
    bool saveSpeechAddress();
    void checkSpeechServer();
    void refreshSpeech();

    SettingsServices services_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    std::shared_ptr<AccountLink> link_;
    bool saved_ = false;
    bool testing_ = false;

    QWidget* savedRow_ = nullptr;
    QLabel* savedLabel_ = nullptr;
    QLineEdit* key_ = nullptr;
    BotaoDeTexto* guardar_ = nullptr;
    BotaoDeTexto* testar_ = nullptr;
    BotaoDeTexto* apagar_ = nullptr;
    QCheckBox* usarClaude_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* address_ = nullptr;
    BotaoDeTexto* guardarEndereco_ = nullptr;
    QLabel* localStatus_ = nullptr;

    QComboBox* idiomaPadrao_ = nullptr;
    BotaoDeTexto* baixarFala_ = nullptr;
    BotaoDeTexto* cancelarFala_ = nullptr;
    QLabel* modeloFala_ = nullptr;
    QLineEdit* enderecoFala_ = nullptr;
    BotaoDeTexto* guardarFala_ = nullptr;
    QComboBox* formatoFala_ = nullptr;
    BotaoDeTexto* testarFala_ = nullptr;
    QWidget* girandoFala_ = nullptr;
    QGridLayout* idiomas_ = nullptr;
    QLabel* statusFala_ = nullptr;
    QLabel* ambienteFala_ = nullptr;
    Abertura* avancadoFala_ = nullptr;
    QWidget* origemBloco_ = nullptr;
    QLineEdit* origemFala_ = nullptr;
    QLineEdit* resumoFala_ = nullptr;
    BotaoDeTexto* guardarOrigem_ = nullptr;
    QLabel* origemStatus_ = nullptr;
    bool checkingSpeech_ = false;

    QWidget* entrarConta_ = nullptr;
    QWidget* contaRow_ = nullptr;
    QLabel* contaValor_ = nullptr;
    QWidget* sairRow_ = nullptr;
    QLabel* contaAviso_ = nullptr;
    QPointer<QDialog> loginSheet_;
    QLabel* indisponivel_ = nullptr;
    QWidget* novaRow_ = nullptr;
    QLabel* novaTexto_ = nullptr;
    QWidget* girando_ = nullptr;
    QLabel* andamento_ = nullptr;
    BotaoDeTexto* atualizar_ = nullptr;
    QWidget* procurarRow_ = nullptr;
    QLabel* maisNova_ = nullptr;
    QLabel* erroAtualizacao_ = nullptr;
    bool conferiu_ = false;

    static QPointer<SettingsWindow> current_;
};

// The key as shown once saved: its fixed prefix and last four characters
// around dots; a short key shows only dots.
QString maskedKey(const std::string& key);

}  // namespace tovik::ui
