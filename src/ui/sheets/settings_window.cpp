#include "ui/sheets/settings_window.h"

#include "document/languages.h"
#include "editor/account.h"
#include "editor/ai_settings.h"
#include "editor/recogniser_download.h"
#include "editor/reported.h"
#include "editor/speech_settings.h"
#include "platform/defaults/defaults.h"
#include "platform/llm/llm.h"
#include "platform/secrets/secrets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/disclosure.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/text.h"
#include "ui/screens.h"
#include "ui/shell/update_ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace tovik::ui {

namespace {

constexpr std::string_view kKeyPrefix = "sk-ant-";
constexpr const char* kKeyVariable = "ANTHROPIC_API_KEY";
constexpr std::string_view kDefaultAddress = "http://127.0.0.1:8080";
constexpr std::string_view kSpeechExample = "http://127.0.0.1:8178";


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

}  // namespace

QPointer<SettingsWindow> SettingsWindow::current_;

SettingsServices SettingsServices::standard() {
    // The application's one account and updater, never deleted.
    return {secrets::keychain(), std::nullopt, std::string(AiSettings::defaultEndpoint()), AccountLink::contaDoApp(),
            AccountLink::atualizacaoDoApp()};
}

QString maskedKey(const std::string& key) {
    const QString dots = QString(8, QChar(0x2022));
    // Only keys long enough keep something hidden between the ends shown.
    if (key.size() < 24) return dots;
    QString prefix = key.starts_with(kKeyPrefix) ? qtext(kKeyPrefix) : QString();
    return prefix + dots + QString::fromUtf8(key.substr(key.size() - 4));
}

