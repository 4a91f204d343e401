#pragma once
// The strip under the preview: playhead and length, the marked interval, the
// voice-over stop button, the output format, the safe-area guide and the
// enlarged preview, with play and pause laid over its centre. It keeps no
// state of its own; it redraws from the editor on each change it hears of.
#include <QWidget>

class QAbstractButton;
class QMenu;
class QTimer;

namespace tovik {
class Editor;
}

namespace tovik::ui {

class BotaoDoPainel;
class BotaoIcone;
class RotuloTabular;

class Transporte : public QWidget {
    Q_OBJECT
public:
    Transporte(Editor& ed, QWidget* parent = nullptr);

    // The parts, for the window's tests.
    RotuloTabular* tempo() const { return tempo_; }
    RotuloTabular* intervalo() const { return intervalo_; }
    BotaoDoPainel* pararVoz() const { return pararVoz_; }
    QAbstractButton* formato() const { return formato_; }
    QMenu* menuDeFormato() const { return menuDeFormato_; }
    BotaoIcone* areaSegura() const { return areaSegura_; }
    BotaoIcone* previaGrande() const { return previaGrande_; }
    QAbstractButton* tocar() const { return tocar_; }

    // Redraws everything from the editor and the preferences.
    void atualizar();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void atualizarVoz();
    void atualizarTocar();

    Editor& ed_;
    RotuloTabular* tempo_ = nullptr;
    RotuloTabular* intervalo_ = nullptr;
    BotaoDoPainel* pararVoz_ = nullptr;
    QTimer* contador_ = nullptr;
    QAbstractButton* formato_ = nullptr;
    QMenu* menuDeFormato_ = nullptr;
    BotaoIcone* areaSegura_ = nullptr;
    BotaoIcone* previaGrande_ = nullptr;
    QAbstractButton* tocar_ = nullptr;
};

}  // namespace tovik::ui
