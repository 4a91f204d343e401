// The opening rows every item section shares.
#include "editor/editor.h"
#include "ui/properties/properties_items.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui {

// Empties the three selection states together, so no item, caption or additional selection stays
// behind.
void backToWholeVideo(Editor& ed) {
    ed.setSelection(std::nullopt);
    ed.setSelectedCaption(std::nullopt);
    ed.setAlso({});
}

// Stacks a row of icon, title and close button over the description. The box owns these widgets,
// so deleting it removes them all; the texts are set once, at construction.
QWidget* itemHeader(Editor& ed, const QString& title, const char* symbol, const QString& description,
                    QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("cabecalhoItem");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 8, 6);
    column->setSpacing(4);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    auto* icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(symbol, 15, Marca::texto, box->devicePixelRatioF()));
    auto* name = new QLabel(title, box);
    name->setObjectName("tituloItem");
    // Left to its default, QLabel guesses the format and could render a title that looks like HTML
    // as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setFont(sistema(13, QFont::DemiBold));
    auto* close = new BotaoIcone("xmark.circle.fill", "Fechar",
                                 "Volta às opções do vídeo inteiro (ou clique num espaço vazio da timeline)", box);
    close->setObjectName("fecharItem");
    // The lambda keeps a reference, so the editor must outlive the box; with the box as context,
    // the connection ends when it is destroyed.
    QObject::connect(close, &QAbstractButton::clicked, box, [&ed] { backToWholeVideo(ed); });
    row->addWidget(icon);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(close);
    column->addLayout(row);

    auto* about = new TextoQuebrado(description, box);
    about->setObjectName("descricaoItem");
    about->setFont(sistema(11));
    tom(about, "texto2");
    column->addWidget(about);
    return box;
}

}  // namespace tovik::ui