SettingsWindow::SettingsWindow(SettingsServices services, QWidget* parent)
    : QWidget(parent, Qt::Window),
      services_(std::move(services)),
      link_(std::make_shared<AccountLink>(services_.conta, services_.atualizacao)) {
    setObjectName("configuracoes");
    setWindowTitle("Configurações");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString("QWidget#configuracoes { background: %1; }").arg(Marca::superficie.name()));
    setFixedWidth(520);

    // The form scrolls when the screen is shorter than it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("rolagemConfiguracoes");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setObjectName("formularioConfiguracoes");
    content_->setStyleSheet("QWidget#formularioConfiguracoes { background: transparent; }");
    outer->addWidget(scroll_);
    auto* form = new QVBoxLayout(content_);
    form->setContentsMargins(20, 14, 20, 20);
    form->setSpacing(6);

    QVBoxLayout* account = section("Conta TOVIK", form, this);
    auto* entrar = new BotaoDoPainel("Entrar com a conta TOVIK…", this);
    entrar->setObjectName("entrarConta");
    entrar->setSimbolo("person.crop.circle");
    entrarConta_ = entrar;
    auto* entrarLine = new QHBoxLayout;
    entrarLine->addWidget(entrar);
    entrarLine->addStretch(1);
    account->addLayout(entrarLine);
    contaRow_ = new QWidget(this);
    auto* contaLine = new QHBoxLayout(contaRow_);
    contaLine->setContentsMargins(0, 0, 0, 0);
    contaLine->setSpacing(10);
    contaLine->addWidget(fieldTitle("Conta", contaRow_));
    contaValor_ = sentence({}, 13, Marca::texto, contaRow_);
    contaValor_->setObjectName("contaValor");
    contaLine->addWidget(contaValor_, 1);
    account->addWidget(contaRow_);
    sairRow_ = new QWidget(this);
    auto* sairLine = new QHBoxLayout(sairRow_);
    sairLine->setContentsMargins(0, 0, 0, 0);
    sairLine->addStretch(1);
    auto* sair = new BotaoDoPainel("Sair da conta", sairRow_);
    sair->setObjectName("sairConta");
    sair->setDestrutivo(true);
    sairLine->addWidget(sair);
    account->addWidget(sairRow_);
    contaAviso_ = sentence({}, 11, Marca::texto2, this);
    contaAviso_->setObjectName("contaAviso");
    account->addWidget(contaAviso_);

    QVBoxLayout* version = section("Versão", form, this);
    auto* versionLine = new QHBoxLayout;
    versionLine->addWidget(fieldTitle("TOVIK Mervex", this));
    auto* current = sentence(QString::fromStdString(AccountLink::versaoAtual()), 13, Marca::texto, this);
    current->setObjectName("versaoAtual");
    versionLine->addWidget(current, 1);
    version->addLayout(versionLine);
    novaRow_ = new QWidget(this);
    auto* novaLine = new QHBoxLayout(novaRow_);
    novaLine->setContentsMargins(0, 0, 0, 0);
    novaLine->setSpacing(8);
    novaTexto_ = sentence({}, 13, Marca::texto, novaRow_);
    novaTexto_->setObjectName("versaoNova");
    novaLine->addWidget(novaTexto_, 1);
    girando_ = makeGirando(novaRow_);
    andamento_ = sentence({}, 11, Marca::texto2, novaRow_);
    andamento_->setObjectName("andamentoAtualizacao");
    andamento_->setWordWrap(false);
    atualizar_ = new BotaoPrincipal("Atualizar", novaRow_);
    atualizar_->setObjectName("atualizar");
    atualizar_->setToolTip("Baixa a versão nova do TOVIK Hub, confere, fecha este app e abre o novo (os projetos ficam)");
    novaLine->addWidget(girando_, 0, Qt::AlignVCenter);
    novaLine->addWidget(andamento_, 0, Qt::AlignVCenter);
    novaLine->addWidget(atualizar_, 0, Qt::AlignVCenter);
    version->addWidget(novaRow_);
    procurarRow_ = new QWidget(this);
    auto* procurarLine = new QHBoxLayout(procurarRow_);
    procurarLine->setContentsMargins(0, 0, 0, 0);
    procurarLine->setSpacing(10);
    auto* procurar = new BotaoDoPainel("Procurar atualização", procurarRow_);
    procurar->setObjectName("procurar");
    procurarLine->addWidget(procurar);
    maisNova_ = sentence("Esta é a versão mais nova.", 11, Marca::texto2, procurarRow_);
    maisNova_->setObjectName("maisNova");
    maisNova_->setWordWrap(false);
    procurarLine->addWidget(maisNova_);
    procurarLine->addStretch(1);
    version->addWidget(procurarRow_);
    erroAtualizacao_ = sentence({}, 11, Marca::perigo, this);
    erroAtualizacao_->setObjectName("erroAtualizacao");
    version->addWidget(erroAtualizacao_);
    indisponivel_ = sentence({}, 11, Marca::texto2, this);
    indisponivel_->setObjectName("atualizacaoIndisponivel");
    version->addWidget(indisponivel_);

    connect(entrar, &QAbstractButton::clicked, this, [this] { openLogin(); });
    connect(sair, &QAbstractButton::clicked, this, [this] { link_->sair(); });
    connect(procurar, &QAbstractButton::clicked, this, [this] { checkForUpdate(); });
    connect(atualizar_, &QAbstractButton::clicked, this, [this] { installUpdate(*link_); });
    connect(link_.get(), &AccountLink::contaChanged, this, [this] { refreshAccount(); });
    connect(link_.get(), &AccountLink::atualizacaoChanged, this, [this] { refreshAccount(); });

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
        "Com o Claude (" + qtext(AiSettings::model()) +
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
        address_->setText(QString::fromStdString(defaults.text(AiSettings::localURLKey()).value_or("")));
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
    if (auto override = environment(AiSettings::localURLVariable()))
        localStatus_->setText("Nesta sessão vale o endereço de " + QString(AiSettings::localURLVariable()) + ": " +
                              QString::fromStdString(*override) + ".");
    local->addWidget(localStatus_);
    buildSpeech(form);
    form->addStretch(1);
    scroll_->setWidget(content_);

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
        AiSettingsChanges::instance().announce();
    });
    connect(guardarEndereco_, &QAbstractButton::clicked, this, [this] { saveAddress(); });
    connect(address_, &QLineEdit::returnPressed, this, [this] { saveAddress(); });

    saved_ = ai().key().has_value();
    refreshAccount();
}

