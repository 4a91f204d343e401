// The account on the window: the sign-in sheet (e-mail and password sent to
// the backend once, never kept) and the header's account control, a button
// while signed out and a menu with the e-mail and "Sair da conta" when in.
#include "editor/account.h"
#include "editor/editor.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/screens.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace tovik::ui {

namespace conta_ui {

// Links opened from the account go to the maker's https site only.
void abrirSite(const AccountLink& conta, const char* caminho) {
    const std::string site = conta.site();
    // An empty site, or one that does not start with https, makes the click do nothing and shows
    // no message. The test looks at the site alone, before the path is added, so an empty path
    // opens the site's front page.
    if (!site.starts_with("https://")) return;
    QDesktopServices::openUrl(QUrl(QString::fromStdString(site + caminho)));
}

// Gives the host shown under the sheet's title. A site that is empty, or that QUrl finds no host
// in, reads as "tovik". One written without a scheme falls in the second case, since QUrl takes it
// for a path.
QString dominio(const AccountLink& conta) {
    if (conta.site().empty()) return "tovik";
    auto site = QUrl(QString::fromStdString(conta.site()));
    return site.host().isEmpty() ? QString("tovik") : site.host();
}

QLabel* rotulo(const QString& text, double size, QColor color, QWidget* parent, QFont::Weight weight = QFont::Normal) {
    auto* label = new QLabel(text, parent);
    label->setFont(sistema(size, weight));
    label->setWordWrap(true);
    // QColor::name() writes #rrggbb, so a colour's transparency is lost on the way into the style
    // sheet.
    label->setStyleSheet(QString("color: %1;").arg(color.name()));
    return label;
}

QLabel* link(const QString& text, QWidget* parent) {
    // The "#" target leads nowhere. QLabel reports the click through linkActivated and the caller
    // decides what opens. The text goes into the HTML as it is, so it must be plain words without
    // markup.
    auto* label = new QLabel(QString("<a href=\"#\" style=\"color:%1; text-decoration:none;\">%2</a>").arg(Marca::cor.name(), text), parent);
    label->setTextFormat(Qt::RichText);  // our own link
    label->setFont(sistema(13));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Return signs in (when the fields allow it) instead of closing the sheet.
class FolhaDeEntrada : public Folha {
public:
    using Folha::Folha;
    // Empty until makeLoginSheet sets it. While it is empty, Return is still swallowed and does
    // nothing.
    std::function<void()> aoConfirmar;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The main key arrives as Key_Return and the keypad's as Key_Enter. Returning here keeps
        // both from QDialog, which would otherwise press its default button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (aoConfirmar) aoConfirmar();
            return;
        }
        Folha::keyPressEvent(event);
    }
};

}  // namespace conta_ui

// The sheet needs only the account link, so this overload takes it from the editor and the other
// one works without an editor.
QDialog* makeLoginSheet(Editor& ed, QWidget* parent) { return makeLoginSheet(ed.account().linkRef(), parent); }

