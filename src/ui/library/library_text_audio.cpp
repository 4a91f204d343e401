// The library's text section (the audio section is in
// library_audio_section.cpp): a new text, the built-in text looks drawn on
// their sample, and the emojis. Every addition lands at the playhead; the
// section keeps no state and only calls the editor's overlay commands.
#include "document/text_presets.h"
#include "editor/editor.h"
#include "editor/overlays.h"
#include "ui/captions/style_gallery.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/library/library.h"
#include "ui/library/library_sections.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace tovik::ui {

// Named, so its helpers never meet another file's in a unity batch.
namespace text_section {
namespace {

// The ground under a look's sample: sRGB white level 0.22.
constexpr QColor kLookGround{56, 56, 56};
constexpr double kLookInsetX = 8;
constexpr double kLookInsetY = 10;
constexpr double kLookProportion = 2.2;

// A text look's sample image on its grey ground, fitted inside the insets.
// A look whose sample drew nothing stays an empty grey tile.
class LookSample : public QWidget {
public:
    LookSample(int position, QWidget* parent = nullptr) : QWidget(parent), position_(position) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), kLookGround);
        const auto& samples = textSamples();
        if (position_ >= int(samples.size()) || samples[size_t(position_)].isNull()) return;
        const QImage& sample = samples[size_t(position_)];
        const QRectF room = QRectF(rect()).adjusted(kLookInsetX, kLookInsetY, -kLookInsetX, -kLookInsetY);
        const QSizeF logical = sample.deviceIndependentSize();
        if (room.isEmpty() || logical.isEmpty()) return;
        const double fit = std::min(room.width() / logical.width(), room.height() / logical.height());
        const QSizeF shown = logical * fit;
        const qreal dpr = devicePixelRatioF();
        const QSize pixels = (shown * dpr).toSize();
        // Scaled once per size: a repaint only copies pixels.
        if (scaled_.size() != pixels && !pixels.isEmpty()) {
            scaled_ = sample.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled_.setDevicePixelRatio(dpr);
        }
        p.drawImage(QPointF(room.center().x() - shown.width() / 2, room.center().y() - shown.height() / 2), scaled_);
    }

private:
    int position_;
    QImage scaled_;
};

// One emoji alone on a rounded raised ground, filling its cell's width.
class EmojiButton : public QAbstractButton {
public:
    EmojiButton(const QString& emoji, const QString& nome, QWidget* parent) : QAbstractButton(parent) {
        setText(emoji);
        setAccessibleName(nome);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setToolTip(nome + ": põe o emoji grande na tela, na linha vermelha");
        QFont font = sistema(22);
        // The colour emoji font first, so every emoji (selectors included)
        // draws in colour rather than as a plain symbol of the text font.
        font.setFamilies({"Noto Color Emoji", font.family()});
        setFont(font);
        setMinimumWidth(10);
        setFixedHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {44, 38}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(ground, isDown() ? Marca::superficie2.darker(115)
                           : underMouse() ? Marca::campo
                                          : Marca::superficie2);
        p.setFont(font());
        p.setPen(Marca::texto);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

QVBoxLayout* block(QVBoxLayout* column, const QString& heading, QWidget* parent) {
    auto* group = new QVBoxLayout;
    group->setSpacing(10);
    group->addWidget(new RotuloDeSecao(heading, parent));
    column->addLayout(group);
    return group;
}

QGridLayout* grid(int columns, int between, int rows) {
    auto* g = new QGridLayout;
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(between);
    g->setVerticalSpacing(rows);
    for (int c = 0; c < columns; ++c) g->setColumnStretch(c, 1);
    return g;
}

}  // namespace

QWidget* build(Biblioteca& library, QWidget* parent) {
    Editor& ed = library.ed();
    auto* scroll = new rows::ScrollColumn("secaoTexto", "colunaTexto", 18, parent);
    QWidget* body = scroll->widget();
    QVBoxLayout* column = scroll->column();

    auto* novo = new BotaoDoPainel("Novo texto", body);
    novo->setObjectName("novoTexto");
    novo->setSimbolo("plus");
    novo->setCheio(true);
    novo->setToolTip("Põe um texto na linha vermelha e já abre para digitar (tecla T)");
    QObject::connect(novo, &QAbstractButton::clicked, body, [&ed] { ed.overlays().add(Overlay::Kind::text); });
    column->addWidget(novo);

    QVBoxLayout* looks = block(column, "Estilos prontos", body);
    QGridLayout* tiles = grid(Biblioteca::colunasDuas, Biblioteca::entreColunas, 10);
    const auto& all = TextPreset::all();
    for (int i = 0; i < int(all.size()); ++i) {
        auto* tile = new CartaoDeGaleria(qtext(all[size_t(i)].name), kLookProportion, new LookSample(i), body);
        tile->setObjectName(QString("estiloTexto%1").arg(i));
        QObject::connect(tile, &QAbstractButton::clicked, body, [&ed, i] { ed.overlays().applyTextLook(i); });
        tiles->addWidget(tile, i / Biblioteca::colunasDuas, i % Biblioteca::colunasDuas);
    }
    looks->addLayout(tiles);
    auto* note = new QLabel("Com um texto selecionado, o estilo vai para ele. Sem seleção, entra um texto novo nesse "
                            "estilo.",
                            body);
    note->setObjectName("notaEstilos");
    note->setWordWrap(true);
    note->setFont(sistema(11));
    note->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
    looks->addWidget(note);

    QVBoxLayout* emojis = block(column, "Emojis", body);
    constexpr int kEmojiColumns = 5;
    QGridLayout* buttons = grid(kEmojiColumns, 6, 6);
    const auto& list = Overlays::emojis();
    for (int i = 0; i < int(list.size()); ++i) {
        auto* button = new EmojiButton(qtext(list[size_t(i)]), qtext(Overlays::emojiNames()[size_t(i)]), body);
        button->setObjectName(QString("emoji%1").arg(i));
        QObject::connect(button, &QAbstractButton::clicked, body,
                         [&ed, emoji = list[size_t(i)]] { ed.overlays().addEmoji(emoji); });
        buttons->addWidget(button, i / kEmojiColumns, i % kEmojiColumns);
    }
    emojis->addLayout(buttons);
    column->addStretch(1);
    return scroll;
}

}  // namespace text_section

QWidget* makeTextSection(Biblioteca& library, QWidget* parent) { return text_section::build(library, parent); }

}  // namespace tovik::ui