SettingsWindow::~SettingsWindow() = default;

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // Only an Esc that no control took closes the window: an open drop-down
    // keeps its own Esc, which closes just the list.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

AiSettings SettingsWindow::ai() const {
    return AiSettings(services_.secrets, services_.settings, services_.claudeEndpoint);
}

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
QString SettingsWindow::speechStatus() const { return statusFala_->text(); }

void SettingsWindow::refresh() {
    savedRow_->setVisible(saved_);
    if (saved_) {
        // Read anew: the window keeps no copy of the key.
        std::optional<std::string> key = ai().key();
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
    statusFala_->setVisible(!statusFala_->text().isEmpty());
    testarFala_->setText(checkingSpeech_ ? "Testando…" : "Testar o servidor");
    testarFala_->setEnabled(!checkingSpeech_);
    testarFala_->updateGeometry();
    girandoFala_->setVisible(checkingSpeech_);
    fitHeight();
}

void SettingsWindow::refreshAccount() {
    const auto estado = link_->estado();
    entrarConta_->setVisible(!estado);
    contaRow_->setVisible(estado.has_value());
    sairRow_->setVisible(estado.has_value());
    if (estado) {
        const bool named = estado->nome && !estado->nome->empty();
        contaValor_->setText(named ? QString::fromStdString(*estado->nome + " (" + estado->email + ")")
                                   : QString::fromStdString(estado->email));
    }
    const auto aviso = link_->aviso();
    contaAviso_->setText(aviso ? QString::fromStdString(*aviso) : QString());
    contaAviso_->setVisible(aviso.has_value());

    const bool atualizacao = link_->temAtualizacao();
    const auto nova = link_->nova();
    const bool installing = link_->instalando().has_value();
    novaRow_->setVisible(nova.has_value());
    procurarRow_->setVisible(!nova);
    if (nova) novaTexto_->setText("A versão " + QString::fromStdString(nova->versao) + " está disponível.");
    girando_->setVisible(installing);
    andamento_->setVisible(installing);
    andamento_->setText(textoDoAndamento(*link_));
    atualizar_->setVisible(!installing);
    procurarRow_->setEnabled(atualizacao);
    maisNova_->setVisible(conferiu_);
    const auto erro = link_->erroDaAtualizacao();
    erroAtualizacao_->setText(erro ? QString::fromStdString(*erro) : QString());
    erroAtualizacao_->setVisible(erro.has_value());
    const auto why = link_->indisponivel();
    indisponivel_->setText(why ? QString::fromStdString(*why) : QString());
    indisponivel_->setVisible(why.has_value() && !erro);
    refresh();
}

void SettingsWindow::openLogin() {
    if (loginSheet_) return;
    loginSheet_ = makeLoginSheet(link_, this);
    loginSheet_->setAttribute(Qt::WA_DeleteOnClose);
    loginSheet_->open();
}

void SettingsWindow::checkForUpdate() {
    if (!link_->temAtualizacao()) return;
    // Each press runs its own check; the first one done shows its answer.
    link_->conferir(true, this, [this] {
        conferiu_ = true;
        refreshAccount();
    });
}

void SettingsWindow::fitHeight() {
    QLayout* form = content_->layout();
    form->activate();
    const int content = form->hasHeightForWidth() ? form->totalHeightForWidth(width())
                                                  : form->totalSizeHint().height();
    // Room for the title bar and the desktop's panels.
    const QScreen* on = screen();
    const int room = on ? on->availableGeometry().height() - 60 : content;
    setFixedHeight(std::max(240, std::min(content, room)));
}

void SettingsWindow::showSpeechSection() {
    // The section is the last of the form; a row shown just now lengthens
    // it only once the layout has run, on the next turn.
    auto toTheEnd = [this] { scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum()); };
    toTheEnd();
    QTimer::singleShot(0, this, toTheEnd);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Fonts and styles are final once shown.
    fitHeight();
}

