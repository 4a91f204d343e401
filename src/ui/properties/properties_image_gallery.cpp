/*
 * Builds a popup card of preset tiles and feeds them a picture that arrives asynchronously. The
 * grid receives a callback that reads `still_`, so it sees whatever the member holds when it asks;
 * the card stores the picture first and changes the grid's key after. A caller constructs the
 * card, then calls `abrirSob`, which fixes the size before it works out the position.
 */
#include "ui/properties/properties_image_gallery.h"

#include "compose/filters.h"
#include "document/color_adjust.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "ui/kit/brand.h"
#include "ui/library/motion_thumb.h"

#include <QPainter>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace tovik::ui {

namespace {

// One group without a title: every preset in table order, its id its
// position written in decimal.
std::vector<GaleriaQuadro::Grupo> presetTiles() {
    GaleriaQuadro::Grupo grupo;
    const auto& presets = ColorAdjust::presets();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        GaleriaQuadro::Item item;
        // `pickedTile` parses this same decimal form back into a position, so both sides must
        // change together.
        item.id = std::to_string(i);
        item.nome = presets[i].name;
        // The adjustment is captured by value, so the closure outlives the loop; the two size
        // arguments are ignored.
        item.filtros = [adjust = presets[i].adjust](int, int) { return Composer::colorFilters(adjust); };
        grupo.itens.push_back(std::move(item));
    }
    return {std::move(grupo)};
}

}  // namespace

GaleriaDeFiltros::GaleriaDeFiltros(Editor& ed, const std::string& escolhido,
                                   std::function<void(const std::string&)> escolher, QWidget* owner)
    : QWidget(owner, Qt::Popup) {
    setObjectName("galeriaDeFiltros");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The card follows its grid's size hint and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The still arrives later; the tiles are drawn again once it is here.
    galeria_ = new GaleriaQuadro(
        presetTiles(), escolhido, [this] { return still_; }, false, std::move(escolher), this);
    galeria_->setObjectName("galeriaFiltro");
    layout->addWidget(galeria_);
    // With `this` as context, the continuation does not run once the card is destroyed.
    QCoro::connect(ed.previews().quadro(std::nullopt), this, [this](std::optional<Image> still) {
        if (!still || still->empty()) return;
        still_ = std::move(still);
        galeria_->setChave("quadro");
    });
}

void GaleriaDeFiltros::setEscolhido(const std::string& id) { galeria_->setEscolhido(id); }

void GaleriaDeFiltros::abrirSob(QWidget* anchor) {
    // The clamps below read width() and height(), so the size must be settled first.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    const QRect room = anchor->window()->geometry();
    // std::clamp needs its upper bound to be no smaller than the lower. A card 400 wide in a
    // window spanning 0 to 299 would give -101; the inner max raises that to 0, and the card
    // starts at the left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    move(at);
    show();
}

void GaleriaDeFiltros::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Marca::bordaForte, 1));
    p.setBrush(Marca::superficie);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole border inside
    // the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void GaleriaDeFiltros::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit fechado();
}

}  // namespace tovik::ui
