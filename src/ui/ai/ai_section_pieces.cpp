/*
 * Builds the widgets that the AI tab's sections share, so they look alike and carry names and
 * accessible names. A section first calls `coluna` for its layout, then hands that layout to
 * `botao` and `nota`, which take their parent widget from it and append what they make.
 * `textoDeFora` takes a parent widget instead and leaves the placing to its caller.
 */
#include "ui/ai/ai_section_pieces.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/sound_controls.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui::secao {

QVBoxLayout* coluna(QWidget* section, const QString& header) {
    // The same rounded group under its heading as the tab's other sections.
    auto* outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Secao(header, section);
    outer->addWidget(card);
    // `findChild` gives null when the card made no heading label; the naming is then skipped.
    if (auto* label = card->findChild<RotuloDeSecao*>()) {
        label->setObjectName("cabecalho");
        label->setAccessibleName(header);
    }
    return card->corpo();
}

BotaoDoPainel* botao(QVBoxLayout* column, const char* name, const QString& label, const QString& tip) {
    // The layout must already belong to a widget, or the button gets no parent here.
    auto* button = new BotaoDoPainel(label, column->parentWidget());
    button->setObjectName(name);
    button->setAccessibleName(label);
    // Our own constant texts: none looks like markup.
    if (!tip.isEmpty()) button->setToolTip(tip);
    column->addWidget(button, 0, Qt::AlignLeft);
    return button;
}

QLabel* nota(QVBoxLayout* column, const char* name, const QString& text) {
    auto* label = new QLabel(column->parentWidget());
    label->setObjectName(name);
    // Without this, Qt would guess the format and could read a tag in the text as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(sistema(10.5));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    column->addWidget(label);
    return label;
}

QLabel* textoDeFora(QWidget* parent, const char* name, const QFont& font, QColor colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    label->setFont(font);
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

}  // namespace tovik::ui::secao