void SettingsWindow::store(const std::optional<std::string>& key) {
    const AiSettings settings = ai();
    try {
        settings.save(key);
    } catch (const std::exception& e) {
        status_->setText(QString::fromStdString(reported(e)));
        refresh();
        return;
    }
    saved_ = settings.key().has_value();
    key_->clear();
    status_->setText(key ? "Chave guardada. Teste a conexão." : "Chave apagada.");
    refresh();
}

void SettingsWindow::testConnection() {
    testing_ = true;
    refresh();
    ai().ping(this, [this](bool ok, const std::string& text) {
        if (ok)
            status_->setText("Conectado: o Claude respondeu \"" + QString::fromStdString(text).left(40) + "\".");
        else
            status_->setText(QString::fromStdString(text));
        testing_ = false;
        refresh();
    });
}

void SettingsWindow::saveAddress() {
    const std::string address = address_->text().trimmed().toStdString();
    Defaults defaults = services_.settings ? Defaults(*services_.settings) : Defaults();
    if (address.empty()) {
        defaults.remove(AiSettings::localURLKey());
        localStatus_->setText("Endereço de volta ao padrão, " + qtext(kDefaultAddress) + ".");
    } else if (!llm::isLoopback(address)) {
        localStatus_->setText("O modelo local precisa de um endereço neste computador (127.0.0.1).");
        refresh();
        return;
    } else {
        defaults.setText(AiSettings::localURLKey(), address);
        localStatus_->setText("Endereço guardado.");
    }
    defaults.sync();
    AiSettingsChanges::instance().announce();
    address_->setText(QString::fromStdString(address));
    refresh();
}

SpeechSettings SettingsWindow::speech() const { return SpeechSettings(services_.settings); }

