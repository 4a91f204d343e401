#pragma once
// How fast one clip plays: a constant speed (a logarithmic slider and seven
// shortcut speeds) or one of the speed curves, each drawn as a small graph.
// The panel finds its clip afresh in the editor's project on every redraw
// and writes speed and curve straight into it, so each change reaches the
// editor's commit pause as one undo step; "Usar em todos os trechos" is an
// undo step of its own. Hosted by the speed popover and the inspector.
#include "document/enums.h"
#include "document/uuid.h"

#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QSlider;

namespace tovik {
class Editor;
}

namespace tovik::ui {

class Atalho;
class BotaoDoPainel;

// The speed a slider position stands for, given s = e^position: limited to
// 0.1–10 (0.1 for what is not a number), 1 within 0.05 of 1, otherwise
// rounded to two decimals below 1 and to one decimal from 1 up.
double velocidadeDoControle(double s);
// "%g×" with a decimal comma: 1×, 1,5×, 0,25×.
QString textoDaVelocidade(double speed);

// A speed curve as a line through its (position, rate) points over a dashed
// middle line at rate 1; rate 10 near the top, 0.1 near the bottom.
class GraficoDaCurva : public QWidget {
    Q_OBJECT
public:
    explicit GraficoDaCurva(std::vector<std::pair<double, double>> pontos, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<double, double>> pontos_;
};

class VelocidadeDoTrecho : public QWidget {
    Q_OBJECT
public:
    VelocidadeDoTrecho(Editor& ed, Uuid id, QWidget* parent = nullptr);

    // Shows another clip; the mode goes back to the clip's own.
    void setId(Uuid id);
    const Uuid& id() const { return id_; }
    // The mode the user picked: true for curves, false for constant speed.
    std::optional<bool> curva() const { return curva_; }

    // The parts, for tests.
    QAbstractButton* segmento(bool curva) const { return curva ? segCurva_ : segNormal_; }
    QSlider* slider() const { return slider_; }
    const std::vector<Atalho*>& atalhos() const { return atalhos_; }
    const std::vector<QAbstractButton*>& curvas() const { return curvas_; }
    QString cabecalho() const;
    QLabel* frase() const { return frase_; }
    BotaoDoPainel* usarEmTodos() const { return usarEmTodos_; }
    QWidget* controlesNormais() const { return normal_; }
    QWidget* controlesDeCurva() const { return curvaBox_; }

    // The shortcut speeds, in order.
    static const std::vector<double>& valoresDosAtalhos();

    void atualizar();
    // The shortcut chips in rows of `n` (all on one row by default); a
    // narrow host such as the inspector wraps them.
    void setAtalhosPorLinha(int n);

private:
    void escreverVelocidade(double value);
    void escolherCurva(SpeedCurve curve);
    void escolherModo(bool curva);
    void controleMovido(int position);

    Editor& ed_;
    Uuid id_;
    std::optional<bool> curva_;
    QWidget* conteudo_ = nullptr;
    QAbstractButton* segNormal_ = nullptr;
    QAbstractButton* segCurva_ = nullptr;
    QWidget* normal_ = nullptr;
    QWidget* curvaBox_ = nullptr;
    QWidget* cabecalho_ = nullptr;
    QSlider* slider_ = nullptr;
    std::vector<Atalho*> atalhos_;
    QGridLayout* atalhosGrade_ = nullptr;
    std::vector<QAbstractButton*> curvas_;
    QLabel* frase_ = nullptr;
    BotaoDoPainel* usarEmTodos_ = nullptr;
};

// Binds the speed popover to the editor's `velocidadeOpen`: while it is set
// a popover under `anchor` shows the speed panel of the selected clip (empty
// when the selection is no clip); closing it clears the flag.
void bindSpeedPopover(Editor& ed, QWidget* anchor);
// The popover open for `ed`, if any (tests).
QWidget* openSpeedPopover(const Editor& ed);

}  // namespace tovik::ui
