/*
 * Puts an update on offer on screen and starts its installation. The banner holds no copy of the
 * update's state: refresh() reads it anew from the shared AccountLink, once when the banner is
 * built and again at each atualizacaoChanged. A click goes through installUpdate() to the link,
 * which is handed a callback that quits the application.
 */
#include "ui/shell/update_ui.h"

#include "editor/account.h"
#include "editor/main_thread.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/shell/menu_table.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tovik::ui {

namespace atualizacao_ui {

QLabel* texto(const QString& text, double size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sistema(size, weight));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

class Banner : public QWidget {
public:
    // Sharing ownership keeps the link alive as long as the banner, which dereferences it in the
    // click handler and in refresh().
    Banner(std::shared_ptr<AccountLink> link, QWidget* parent) : QWidget(parent), link_(std::move(link)) {
        setObjectName("bannerAtualizacao");
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        auto* symbol = new QLabel(this);
        symbol->setPixmap(Icons::pixmap("arrow.down.circle", 16, Marca::texto2, devicePixelRatioF()));
        row->addWidget(symbol, 0, Qt::AlignVCenter);

        auto* stack = new QVBoxLayout;
        stack->setSpacing(2);
        // The texts start empty. The refresh() that ends the constructor fills them, so it has to
        // come after the last widget is created.
        titulo_ = texto({}, 12.5, QFont::Medium, Marca::texto, this);
        titulo_->setObjectName("tituloAtualizacao");
        notas_ = texto({}, 11.5, QFont::Normal, Marca::texto2, this);
        notas_->setWordWrap(true);
        // At most two lines of notes.
        notas_->setMaximumHeight(2 * QFontMetrics(notas_->font()).lineSpacing());
        erro_ = texto({}, 11.5, QFont::Normal, Marca::perigo, this);
        erro_->setObjectName("erroAtualizacao");
        erro_->setWordWrap(true);
        stack->addWidget(titulo_);
        stack->addWidget(notas_);
        stack->addWidget(erro_);
        row->addLayout(stack, 1);

        girando_ = makeGirando(this);
        andamento_ = texto({}, 11.5, QFont::Normal, Marca::texto2, this);
        andamento_->setObjectName("andamentoAtualizacao");
        atualizar_ = new BotaoDoPainel("Atualizar", this);
        atualizar_->setObjectName("atualizar");
        atualizar_->setToolTip(
            "Baixa a versão nova do TOVIK Hub, confere, fecha este app e abre o novo (os projetos ficam)");
        row->addWidget(girando_, 0, Qt::AlignVCenter);
        row->addWidget(andamento_, 0, Qt::AlignVCenter);
        row->addWidget(atualizar_, 0, Qt::AlignVCenter);
        connect(atualizar_, &QAbstractButton::clicked, this, [this] { installUpdate(*link_); });
        // With the banner as context object the connection ends when the banner is destroyed, even
        // if the link lives on.
        connect(link_.get(), &AccountLink::atualizacaoChanged, this, [this] { refresh(); });
        refresh();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Marca::borda, 1));
        p.setBrush(Marca::superficie2);
        // Half a pixel inwards, so the 1 px outline falls on whole pixels and is not cut at the
        // widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

private:
    void refresh() {
        const auto nova = link_->nova();
        setVisible(nova.has_value());
        // Without an offer the labels keep their old texts, unseen because the whole banner is
        // hidden.
        if (!nova) return;
        titulo_->setText("TOVIK Mervex " + QString::fromStdString(nova->versao) + " disponível");
        notas_->setText(nova->notas ? QString::fromStdString(*nova->notas) : QString());
        notas_->setVisible(nova->notas && !nova->notas->empty());
        const auto erro = link_->erroDaAtualizacao();
        erro_->setText(erro ? QString::fromStdString(*erro) : QString());
        // The error is shown whether or not an installation is running, so after a failure it can
        // stand beside the button for another try.
        erro_->setVisible(erro.has_value());
        // Spinner and progress text take the button's place during an installation, so a second
        // one cannot be started from this banner.
        const bool installing = link_->instalando().has_value();
        girando_->setVisible(installing);
        andamento_->setVisible(installing);
        andamento_->setText(textoDoAndamento(*link_));
        atualizar_->setVisible(!installing);
    }

    std::shared_ptr<AccountLink> link_;
    QLabel* titulo_;
    QLabel* notas_;
    QLabel* erro_;
    QWidget* girando_;
    QLabel* andamento_;
    BotaoDeTexto* atualizar_;
};

}  // namespace atualizacao_ui

void installUpdate(AccountLink& link) {
    link.instalar(onMainThread<>(QCoreApplication::instance(), [] {
        // The command is looked up when the callback runs, not at the click. Qt's own quit is used
        // when none is set.
        if (const auto& quit = appCommands().quit) quit();
        else QCoreApplication::quit();
    }));
}

void setAppHandOver(std::function<online::Entrega()> handOver) { AccountLink::setHandOver(std::move(handOver)); }

QString textoDoAndamento(const AccountLink& link) {
    const auto text = link.instalando();
    if (!text) return {};
    QString out = QString::fromStdString(*text);
    // Rounded down, so a nearly finished download does not read 100%: a share of 0.996 gives 99.6
    // and shows as 99%. An unknown share leaves the text without a number.
    if (auto share = link.progresso()) out += " " + QString::number(int(std::floor(*share * 100))) + "%";
    return out;
}

void conferirSemPressa(AccountLink& link) { link.conferir(false); }

QWidget* makeGirando(QWidget* parent) { return new Girando(parent, 14, Marca::texto2, 1.6); }

QWidget* makeUpdateBanner(std::shared_ptr<AccountLink> link, QWidget* parent) {
    // Callers must expect null here. Whether there is an updater is asked once, while the offer
    // itself is followed by the banner for as long as it lives.
    if (!link || !link->temAtualizacao()) return nullptr;
    return new atualizacao_ui::Banner(std::move(link), parent);
}

}  // namespace tovik::ui