void SettingsWindow::buildSpeech(QVBoxLayout* form) {
    const SpeechSettings settings = speech();
    QVBoxLayout* fala = section("Fala", form, this);

    auto* languageLine = new QHBoxLayout;
    idiomaPadrao_ = new QComboBox(this);
    idiomaPadrao_->setObjectName("idiomaPadrao");
    idiomaPadrao_->setFont(sistema(13));
    idiomaPadrao_->setMinimumWidth(210);
    for (const LanguageName& language : projectLanguages)
        idiomaPadrao_->addItem(qtext(language.name), qtext(language.code));
    const int chosen = idiomaPadrao_->findData(QString::fromStdString(settings.defaultLanguage()));
    // A language set by hand outside the list still shows as itself.
    if (chosen < 0) idiomaPadrao_->addItem(QString::fromStdString(settings.defaultLanguage()),
                                           QString::fromStdString(settings.defaultLanguage()));
    idiomaPadrao_->setCurrentIndex(chosen < 0 ? idiomaPadrao_->count() - 1 : chosen);
    languageLine->addWidget(fieldTitle("Idioma da fala", this));
    languageLine->addWidget(idiomaPadrao_);
    languageLine->addStretch(1);
    fala->addLayout(languageLine);
    fala->addWidget(sentence("O idioma dos projetos novos. Cada projeto troca o seu na aba Legendas, em Idioma da fala.",
                             11, Marca::texto2, this));

    auto* recogniserLine = new QHBoxLayout;
    const std::string size = settings.recogniserSize();
    baixarFala_ = new BotaoDoPainel("Baixar o reconhecimento de fala" + (size.empty() ? QString() : " (" + qtext(size) + ")"),
                                    this);
    baixarFala_->setObjectName("baixarFala");
    cancelarFala_ = new BotaoDoPainel("Cancelar", this);
    cancelarFala_->setObjectName("cancelarFala");
    cancelarFala_->hide();
    modeloFala_ = sentence({}, 12, Marca::texto, this);
    modeloFala_->setObjectName("modeloFala");
    recogniserLine->addWidget(baixarFala_);
    recogniserLine->addWidget(modeloFala_, 1);
    recogniserLine->addWidget(cancelarFala_);
    fala->addLayout(recogniserLine);
    connect(baixarFala_, &QAbstractButton::clicked, this, [this] { downloadRecogniser(); });
    connect(cancelarFala_, &QAbstractButton::clicked, this, [] { RecogniserDownload::shared().cancel(); });
    connect(&RecogniserDownload::shared(), &RecogniserDownload::changed, this, &SettingsWindow::downloadMoved);

    auto* addressLine = new QHBoxLayout;
    enderecoFala_ = new QLineEdit(this);
    enderecoFala_->setObjectName("enderecoFala");
    enderecoFala_->setPlaceholderText(qtext(kSpeechExample));
    enderecoFala_->setFont(sistema(13));
    enderecoFala_->setText(QString::fromStdString(settings.storedAddress().value_or("")));
    guardarFala_ = new BotaoDoPainel("Guardar", this);
    guardarFala_->setObjectName("guardarFala");
    addressLine->addWidget(fieldTitle("Servidor", this));
    addressLine->addWidget(enderecoFala_, 1);
    addressLine->addWidget(guardarFala_);
    fala->addLayout(addressLine);

    auto* formLine = new QHBoxLayout;
    formatoFala_ = new QComboBox(this);
    formatoFala_->setObjectName("formatoFala");
    formatoFala_->setFont(sistema(13));
    formatoFala_->setMinimumWidth(210);
    formatoFala_->addItem("whisper.cpp");
    formatoFala_->addItem("Compatível com a OpenAI");
    formatoFala_->setCurrentIndex(settings.openAI() ? 1 : 0);
    testarFala_ = new BotaoDoPainel("Testar o servidor", this);
    testarFala_->setObjectName("testarFala");
    girandoFala_ = makeGirando(this);
    formLine->addWidget(fieldTitle("Tipo", this));
    formLine->addWidget(formatoFala_);
    formLine->addStretch(1);
    formLine->addWidget(girandoFala_, 0, Qt::AlignVCenter);
    formLine->addWidget(testarFala_);
    fala->addLayout(formLine);
    statusFala_ = sentence({}, 12, Marca::texto, this);
    statusFala_->setObjectName("statusFala");
    fala->addWidget(statusFala_);

    auto* heardTitle = new QLabel("Idiomas que este computador reconhece", this);
    heardTitle->setFont(sistema(12, QFont::DemiBold));
    heardTitle->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    fala->addSpacing(2);
    fala->addWidget(heardTitle);
    auto* heard = new QWidget(this);
    heard->setObjectName("idiomasFala");
    idiomas_ = new QGridLayout(heard);
    idiomas_->setContentsMargins(0, 0, 0, 0);
    idiomas_->setHorizontalSpacing(18);
    idiomas_->setVerticalSpacing(6);
    fala->addWidget(heard);
    fala->addWidget(sentence(
        "A legenda, os cortes de vícios e repetições e o gancho precisam reconhecer a fala. Baixado uma vez, o "
        "reconhecimento de fala ouve quase todos os idiomas no computador, sem internet; sem ele, o pocketsphinx "
        "reconhece o inglês (pacote pocketsphinx-en-us). Um servidor whisper.cpp ou compatível com a OpenAI, quando "
        "indicado, reconhece todos os idiomas, e o áudio vai até ele.",
        11, Marca::texto2, this));
    ambienteFala_ = sentence({}, 11, Marca::texto2, this);
    ambienteFala_->setObjectName("ambienteFala");
    if (auto override = settings.addressOverride())
        ambienteFala_->setText("Nesta sessão vale o endereço de " + QString(SpeechSettings::addressVariable()) + ": " +
                               QString::fromStdString(*override) + ".");
    ambienteFala_->setVisible(!ambienteFala_->text().isEmpty());
    fala->addWidget(ambienteFala_);
    buildRecogniserOrigin(fala, settings);

    connect(idiomaPadrao_, &QComboBox::activated, this, [this](int index) {
        speech().setDefaultLanguage(idiomaPadrao_->itemData(index).toString().toStdString());
        refreshSpeech();
    });
    connect(formatoFala_, &QComboBox::activated, this, [this](int index) {
        speech().setOpenAI(index == 1);
        statusFala_->clear();
        refresh();
    });
    connect(guardarFala_, &QAbstractButton::clicked, this, [this] { saveSpeechAddress(); });
    connect(enderecoFala_, &QLineEdit::returnPressed, this, [this] { saveSpeechAddress(); });
    connect(testarFala_, &QAbstractButton::clicked, this, [this] { checkSpeechServer(); });
    refreshSpeech();
}

