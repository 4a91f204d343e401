#include "ui/settings_window.h"

#include "ai/claude.h"
#include "ai/providers.h"
#include "platform/defaults/defaults.h"
#include "platform/llm/llm.h"
#include "platform/secrets/secrets.h"
#include "ui/controls.h"
#include "ui/icons.h"
#include "ui/look.h"
#include "ui/marca.h"
#include "ui/text.h"

#include <QCheckBox>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace tovik::ui {

namespace {

constexpr std::string_view kKeyPrefix = "sk-ant-";
constexpr const char* kKeyVariable = "ANTHROPIC_API_KEY";
constexpr std::string_view kDefaultAddress = "http://127.0.0.1:8080";


QString trimmedBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == ' ' || c == '\t'; };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QLabel* sentence(const QString& text, double size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(sistema(size));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// One group of the form: its heading above a raised box of rows.
QVBoxLayout* section(const QString& title, QVBoxLayout* form, QWidget* parent) {
    form->addSpacing(6);
    form->addWidget(new RotuloDeSecao(title, parent));
    auto* group = new QFrame(parent);
    group->setObjectName("grupo");
    group->setStyleSheet(QString("QFrame#grupo { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(Marca::superficie2.name(), Marca::borda.name()));
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setSpacing(10);
    form->addWidget(group);
    return rows;
}

QLabel* fieldTitle(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sistema(13));
    label->setMinimumWidth(92);
    return label;
}

struct PingResult {
    bool ok = false;
    std::string text;
};

}  // namespace

QPointer<SettingsWindow> SettingsWindow::current_;

SettingsServices SettingsServices::standard() { return {secrets::keychain(), std::nullopt, std::string(Claude::defaultEndpoint)}; }

QString maskedKey(const std::string& key) {
    const QString dots = QString(8, QChar(0x2022));
    // Only keys long enough keep something hidden between the ends shown.
    if (key.size() < 24) return dots;
    QString prefix = key.starts_with(kKeyPrefix) ? qtext(kKeyPrefix) : QString();
    return prefix + dots + QString::fromUtf8(key.substr(key.size() - 4));
}

SettingsWindow::SettingsWindow(SettingsServices services, QWidget* parent)
    : QWidget(parent, Qt::Window), services_(std::move(services)) {
    setObjectName("configuracoes");
    setWindowTitle("Configurações");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("QWidget#configuracoes { background: %1; }").arg(Marca::superficie.name()));
    setFixedWidth(520);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(20, 14, 20, 20);
    form->setSpacing(6);

    // The account and the updater come with their own subsystems.
    section("Conta TOVIK", form, this)
        ->addWidget(sentence("A conta TOVIK ainda não está disponível nesta versão.", 13, Marca::texto2, this));
    section("Versão", form, this)
        ->addWidget(sentence("A busca de atualizações ainda não está disponível nesta versão.", 13, Marca::texto2,
                             this));

    QVBoxLayout* claude = section("Claude (API da Anthropic)", form, this);
    savedRow_ = new QWidget(this);
    auto* savedLine = new QHBoxLayout(savedRow_);
    savedLine->setContentsMargins(0, 0, 0, 0);
    savedLine->setSpacing(6);
    auto* seal = new QLabel(savedRow_);
    seal->setPixmap(Icons::pixmap("checkmark.seal.fill", 16, Marca::sucesso, devicePixelRatioF()));
    savedLabel_ = new QLabel(savedRow_);
    savedLabel_->setObjectName("chaveGuardada");
    savedLabel_->setFont(sistema(13));
    savedLabel_->setStyleSheet(QString("color: %1;").arg(Marca::sucesso.name()));
    savedLine->addWidget(seal);
    savedLine->addWidget(savedLabel_, 1);
    claude->addWidget(savedRow_);

    auto* keyLine = new QHBoxLayout;
    key_ = new QLineEdit(this);
    key_->setObjectName("chave");
    key_->setEchoMode(QLineEdit::Password);
    key_->setPlaceholderText(qtext(kKeyPrefix) + QChar(0x2026));
    key_->setFont(sistema(13));
    keyLine->addWidget(fieldTitle("Chave da API", this));
    keyLine->addWidget(key_, 1);
    claude->addLayout(keyLine);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    guardar_ = new BotaoPrincipal("Guardar", this);
    guardar_->setObjectName("guardar");
    testar_ = new BotaoDoPainel("Testar conexão", this);
    testar_->setObjectName("testar");
    apagar_ = new BotaoDoPainel("Apagar a chave", this);
    apagar_->setObjectName("apagar");
    apagar_->setDestrutivo(true);
    buttons->addWidget(guardar_);
    buttons->addWidget(testar_);
    buttons->addWidget(apagar_);
    buttons->addStretch(1);
    claude->addLayout(buttons);

    usarClaude_ = new QCheckBox("Usar o Claude nas funções de IA", this);
    usarClaude_->setObjectName("usarClaude");
    usarClaude_->setFont(sistema(13));
    {
        Defaults defaults = services_.settings ? Defaults(*services_.settings) : Defaults();
        usarClaude_->setChecked(defaults.flag("usarClaude").value_or(true));
    }
    claude->addWidget(usarClaude_);
    claude->addWidget(sentence(
        "Com o Claude (" + qtext(Claude::defaultModel) +
            ") ligado, os cortes de podcast, o gancho, a revisão da legenda, o post, o roteiro, o B-roll, a edição "
            "avançada e o chat de edição usam a nuvem da Anthropic (pago por uso, na sua conta). Sem ele, o modelo "
            "local, no computador (sem internet, menos preciso). A chave se cria em console.anthropic.com › API keys.",
        11, Marca::texto2, this));
    status_ = sentence({}, 12, Marca::texto, this);
    status_->setObjectName("status");
    claude->addWidget(status_);

    QVBoxLayout* local = section("Modelo local", form, this);
    auto* addressLine = new QHBoxLayout;
    address_ = new QLineEdit(this);
    address_->setObjectName("endereco");
    address_->setPlaceholderText(qtext(kDefaultAddress));
    address_->setFont(sistema(13));
    {
        Defaults defaults = services_.settings ? Defaults(*services_.settings) : Defaults();
        address_->setText(QString::fromStdString(defaults.text(AI::localURLKey).value_or("")));
    }
    guardarEndereco_ = new BotaoDoPainel("Guardar", this);
    guardarEndereco_->setObjectName("guardarEndereco");
    addressLine->addWidget(fieldTitle("Endereço", this));
    addressLine->addWidget(address_, 1);
    addressLine->addWidget(guardarEndereco_);
    local->addLayout(addressLine);
    local->addWidget(sentence(
        "Um servidor neste computador com a API de chat compatível com a da OpenAI (llama-server, Ollama). Só "
        "endereços deste computador (127.0.0.1, localhost); vazio: " +
            qtext(kDefaultAddress) + ".",
        11, Marca::texto2, this));
    localStatus_ = sentence({}, 12, Marca::texto, this);
    localStatus_->setObjectName("statusLocal");
    if (auto override = environment(AI::localURLVariable))
        localStatus_->setText("Nesta sessão vale o endereço de " + QString(AI::localURLVariable) + ": " +
                              QString::fromStdString(*override) + ".");
    local->addWidget(localStatus_);
    form->addStretch(1);

    connect(key_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(key_, &QLineEdit::returnPressed, this, [this] {
        if (guardar_->isEnabled()) store(key_->text().toStdString());
    });
    connect(guardar_, &QAbstractButton::clicked, this, [this] { store(key_->text().toStdString()); });
    connect(apagar_, &QAbstractButton::clicked, this, [this] { store(std::nullopt); });
    connect(testar_, &QAbstractButton::clicked, this, [this] { testConnection(); });
    connect(usarClaude_, &QCheckBox::toggled, this, [this](bool on) {
        Defaults defaults = services_.settings ? Defaults(*services_.settings) : Defaults();
        defaults.setFlag("usarClaude", on);
        defaults.sync();
    });
    connect(guardarEndereco_, &QAbstractButton::clicked, this, [this] { saveAddress(); });
    connect(address_, &QLineEdit::returnPressed, this, [this] { saveAddress(); });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    saved_ = Claude(services_.secrets, services_.settings).key().has_value();
    refresh();
}

SettingsWindow::~SettingsWindow() = default;

SettingsWindow* SettingsWindow::open(std::optional<SettingsServices> services) {
    if (!current_) {
        current_ = new SettingsWindow(services ? std::move(*services) : SettingsServices::standard());
        current_->setAttribute(Qt::WA_DeleteOnClose);
    }
    current_->show();
    current_->raise();
    current_->activateWindow();
    return current_;
}

SettingsWindow* SettingsWindow::current() { return current_; }

QString SettingsWindow::status() const { return status_->text(); }
QString SettingsWindow::localStatus() const { return localStatus_->text(); }

void SettingsWindow::refresh() {
    savedRow_->setVisible(saved_);
    if (saved_) {
        // Read anew: the window keeps no copy of the key.
        std::optional<std::string> key = Claude(services_.secrets, services_.settings).key();
        const bool fromEnvironment = environment(kKeyVariable).has_value();
        QString where = fromEnvironment ? "Chave em uso, de " + QString(kKeyVariable) : "Chave guardada no chaveiro do sistema";
        savedLabel_->setText(key ? where + "  " + maskedKey(*key) : where);
    }
    guardar_->setEnabled(!trimmedBlanks(key_->text()).isEmpty());
    testar_->setText(testing_ ? "Testando…" : "Testar conexão");
    testar_->setEnabled(saved_ && !testing_);
    testar_->updateGeometry();
    apagar_->setVisible(saved_);
    status_->setVisible(!status_->text().isEmpty());
    localStatus_->setVisible(!localStatus_->text().isEmpty());
    fitHeight();
}

void SettingsWindow::fitHeight() {
    QLayout* form = layout();
    form->activate();
    setFixedHeight(form->hasHeightForWidth() ? form->totalHeightForWidth(width())
                                             : form->totalSizeHint().height());
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fonts and styles are final once shown.
    fitHeight();
}

void SettingsWindow::store(const std::optional<std::string>& key) {
    Claude claude(services_.secrets, services_.settings);
    try {
        claude.save(key);
    } catch (const std::exception& e) {
        status_->setText(QString::fromUtf8(e.what()));
        refresh();
        return;
    }
    saved_ = claude.key().has_value();
    key_->clear();
    status_->setText(key ? "Chave guardada. Teste a conexão." : "Chave apagada.");
    refresh();
}

void SettingsWindow::testConnection() {
    testing_ = true;
    refresh();
    Claude claude(services_.secrets, services_.settings, services_.claudeEndpoint);
    auto* watcher = new QFutureWatcher<PingResult>(this);
    connect(watcher, &QFutureWatcher<PingResult>::finished, this, [this, watcher] {
        PingResult result = watcher->result();
        watcher->deleteLater();
        if (result.ok)
            status_->setText("Conectado: o Claude respondeu \"" + QString::fromStdString(result.text).left(40) +
                             "\".");
        else
            status_->setText(QString::fromStdString(result.text));
        testing_ = false;
        refresh();
    });
    watcher->setFuture(QtConcurrent::run([claude] {
        try {
            return PingResult{true, claude.ping()};
        } catch (const std::exception& e) {
            return PingResult{false, e.what()};
        }
    }));
}

void SettingsWindow::saveAddress() {
    const std::string address = address_->text().trimmed().toStdString();
    Defaults defaults = services_.settings ? Defaults(*services_.settings) : Defaults();
    if (address.empty()) {
        defaults.remove(AI::localURLKey);
        localStatus_->setText("Endereço de volta ao padrão, " + qtext(kDefaultAddress) + ".");
    } else if (!llm::isLoopback(address)) {
        localStatus_->setText("O modelo local precisa de um endereço neste computador (127.0.0.1).");
        refresh();
        return;
    } else {
        defaults.setText(AI::localURLKey, address);
        localStatus_->setText("Endereço guardado.");
    }
    defaults.sync();
    address_->setText(QString::fromStdString(address));
    refresh();
}

}  // namespace tovik::ui
