#pragma once
// The look gallery of "Imagem e cor" on a floating card under its button:
// the colour presets as tiles, each drawn on a still of the clip under the
// playhead. Whatever hides the card (a click outside, Escape) reports it
// with `fechado`; picking a tile leaves it open.
#include "platform/image/image.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace tovik {
class Editor;
}

namespace tovik::ui {

class GaleriaQuadro;

class GaleriaDeFiltros : public QWidget {
    Q_OBJECT
public:
    // `escolhido` is the highlighted tile id ("" for none); `escolher` gets
    // the id of a picked tile. Owned by `owner`, it goes with it.
    GaleriaDeFiltros(Editor& ed, const std::string& escolhido, std::function<void(const std::string&)> escolher,
                     QWidget* owner);
    void setEscolhido(const std::string& id);
    GaleriaQuadro* galeria() const { return galeria_; }
    // Shows the card under `anchor`, kept inside its window.
    void abrirSob(QWidget* anchor);

signals:
    void fechado();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<Image> still_;
    GaleriaQuadro* galeria_;
};

}  // namespace tovik::ui