void SettingsWindow::buildRecogniserOrigin(QVBoxLayout* fala, const SpeechSettings& settings) {
    avancadoFala_ = new Abertura("Avançado", this);
    avancadoFala_->setObjectName("avancadoFala");
    fala->addSpacing(2);
    fala->addWidget(avancadoFala_);
    origemBloco_ = new QWidget(this);
    origemBloco_->setObjectName("origemBloco");
    auto* block = new QVBoxLayout(origemBloco_);
    block->setContentsMargins(20, 0, 0, 0);  // under the disclosure's title
    block->setSpacing(8);
    block->addWidget(sentence("Para baixar o reconhecimento de fala de um endereço seu (um espelho na sua rede, por "
                              "exemplo). Em branco, ele vem do endereço publicado.",
                              11, Marca::texto2, origemBloco_));
    auto* originLine = new QHBoxLayout;
    origemFala_ = new QLineEdit(origemBloco_);
    origemFala_->setObjectName("origemFala");
    origemFala_->setPlaceholderText("https://…/ggml-base.bin");
    origemFala_->setFont(sistema(13));
    origemFala_->setText(QString::fromStdString(settings.recogniserOrigin()));
    originLine->addWidget(fieldTitle("Endereço", origemBloco_));
    originLine->addWidget(origemFala_, 1);
    block->addLayout(originLine);
    auto* digestLine = new QHBoxLayout;
    resumoFala_ = new QLineEdit(origemBloco_);
    resumoFala_->setObjectName("resumoFala");
    resumoFala_->setPlaceholderText("64 dígitos hexadecimais");
    resumoFala_->setFont(sistema(13));
    resumoFala_->setText(QString::fromStdString(settings.recogniserDigest()));
    guardarOrigem_ = new BotaoDoPainel("Guardar", origemBloco_);
    guardarOrigem_->setObjectName("guardarOrigem");
    digestLine->addWidget(fieldTitle("SHA-256", origemBloco_));
    digestLine->addWidget(resumoFala_, 1);
    digestLine->addWidget(guardarOrigem_);
    block->addLayout(digestLine);
    origemStatus_ = sentence({}, 12, Marca::texto, origemBloco_);
    origemStatus_->setObjectName("origemStatus");
    origemStatus_->hide();
    block->addWidget(origemStatus_);
    fala->addWidget(origemBloco_);
    // Open from the start when an address of one's own is stored.
    avancadoFala_->setChecked(!origemFala_->text().isEmpty());
    origemBloco_->setVisible(avancadoFala_->isChecked());

    connect(avancadoFala_, &QAbstractButton::toggled, this, [this](bool open) {
        origemBloco_->setVisible(open);
        refresh();
    });
    // An address of one's own needs a digest of its own: said as it is typed.
    auto typed = [this] {
        const QString digest = resumoFala_->text().trimmed();
        static const QRegularExpression hex("^[0-9a-fA-F]{64}$");
        const bool needed = !origemFala_->text().trimmed().isEmpty() && !hex.match(digest).hasMatch();
        origemStatus_->setText(needed ? QString::fromUtf8(SpeechSettings::recogniserDigestNeeded()) : QString());
        origemStatus_->setVisible(needed);
    };
    connect(origemFala_, &QLineEdit::textEdited, this, typed);
    connect(resumoFala_, &QLineEdit::textEdited, this, typed);
    connect(guardarOrigem_, &QAbstractButton::clicked, this, [this] { saveRecogniserOrigin(); });
}

void SettingsWindow::saveRecogniserOrigin() {
    const std::string address = origemFala_->text().trimmed().toStdString();
    const std::string digest = resumoFala_->text().trimmed().toStdString();
    try {
        speech().setRecogniserOrigin(address, digest);
    } catch (const std::exception& e) {
        origemStatus_->setText(QString::fromStdString(reported(e)));
        origemStatus_->show();
        refresh();
        return;
    }
    origemFala_->setText(QString::fromStdString(address));
    resumoFala_->setText(QString::fromStdString(speech().recogniserDigest()));
    origemStatus_->setText(address.empty() ? "De volta ao endereço publicado."
                                           : "Endereço guardado: o próximo download vem dele.");
    origemStatus_->show();
    refreshSpeech();
}

