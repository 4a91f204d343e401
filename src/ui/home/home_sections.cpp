/*
 * Holds the strip of buttons that scrolls sideways and the two sections for references and client
 * requests, with the row that draws one request. The strip is filled in a fixed order, clear(),
 * add() for each button, then done(), and sets its own height from what it holds. The references
 * section reads its list directly and rebuilds its strip on a change signal. The requests section
 * asks the account for its list and gets it in a callback, so a running number tells a current
 * answer from an outdated one. Rows only emit signals; their section turns these into calls on the
 * account.
 */
#include "ui/home/home_sections.h"

#include "editor/account.h"
#include "editor/editor.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tovik::ui {

namespace {

// Set to plain text because it shows titles and subtitles taken from request data: with Qt's
// automatic format, something that looks like markup would be rendered instead of shown as
// written.
QLabel* plainLabel(const QString& text, double size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new TextoQuebrado(text, parent);
    label->setWordWrap(true);
    label->setFont(sistema(size, weight));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Text broken into at most `maxLines` lines at the widget's width, the last
// one ending in an ellipsis when more was left.
class LinhasLimitadas : public QWidget {
public:
    LinhasLimitadas(const QString& text, const QFont& font, const QColor& colour, int maxLines, QWidget* parent)
        : QWidget(parent), text_(text), colour_(colour), maxLines_(maxLines) {
        setFont(font);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag layouts do not ask heightForWidth(), and the text would keep the
        // height of its size hint at every width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The accessible name carries the whole text, also when the painted one ends in an
        // ellipsis.
        setAccessibleName(text);
    }
    const QString& text() const { return text_; }
    // The lines shown at `width`.
    QStringList lines(int width) const {
        QStringList out;
        // No width or no text gives no lines, and so a height of 0.
        if (width <= 0 || text_.isEmpty()) return out;
        QString flat = text_;
        // Line breaks become spaces, so paragraphs run on and do not use up the few lines. Layout
        // and mid() both work on this changed string, so their positions agree.
        flat.replace('\n', ' ');
        QTextLayout layout(flat, font());
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // On the last line allowed, everything from its start onwards is shortened to the
            // width, not just what the layout put there. With maxLines_ = 2 this happens when one
            // line is already in `out`; a rest that fits stays unchanged.
            if (out.size() == maxLines_ - 1) {
                const QString rest = flat.mid(line.textStart());
                out << fontMetrics().elidedText(rest.trimmed(), Qt::ElideRight, width);
                break;
            }
            out << flat.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return out;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Uses the same lines() and the same line spacing as paintEvent(), so the height asked for
        // is the height painted.
        return int(lines(width).size()) * fontMetrics().lineSpacing();
    }
    QSize sizeHint() const override {
        // Wide enough for the text on one line, but at most 560: a text 900 wide asks for 560 and
        // the height of its wrapped lines.
        const int width = std::min(fontMetrics().horizontalAdvance(text_) + 2, 560);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return {40, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(colour_);
        p.setFont(font());
        const int step = fontMetrics().lineSpacing();
        int y = 0;
        for (const QString& line : lines(width())) {
            p.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += step;
        }
    }

private:
    QString text_;
    QColor colour_;
    int maxLines_;
};

// Signed out gives no value; signed in gives the account's id, or an empty string while there is
// no state to read it from. Signed in without a state therefore still differs from signed out.
std::optional<std::string> accountKey(const AccountLink& link) {
    if (!link.entrou()) return std::nullopt;
    auto estado = link.estado();
    return estado ? estado->id : std::string();
}

}  // namespace

// --- FaixaRolavel ---

FaixaRolavel::FaixaRolavel(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    // Made without a parent; setWidget() at the end hands it to the scroll area.
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    layout_ = new QHBoxLayout(row_);
    layout_->setContentsMargins(0, 0, 0, 0);
    // The buttons are of one height: top-aligned, a row shrunk to them
    // never leaves one half outside.
    layout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidget(row_);
}

// Also removes the stretch that done() added. That item has no widget, and deleting a null pointer
// does nothing.
void FaixaRolavel::clear() {
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void FaixaRolavel::add(QWidget* button) {
    button->setParent(row_);
    layout_->addWidget(button, 0, Qt::AlignTop);
}

// Call it once after the last add(): the stretch has to be the last item, and the height is
// measured from the buttons present now.
void FaixaRolavel::done() {
    layout_->addStretch(1);
    fitHeight();
}

// A new width can make the scroll bar necessary or not, which changes the height needed.
void FaixaRolavel::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void FaixaRolavel::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    fitHeight();
}

void FaixaRolavel::fitHeight() {
    // Measured button by button: one not yet shown counts for nothing in the
    // row's own hint, and its font comes with the style sheet on polish.
    int tallest = 0, wide = 0;
    for (int i = 0; i < layout_->count(); ++i) {
        QWidget* button = layout_->itemAt(i)->widget();
        // The stretch at the end has no widget and takes no part in the sum.
        if (!button) continue;
        button->ensurePolished();
        const QSize hint = button->sizeHint();
        tallest = std::max(tallest, hint.height());
        // Spacing counts only between buttons, and a negative value from the layout counts as 0.
        // Widths of 100, 80 and 120 with a spacing of 6 give 100, 186, 312.
        wide += (wide > 0 ? std::max(layout_->spacing(), 0) : 0) + hint.width();
    }
    const bool overflow = wide > width();
    // Room for the horizontal bar is added only when the buttons are wider than the strip, so the
    // bar does not cover them.
    const int bar = overflow ? horizontalScrollBar()->sizeHint().height() + 4 : 0;
    const int height = tallest + bar;
    // Setting the height causes another resizeEvent(), which calls this again; the comparison ends
    // that round once the height is right.
    if (height != this->height()) setFixedHeight(height);
}

// --- ReferencesSection ---

ReferencesSection::ReferencesSection(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName("referencias");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    // The screen's own distance between a title and its row.
    stack->setSpacing(22);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel("Referências", this);
    title->setFont(sistema(13, QFont::DemiBold));
    title->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    head->addWidget(title, 0, Qt::AlignVCenter);
    head->addStretch(1);
    all_ = new BotaoDoPainel("Ver todas", this);
    all_->setObjectName("verTodas");
    connect(all_, &QAbstractButton::clicked, this, [this] { ed_.sheets().setReferenciasOpen(true); });
    head->addWidget(all_, 0, Qt::AlignVCenter);
    stack->addLayout(head);
    strip_ = new FaixaRolavel(this);
    stack->addWidget(strip_);
    connect(&ed_.templates(), &Templates::referenciaChanged, this, [this] { reload(); });
    // Filled at once, so the section is complete without a call from the screen.
    reload();
}

// Reads the list anew and rebuilds the strip. Only the first `shown` references get a button; the
// rest are reached through the button that opens the full sheet.
void ReferencesSection::reload() {
    referencias_ = ed_.templates().referencias();
    strip_->clear();
    for (std::size_t i = 0; i < referencias_.size() && i < shown; ++i) {
        const Referencia& r = referencias_[i];
        auto* button = new BotaoDoPainel(QString::fromStdString(r.nome), strip_);
        button->setObjectName("referencia");
        button->setSimbolo("eye");
        button->setToolTip(tooltip(r));
        // The handler shares ownership of its own copy, so it stays valid when a later reload
        // replaces referencias_.
        auto opened = std::make_shared<const Referencia>(r);
        connect(button, &QAbstractButton::clicked, this, [this, opened] { ed_.templates().setReferencia(opened); });
        strip_->add(button);
    }
    strip_->done();
    // Compared with the full number of references, not with the number of buttons shown.
    all_->setVisible(referencias_.size() >= allFrom);
    setVisible(!referencias_.empty());
}

// The first three entries of the summary, one "label: value" per line; fewer when the summary is
// shorter.
QString ReferencesSection::tooltip(const Referencia& referencia) {
    QStringList lines;
    for (const auto& [label, value] : referencia.resumo()) {
        if (lines.size() == 3) break;
        lines << QString::fromStdString(label) + ": " + QString::fromStdString(value);
    }
    return lines.join('\n');
}

// --- RequestsSection ---

RequestsSection::RequestsSection(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName("pedidos");
    // The title stays at index 0 and the request rows follow it; present() relies on this.
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 0);
    // As far apart as the screen's own sections: each row stands alone.
    rows_->setSpacing(22);
    title_ = new QLabel(this);
    title_->setObjectName("tituloPedidos");
    title_->setFont(sistema(13, QFont::DemiBold));
    title_->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    title_->setToolTip("O DRAV e os agentes mandam o vídeo bruto e o roteiro pelo TOVIK Hub: abra, edite e agende");
    rows_->addWidget(title_);
    // Hidden until present() gets a list with something in it. The constructor does not ask for
    // the list; whoever owns the section calls load().
    setVisible(false);
    AccountLink& link = ed_.account().link();
    // Remembered before connecting, so a change signal for the same account does not start a load.
    key_ = accountKey(link);
    connect(&link, &AccountLink::contaChanged, this, [this] { accountChanged(); });
}

void RequestsSection::accountChanged() {
    // Signing in, out or as someone else lists again; a renewed session of
    // the same account does not.
    auto key = accountKey(ed_.account().link());
    if (key == key_) return;
    key_ = std::move(key);
    load();
}

void RequestsSection::load() {
    // Each load takes a new number and its callback keeps it. If a second load starts while the
    // first is pending, the first answer arrives with 1 while generation_ is 2, and is ignored.
    const int generation = ++generation_;
    loading_ = true;
    ed_.account().listPedidos(this, [this, generation](std::vector<Pedido> pedidos) {
        if (generation != generation_) return;
        loading_ = false;
        present(std::move(pedidos));
        // Sent after present(), so a listener finds the new rows in place. An outdated answer
        // sends nothing.
        emit loaded();
    });
}

void RequestsSection::stop() {
    // The request itself is not cancelled here; raising the number makes its callback return
    // without touching the rows.
    ++generation_;
    loading_ = false;
}

// The row stays until the account calls back; the list is then read again, not edited here.
void RequestsSection::discard(const Pedido& pedido) {
    ed_.account().discardPedido(pedido.id, this, [this] { load(); });
}

void RequestsSection::present(std::vector<Pedido> pedidos) {
    pedidos_ = std::move(pedidos);
    // Index 1 is taken until only the title is left, since the remaining rows move up each time.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(1);
        if (QWidget* row = item->widget()) {
            // Hidden at once because the row has left the layout, but deleted only from the event
            // loop: it may be the very row whose signal is still being handled.
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    title_->setText("Pedidos da equipe (" + QString::number(pedidos_.size()) + ")");
    for (const Pedido& pedido : pedidos_) {
        auto* row = new PedidoRow(pedido, this);
        connect(row, &PedidoRow::openAsked, this, [this](const Pedido& p) { ed_.account().openPedido(p); });
        connect(row, &PedidoRow::discardAsked, this, [this](const Pedido& p) { discard(p); });
        rows_->addWidget(row);
    }
    // With no requests the whole section goes, title included.
    setVisible(!pedidos_.empty());
}

// --- PedidoRow ---

PedidoRow::PedidoRow(const Pedido& pedido, QWidget* parent) : QWidget(parent), pedido_(pedido) {
    setObjectName("pedido");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(12);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(Icons::pixmap("tray.and.arrow.down", 15, Marca::texto2, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* title = plainLabel(QString::fromStdString(pedido.titulo), 12.5, QFont::Medium, Marca::texto, this);
    title->setObjectName("tituloPedido");
    text->addWidget(title);
    auto* subtitle =
        plainLabel(QString::fromStdString(Account::subtitulo(pedido)), 11.5, QFont::Normal, Marca::texto2, this);
    subtitle->setObjectName("subtituloPedido");
    text->addWidget(subtitle);
    // The briefing may be absent or present but empty; in both cases no widget is added, so no gap
    // is left under the subtitle.
    if (pedido.briefing && !pedido.briefing->empty()) {
        auto* briefing = new LinhasLimitadas(QString::fromStdString(*pedido.briefing), sistema(11.5), Marca::texto3, 2, this);
        briefing->setObjectName("briefingPedido");
        text->addWidget(briefing);
    }
    // The text takes all the spare width, which pushes the button to the right edge.
    row->addLayout(text, 1);

    // Work already started on it goes on where it stopped.
    auto* open = new BotaoDoPainel(pedido.status == "editando" ? "Continuar" : "Abrir", this);
    open->setObjectName("abrirPedido");
    open->setToolTip("Baixa o vídeo do Hub e abre um projeto com o roteiro na aba IA; ao agendar, o pedido fica pronto");
    connect(open, &QAbstractButton::clicked, this, [this] { emit openAsked(pedido_); });
    row->addWidget(open, 0, Qt::AlignTop);
}

// Builds the menu without showing it. The menu deletes itself on closing, so a caller must not
// keep the pointer beyond that.
QMenu* PedidoRow::makeMenu() {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* discard = menu->addAction(Icons::icon("trash", 14, Marca::perigo), "Descartar o pedido");
    connect(discard, &QAction::triggered, this, [this] { emit discardAsked(pedido_); });
    return menu;
}

// popup() returns at once and does not wait for a choice, which is why the menu cannot be a local
// object here.
void PedidoRow::contextMenuEvent(QContextMenuEvent* event) { makeMenu()->popup(event->globalPos()); }

void PedidoRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Marca::borda, 1));
    p.setBrush(Marca::superficie2);
    // The half pixel on each side keeps the 1 px border sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace tovik::ui
