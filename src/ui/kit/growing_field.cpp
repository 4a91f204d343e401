/*
 * A text field whose fixed height follows its wrapped line count. Changes in the document's size
 * and in the widget's own size both lead to ajustarAltura, which counts lines, decides on the
 * scroll bar and sets the height. Return is caught before the editor sees it and handed to the
 * aoEnviar callback.
 */
#include "ui/kit/growing_field.h"

#include "ui/kit/look.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tovik::ui {

CampoCrescente::CampoCrescente(const QString& placeholder, QWidget* parent) : QPlainTextEdit(parent) {
    setPlaceholderText(placeholder);
    setFont(sistema(12));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { ajustarAltura(); });
    ajustarAltura();
}

void CampoCrescente::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Ctrl+Return sends as well, since only Shift and Alt are exempt. Without a callback the key
    // is still swallowed and adds no line.
    if (enter && !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
        if (aoEnviar) aoEnviar();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CampoCrescente::resizeEvent(QResizeEvent* event) {
    // A new width wraps the text anew, so the base class goes first and the lines are counted
    // after it.
    QPlainTextEdit::resizeEvent(event);
    ajustarAltura();
}

void CampoCrescente::ajustarAltura() {
    constexpr int kLinhas = 8;
    int lines = 0;
    // A block not laid out yet reports no lines and counts as one: blocks of 2, 1 and 0 lines make
    // 4.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? std::max(block.layout()->lineCount(), 1) : 1;
    // An empty field shows its whole example.
    if (document()->isEmpty() && !placeholderText().isEmpty() && viewport()->width() > 0) {
        const int width = viewport()->width() - int(2 * document()->documentMargin());
        const QRect shown = fontMetrics().boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap,
                                                       placeholderText());
        lines = std::max(lines, int(std::ceil(double(shown.height()) / fontMetrics().lineSpacing())));
    }
    // Past the last line it grows to, the field scrolls.
    setVerticalScrollBarPolicy(lines > kLinhas ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, kLinhas);
    // The look's border and padding (1 + 3 px each side), the document's
    // margin and a pixel of rounding each side.
    const int height = lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + 10;
    // Setting the height triggers another resizeEvent, which comes back here; the comparison ends
    // that loop.
    if (height != this->height()) setFixedHeight(height);
}

}  // namespace tovik::ui
