// The library's elements section: a zoom, a shape or a frozen frame at the
// playhead, scene cards of six kinds, motions of six templates and the AI
// that lays motion cards over the whole video. Every tile calls one Editor
// command; nothing here follows the project, so the section is built once
// and never changes. The motion stills live in `MotionThumb`'s cache of the
// run, so a second visit shows them at once.
#include "ui/library/library_sections.h"

#include "document/enum_table.h"
#include "editor/editor.h"
#include "editor/motions.h"
#include "editor/overlays.h"
#include "editor/timeline.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/library/library.h"
#include "ui/library/library_effects_pieces.h"
#include "ui/library/motion_thumb.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui {

namespace {

CartaoDeGaleria* symbolTile(const QString& title, std::string_view symbol, const QString& tip, const QString& name) {
    auto* tile = new CartaoDeGaleria(title, 1.3, new AmostraDeIcone(std::string(symbol), Marca::texto2));
    tile->setObjectName(name);
    if (!tip.isEmpty()) tile->setToolTip(tip);
    return tile;
}

class ElementsSection : public rows::ScrollColumn {
public:
    ElementsSection(Editor& ed, QWidget* parent)
        : rows::ScrollColumn("secaoElementos", "colunaElementos", 18, parent), ed_(ed) {
        auto* zoom = symbolTile("Zoom", "plus.magnifyingglass",
                                "Aproxima a imagem na linha vermelha (seco ou suave, a partir do rosto)", "elementoZoom");
        connect(zoom, &QAbstractButton::clicked, this, [this] { ed_.overlays().add(Overlay::Kind::zoom); });
        auto* shape = symbolTile("Forma", "circle.dashed", "Círculo, seta ou linha que aparece se desenhando",
                                 "elementoForma");
        connect(shape, &QAbstractButton::clicked, this, [this] { ed_.overlays().add(Overlay::Kind::shape); });
        auto* freeze = symbolTile("Congelar", "snowflake", "Congela a imagem por 1 segundo na linha vermelha",
                                  "elementoCongelar");
        connect(freeze, &QAbstractButton::clicked, this, [this] { ed_.timeline().freezeFrame(); });
        column()->addWidget(galerias::grupo(
            "Câmera", galerias::grade({zoom, shape, freeze}, Biblioteca::colunasTres, widget()), widget()));

        std::vector<QWidget*> cards;
        for (const auto& kind : enumCases<CardKind>) {
            auto* tile = symbolTile(qtext(kind.name), galerias::iconeDaCena(kind.value), {},
                                    QString("cena_%1").arg(qtext(kind.raw)));
            connect(tile, &QAbstractButton::clicked, this, [this, k = kind.value] { ed_.overlays().addCard(k); });
            cards.push_back(tile);
        }
        column()->addWidget(
            galerias::grupo("Cenas animadas", galerias::grade(cards, Biblioteca::colunasTres, widget()), widget()));

        auto* motions = new QWidget(widget());
        auto* motionColumn = new QVBoxLayout(motions);
        motionColumn->setContentsMargins(0, 0, 0, 0);
        motionColumn->setSpacing(10);
        std::vector<QWidget*> tiles;
        // When the page that draws the stills cannot start, the tiles stay
        // grey: this line says why (the tiles still add their motions).
        auto* why = new QLabel(motions);
        why->setObjectName("motionSemPrevia");
        why->setTextFormat(Qt::PlainText);
        why->setWordWrap(true);
        why->setFont(sistema(11));
        why->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
        why->hide();
        for (const auto& kind : enumCases<MotionTemplate>) {
            auto* thumb = new MotionThumb(kind.value, MotionTheme::night);
            const auto say = [why](const QString& sentence) {
                why->setText("Sem prévia dos motions: " + sentence);
                why->show();
            };
            connect(thumb, &MotionThumb::failed, why, say);
            // An answer may have come while the thumb was made.
            if (!thumb->failure().isEmpty()) say(thumb->failure());
            // The tile holds the sample to its own shape.
            thumb->setMinimumHeight(0);
            thumb->setMaximumHeight(QWIDGETSIZE_MAX);
            auto* tile = new CartaoDeGaleria(qtext(kind.name), 0.9, thumb);
            tile->setObjectName(QString("motion_%1").arg(qtext(kind.raw)));
            tile->setToolTip(qtext(kind.tip));
            connect(tile, &QAbstractButton::clicked, this, [this, k = kind.value] { ed_.motion().addMotion(k); });
            tiles.push_back(tile);
        }
        motionColumn->addWidget(galerias::grade(tiles, Biblioteca::colunasDuas, motions));
        motionColumn->addWidget(why);
        auto* explain = new BotaoDoPainel("Montar pela fala", motions);
        explain->setObjectName("montarPelaFala");
        explain->setSimbolo("wand.and.stars");
        explain->setCheio(true);
        explain->setToolTip("A IA lê a fala e põe as cartelas onde cabem, com os itens entrando quando são falados");
        connect(explain, &QAbstractButton::clicked, this, [this] { ed_.motion().explain(); });
        motionColumn->addWidget(explain);
        column()->addWidget(galerias::grupo("Motions", motions, widget()));
        column()->addStretch(1);
    }

private:
    Editor& ed_;
};

}  // namespace

QWidget* makeElementsSection(Biblioteca& library, QWidget* parent) { return new ElementsSection(library.ed(), parent); }

}  // namespace tovik::ui
