/*
 * Shows a popup card with a text field and two buttons, places it near a rectangle of another
 * widget and reports the result. The constructor builds, sizes and places the card in that order,
 * since the place depends on the size. Clicks and the keys caught by the event filter both end in
 * accept() or cancel(), and these close the card; hideEvent() then emits `closed`, which therefore
 * follows `done` or `cancelled`.
 */
#include "ui/kit/inline_text.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovik::ui {

InlineText::InlineText(const QString& text, std::function<void(const QString&)> done, QWidget* anchor, QRectF bounds)
    : QWidget(anchor->window(), Qt::Popup), done_(std::move(done)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName("textoNoQuadro");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    // Ties the card to its layout's size hint, so it grows and shrinks when fitLines() changes the
    // field's height.
    column->setSizeConstraint(QLayout::SetFixedSize);

    field_ = new QPlainTextEdit(this);
    field_->setPlaceholderText("Texto");
    field_->setPlainText(text);
    field_->setFont(sistema(13));
    field_->setFixedWidth(280);
    field_->setTabChangesFocus(true);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setStyleSheet(QString("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                  " border-radius: 6px; padding: 2px 4px; }")
                              .arg(Marca::campo.name(), Marca::texto.name(), Marca::bordaForte.name()));
    field_->installEventFilter(this);
    // Connected after setPlainText(), so the starting text doesn't trigger it; the direct call
    // below covers that.
    connect(field_, &QPlainTextEdit::textChanged, this, &InlineText::fitLines);
    column->addWidget(field_, 0, Qt::AlignRight);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto* cancel = new BotaoDoPainel("Cancelar", this);
    auto* ok = new BotaoPrincipal("OK", this);
    connect(cancel, &QAbstractButton::clicked, this, &InlineText::cancel);
    connect(ok, &QAbstractButton::clicked, this, &InlineText::accept);
    row->addWidget(cancel);
    row->addWidget(ok);
    column->addLayout(row);
    fitLines();
    adjustSize();

    // Under the box, or above it when the room below is short; inside the window.
    const QRect room = anchor->window()->geometry();
    QPoint at = anchor->mapToGlobal(QPointF(bounds.center().x() - width() / 2.0, bounds.bottom() + 6).toPoint());
    if (at.y() + height() > room.bottom())
        at.setY(anchor->mapToGlobal(QPointF(0, bounds.top() - 6 - height()).toPoint()).y());
    // The inner max keeps the upper limit from falling below the lower one, which std::clamp does
    // not allow. In a window 200 wide at x 100, a 304-wide card gives max(100, 299 - 304) = 100
    // and sits at the left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    move(at);
}

void InlineText::accept() {
    // `done` may rebuild the box that opened the card; the card is the window's.
    if (done_) done_(field_->toPlainText());
    close();
}

void InlineText::cancel() {
    emit cancelled();
    close();
}

void InlineText::fitLines() {
    // One to four lines as wrapped; more scroll.
    int wrapped = 0;
    // A block with no laid-out lines still counts as one, so empty paragraphs take up room.
    for (QTextBlock b = field_->document()->begin(); b.isValid(); b = b.next())
        wrapped += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    const int shown = std::clamp(wrapped, 1, 4);
    field_->setVerticalScrollBarPolicy(wrapped > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const double margins = field_->document()->documentMargin() * 2 + field_->frameWidth() * 2 + 4;
    field_->setFixedHeight(int(std::ceil(shown * QFontMetricsF(field_->font()).lineSpacing() + margins)));
}

bool InlineText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Return is left to the field, which breaks the line; the plain key must be stopped
        // here or it would do the same.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void InlineText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Marca::bordaForte, 1));
    p.setBrush(Marca::superficie2);
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels and isn't cut at the
    // edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void InlineText::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    field_->setFocus(Qt::PopupFocusReason);
    field_->moveCursor(QTextCursor::End);
}

// Hiding is the one point common to OK, Cancel and a click outside.
void InlineText::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit closed();
}

}  // namespace tovik::ui