QDialog* makeLoginSheet(std::shared_ptr<AccountLink> account, QWidget* parent) {
    using namespace conta_ui;
    // This reference serves only while the sheet is being built. The click handlers run after this
    // function has returned, so they capture the shared pointer instead.
    const AccountLink& conta = *account;
    auto* sheet = new FolhaDeEntrada("Conta TOVIK", 460, parent);
    sheet->setObjectName("login");
    auto* column = sheet->coluna();
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* badge = new QLabel(sheet);
    badge->setPixmap(Icons::icon("person.crop.circle.badge.checkmark", 34, Marca::cor).pixmap(40, 40));
    header->addWidget(badge, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(rotulo("Conta TOVIK", 17, Marca::texto, sheet, QFont::Bold));
    titles->addWidget(rotulo("A mesma do TOVIK Hub (" + dominio(conta) + ").", 13, Marca::texto2, sheet));
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto* email = new QLineEdit(sheet);
    email->setObjectName("email");
    email->setPlaceholderText("E-mail");
    auto* senha = new QLineEdit(sheet);
    senha->setObjectName("senha");
    senha->setPlaceholderText("Senha");
    senha->setEchoMode(QLineEdit::Password);
    column->addWidget(email);
    column->addWidget(senha);

    auto* erro = rotulo("", 12, Marca::perigo, sheet);
    // The line starts hidden and takes no room in the layout until the first failed sign-in shows
    // it.
    erro->setObjectName("erro");
    erro->hide();
    column->addWidget(erro);

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    auto* criar = link("Criar conta", sheet);
    auto* esqueci = link("Esqueci a senha", sheet);
    QObject::connect(criar, &QLabel::linkActivated, sheet, [account] { abrirSite(*account, "/cadastro"); });
    QObject::connect(esqueci, &QLabel::linkActivated, sheet, [account] { abrirSite(*account, "/login"); });
    row->addWidget(criar);
    row->addWidget(esqueci);
    row->addStretch(1);
    auto* cancelar = new BotaoDoPainel("Cancelar", sheet);
    cancelar->setObjectName("cancelar");
    auto* entrar = new BotaoPrincipal("Entrar", sheet);
    entrar->setObjectName("entrar");
    row->addWidget(cancelar);
    row->addWidget(entrar);
    column->addLayout(row);
    column->addWidget(rotulo("A senha vai direto para o TOVIK Hub e não fica guardada no computador; só a sessão, no "
                             "chaveiro do sistema.",
                             11, Marca::texto2, sheet));

    // The lambdas below capture by value, so each holds a copy of this pointer and all see one
    // flag. A plain bool would be frozen in each copy at the value it had when captured.
    auto entrando = std::make_shared<bool>(false);
    auto refresh = [=] {
        // Both fields need text and no request may be waiting for its answer. The text is not
        // trimmed, so a single space counts as filled in.
        entrar->setEnabled(!email->text().isEmpty() && !senha->text().isEmpty() && !*entrando);
        entrar->setText(*entrando ? "Entrando…" : "Entrar");
    };
    // The first call sets the button's state for the empty fields, before any textChanged arrives.
    refresh();
    QObject::connect(email, &QLineEdit::textChanged, sheet, refresh);
    QObject::connect(senha, &QLineEdit::textChanged, sheet, refresh);
    QObject::connect(cancelar, &QAbstractButton::clicked, sheet, [sheet] { sheet->reject(); });

    auto go = [=] {
        // Repeats the button's own test because Return calls this lambda directly and a disabled
        // button would not stop it. The flag also keeps a second Return from sending a second
        // request while the first is waiting.
        if (email->text().isEmpty() || senha->text().isEmpty() || *entrando) return;
        *entrando = true;
        // The busy state is set and shown before the request starts, so even an answer that came
        // at once would have the last word on the button.
        refresh();
        // The sign-in outlives the sheet: closing it does not cancel the request.
        account->entrar(email->text().toStdString(), senha->text().toStdString(), sheet,
                        [=](std::optional<std::string> failure) {
                            *entrando = false;
                            // The flag is cleared first, so this turns "Entrando…" back into
                            // "Entrar" and enables the button again if the fields still have text.
                            refresh();
                            // No value means the sign-in worked; otherwise the value is the
                            // message to show.
                            if (!failure) {
                                sheet->accept();
                            } else {
                                // The sheet stays open with both fields as they were, so the user
                                // can correct one and try again. The message remains until a later
                                // failure replaces it or the sheet closes.
                                erro->setText(QString::fromStdString(*failure));
                                erro->show();
                            }
                        });
    };
    QObject::connect(entrar, &QAbstractButton::clicked, sheet, go);
    // Return runs the same steps as the button. The stored copy holds the sheet by plain pointer,
    // so the sheet does not keep itself alive through it.
    sheet->aoConfirmar = go;
    return sheet;
}

namespace conta_ui {

// Shows the account's current state in the header. It keeps no copy of that state: each
// contaChanged makes montar() read the account again and build the whole control anew.
class ContaBotao : public QWidget {
public:
    ContaBotao(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed), conta_(ed.account().linkRef()) {
        setObjectName("contaBotao");
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        // The signal tells only of later changes, so the constructor calls montar() once itself.
        // With this widget as the context, the connection ends when the widget is destroyed.
        connect(conta_.get(), &AccountLink::contaChanged, this, [this] { montar(); });
        montar();
    }

private:
    void montar() {
        esvaziar(layout_);
        auto estado = conta_->estado();
        // No state means signed out, and the early return leaves the plain button as the only
        // control.
        if (!estado) {
            auto* button = new BotaoDoPainel("Entrar com a conta TOVIK", this);
            button->setObjectName("entrarConta");
            button->setSimbolo("person.crop.circle");
            button->setToolTip("A mesma conta do TOVIK Hub.");
            // Only the editor's sheet state is set here; this widget does not create the sheet.
            connect(button, &QAbstractButton::clicked, this, [this] { ed_.sheets().setLoginOpen(true); });
            layout_->addWidget(button);
            return;
        }
        auto* menuButton = new QToolButton(this);
        menuButton->setObjectName("menuConta");
        // A name that is absent or empty gives way to the e-mail. The reference points into
        // estado, which must therefore stay in scope while label is used.
        const std::string& label = estado->nome && !estado->nome->empty() ? *estado->nome : estado->email;
        menuButton->setText(QString::fromStdString(label));
        menuButton->setIcon(Icons::icon("person.crop.circle", 14, Marca::texto2));
        menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        menuButton->setFont(sistema(12, QFont::Medium));
        menuButton->setStyleSheet(QString("QToolButton { color: %1; border: none; background: transparent; padding: 2px 4px; }"
                                          "QToolButton::menu-indicator { image: none; }")
                                      .arg(Marca::texto2.name()));
        // setMenu() does not take ownership, so the button is made the menu's parent and the menu
        // is deleted with it.
        auto* menu = new QMenu(menuButton);
        menu->setObjectName("contaMenu");
        // A disabled row serves as a caption. It tells which account is in use when the button
        // shows a name instead of the e-mail.
        menu->addAction(QString::fromStdString(estado->email))->setEnabled(false);
        // The two actions capture their own share of the link, so they do not reach it through
        // this widget's member.
        auto conta = conta_;
        menu->addAction("Abrir o TOVIK Hub", this, [conta] { abrirSite(*conta, ""); });
        menu->addSeparator();
        menu->addAction("Sair da conta", this, [conta] { conta->sair(); });
        menuButton->setMenu(menu);
        layout_->addWidget(menuButton, 0, Qt::AlignRight);
    }

    Editor& ed_;
    std::shared_ptr<AccountLink> conta_;
    QHBoxLayout* layout_;
};

}  // namespace conta_ui

QWidget* makeContaBotao(Editor& ed, QWidget* parent) { return new conta_ui::ContaBotao(ed, parent); }

}  // namespace tovik::ui