void SettingsWindow::refreshRecogniser() {
    const SpeechSettings settings = speech();
    const std::string size = settings.recogniserSize();
    baixarFala_->setText("Baixar o reconhecimento de fala" + (size.empty() ? QString() : " (" + qtext(size) + ")"));
    const bool installed = settings.recogniserInstalled();
    const RecogniserDownload& download = RecogniserDownload::shared();
    const bool running = download.running();
    baixarFala_->setVisible(!installed && !running);
    cancelarFala_->setVisible(running);
    // A download started before this window opened shows where it is.
    if (running) modeloFala_->setText(QString::fromStdString(download.said()));
    else if (installed) modeloFala_->setText("O reconhecimento de fala está neste computador.");
}

void SettingsWindow::downloadRecogniser() { RecogniserDownload::shared().start(speech()); }

void SettingsWindow::downloadMoved() {
    const RecogniserDownload& download = RecogniserDownload::shared();
    if (download.running()) {
        refreshRecogniser();
        return;
    }
    if (download.installed()) refreshSpeech();
    else refreshRecogniser();
    modeloFala_->setText(QString::fromStdString(download.said()));
}

void SettingsWindow::refreshSpeech() {
    refreshRecogniser();
    while (QLayoutItem* item = idiomas_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* owner = idiomas_->parentWidget();
    const std::vector<SpeechSettings::Language> languages = speech().languages();
    for (std::size_t i = 0; i < languages.size(); ++i) {
        const SpeechSettings::Language& language = languages[i];
        auto* cell = new QWidget(owner);
        cell->setObjectName(QString::fromStdString("idioma-" + language.code));
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        const bool heard = language.by != SpeechSettings::Heard::none;
        auto* mark = new QLabel(cell);
        mark->setPixmap(Icons::pixmap(heard ? "checkmark" : "minus", 14, heard ? Marca::sucesso : Marca::texto3,
                                      devicePixelRatioF()));
        auto* name = new QLabel(qtext(language.name), cell);
        name->setFont(sistema(13));
        name->setStyleSheet(QString("color: %1;").arg((heard ? Marca::texto : Marca::texto2).name()));
        QString how = language.by == SpeechSettings::Heard::computer ? "no computador"
                      : language.by == SpeechSettings::Heard::server ? "pelo servidor"
                                                                      : "não reconhece";
        auto* by = new QLabel(how, cell);
        by->setObjectName("como");
        by->setFont(sistema(11));
        by->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
        line->addWidget(mark);
        line->addWidget(name);
        line->addWidget(by);
        line->addStretch(1);
        idiomas_->addWidget(cell, int(i / 2), int(i % 2));
    }
    refresh();
}

bool SettingsWindow::saveSpeechAddress() {
    const std::string address = enderecoFala_->text().trimmed().toStdString();
    try {
        speech().setAddress(address);
    } catch (const std::exception& e) {
        statusFala_->setText(QString::fromStdString(reported(e)));
        refresh();
        return false;
    }
    enderecoFala_->setText(QString::fromStdString(address));
    statusFala_->setText(address.empty() ? "Sem servidor: só o que este computador reconhece."
                                         : "Endereço guardado. Teste o servidor.");
    refreshSpeech();
    return !address.empty();
}

void SettingsWindow::checkSpeechServer() {
    // What is typed counts, as after "Guardar".
    if (enderecoFala_->text().trimmed().toStdString() != speech().storedAddress().value_or("") &&
        !saveSpeechAddress())
        return;
    checkingSpeech_ = true;
    statusFala_->setText("Testando o servidor…");
    refresh();
    speech().check(this, [this](bool, const std::string& text) {
        checkingSpeech_ = false;
        statusFala_->setText(QString::fromStdString(text));
        refresh();
    });
}

}  // namespace tovik::ui
