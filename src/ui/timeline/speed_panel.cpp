/*
 * Edits the speed of one clip, either a constant factor or a curve, in a panel that can also float
 * in a popover. Input goes one way: a control writes to the project through the editor,
 * projectChanged calls atualizar(), and that reads the clip again and sets the controls from it.
 * The panel keeps the clip's id and looks the clip up for each use, since the clip may have been
 * removed. The mode picked by hand is the one thing it remembers outside the project. The popover
 * follows the editor's selection, and its visibility is tied in both directions to a flag in
 * Sheets.
 */
#include "ui/timeline/speed_panel.h"
#include "editor/timeline.h"

#include "document/number_text.h"
#include "editor/clip_copy_rules.h"
#include "editor/editor.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/tabular.h"
#include "ui/kit/text.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace tovik::ui {

namespace {

// The slider's ends: the double logarithms of 0.1 and of 10.
const double kLogMin = std::log(0.1);
// The ends are symmetric around log 1 = 0, so normal speed sits in the exact middle of the slider,
// at position 5000.
const double kLogMax = std::log(10.0);
// Positions of the slider; fine enough that a drag feels continuous.
constexpr int kPassos = 10000;


// Linear search by id, with null when the clip is gone. The pointer leads into the project's own
// list, so it must not be kept across an edit.
const Clip* achar(const Project& p, const Uuid& id) {
    for (const Clip& c : p.clips)
        if (c.id == id) return &c;
    return nullptr;
}

// Equal distances on the slider multiply the speed by equal factors. Position 7500 is halfway from
// 1× to 10× and gives log 1.151, a speed of about 3.16.
double posicaoParaLog(int position) { return kLogMin + (kLogMax - kLogMin) * position / kPassos; }
// The inverse, rounded to the nearest position: a speed of 2 has log 0.693 and lands on 6505.
// Speeds outside 0.1 to 10 fall outside the range here, and QSlider limits them in setValue().
int logParaPosicao(double v) { return static_cast<int>(std::lround((v - kLogMin) / (kLogMax - kLogMin) * kPassos)); }

// "Velocidade" and the value, on one baseline.
class Cabecalho : public QWidget {
public:
    explicit Cabecalho(QWidget* parent) : QWidget(parent) {
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(valorFonte()).height())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setValor(const QString& valor) {
        valor_ = valor;
        // The text is painted, not held in a label, so the accessible name has to carry it for
        // screen readers.
        setAccessibleName("Velocidade " + valor);
        update();
    }
    const QString& valor() const { return valor_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const QFont rotulo = sistema(12);
        const QFont valor = valorFonte();
        // Centres the line of the larger font: with height 24, ascent 19 and descent 5 the
        // baseline is at 19. The small label shares it, so both texts stand on one line.
        const double baseline = (height() + QFontMetricsF(valor).ascent() - QFontMetricsF(valor).descent()) / 2;
        p.setPen(Marca::texto2);
        p.setFont(rotulo);
        p.drawText(QPointF(0, baseline), "Velocidade");
        p.setPen(Marca::texto);
        // Starts at the width minus the measured text, so the value ends at the right edge.
        desenharTabular(p, valor, width() - larguraTabular(valor, valor_), baseline, valor_);
    }

private:
    static QFont valorFonte() { return sistema(20, QFont::DemiBold); }
    QString valor_;
};

// One curve: its graph over its name.
class TileDaCurva : public QAbstractButton {
public:
    TileDaCurva(SpeedCurve curve, QWidget* parent) : QAbstractButton(parent) {
        setToolTip(qtext(tip(curve)));
        setAccessibleName(qtext(name(curve)));
        setText(qtext(name(curve)));
        setCursor(Qt::PointingHandCursor);
        // Repaints when the pointer enters or leaves, which the underMouse() test in paintEvent()
        // depends on.
        setAttribute(Qt::WA_Hover);
        setMinimumWidth(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(sistema(11));
        grafico_ = new GraficoDaCurva(curvePoints(curve), this);
        // Lets clicks and hovering on the graph reach the button below it.
        grafico_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Uses the metrics of the font set above, so setFont() has to come first.
        setFixedHeight(kGrafico + 3 + fontMetrics().height());
    }
    // The selected state is set from outside and not by the click, so the tile shows what the
    // project holds.
    void setEscolhida(bool escolhida) {
        escolhida_ = escolhida;
        setAccessibleDescription(escolhida ? "selecionado" : "");
        update();
    }
    bool escolhida() const { return escolhida_; }
    QSize sizeHint() const override { return {80, height()}; }

protected:
    // The graph is inset by 2 px on each side, which leaves the frame painted by the button
    // visible around it.
    void resizeEvent(QResizeEvent*) override { grafico_->setGeometry(2, 2, width() - 4, kGrafico - 4); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(0, 0, width(), kGrafico);
        p.setPen(Qt::NoPen);
        p.setBrush(underMouse() && !escolhida_ ? Marca::campo : Marca::superficie2);
        p.drawRoundedRect(box, 6, 6);
        const double line = escolhida_ ? 1.5 : 1;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(escolhida_ ? QColor(Qt::white) : Marca::borda, line));
        // The outline is moved inwards by half its thickness to stay inside the box. For the
        // selected tile that is 0.75 px, and the corner radius shrinks from 6 to 5.25 to match.
        p.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), 6 - line / 2, 6 - line / 2);
        p.setPen(escolhida_ ? Marca::texto : Marca::texto2);
        p.setFont(font());
        p.drawText(QRectF(0, kGrafico + 3, width(), height() - kGrafico - 3), Qt::AlignLeft | Qt::AlignTop,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

private:
    static constexpr int kGrafico = 44;
    GraficoDaCurva* grafico_;
    bool escolhida_ = false;
};

QLabel* rotulo(const QString& text, double size, QColor colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sistema(size));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

}  // namespace

// Turns a raw slider speed into a tidy one between 0.1 and 10. Steps are hundredths below 1 and
// tenths above: 0.333 becomes 0.33 and 3.162 becomes 3.2.
double velocidadeDoControle(double s) {
    s = s >= 0.1 ? std::min(s, 10.0) : 0.1;  // NaN fails the comparison too
    // Close to normal speed the value snaps to exactly 1, so 0.96 and 1.04 both give 1, while 1.06
    // goes on to be rounded to 1.1.
    if (std::abs(s - 1) < 0.05) return 1;
    const double scale = s < 1 ? 100 : 10;
    return std::round(s * scale) / scale;
}

QString textoDaVelocidade(double speed) { return qtext(factorText(speed)); }

GraficoDaCurva::GraficoDaCurva(std::vector<std::pair<double, double>> pontos, QWidget* parent)
    : QWidget(parent), pontos_(std::move(pontos)) {}

// Draws the curve on a logarithmic height around a dashed middle line, which stands for 1× because
// log10(1) is 0.
void GraficoDaCurva::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    QPen middle(Marca::bordaForte, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    middle.setDashPattern({3, 3});
    p.setPen(middle);
    p.drawLine(QPointF(6, h / 2), QPointF(w - 6, h / 2));
    if (pontos_.empty()) return;
    QPainterPath path;
    for (std::size_t i = 0; i < pontos_.size(); ++i) {
        const auto [position, rate] = pontos_[i];
        // Positions 0 to 1 span the width less 6 px on each side. Rates 10 and 0.1 end 5 px from
        // the top and bottom: at height 40 a rate of 10 is at y = 5, a rate of 2 at about 15.5.
        // Rates must be above zero for the logarithm.
        const QPointF at((w - 12) * position + 6, h / 2 - (h / 2 - 5) * std::log10(rate));
        i == 0 ? path.moveTo(at) : path.lineTo(at);
    }
    p.setPen(QPen(Marca::texto, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Lays the chips out again in rows of n: with seven chips and n = 4, four go in the first row and
// three in the second. Values below 1 count as 1, which also keeps the divisions below valid.
void VelocidadeDoTrecho::setAtalhosPorLinha(int n) {
    n = std::max(1, n);
    // Takes the chips out of the grid without deleting them, so they can be placed again.
    for (Atalho* chip : atalhos_) atalhosGrade_->removeWidget(chip);
    for (int i = 0; i < int(atalhos_.size()); ++i)
        atalhosGrade_->addWidget(atalhos_[size_t(i)], i / n, i % n, Qt::AlignLeft);
    // Clears the stretch left by an earlier layout, including the column just after a single full
    // row.
    for (int c = 0; c <= int(atalhos_.size()); ++c) atalhosGrade_->setColumnStretch(c, 0);
    atalhosGrade_->setColumnStretch(n, 1);  // the chips stay together at the left
}

// The order counts: atualizar() pairs the chip at an index with the value at the same index.
const std::vector<double>& VelocidadeDoTrecho::valoresDosAtalhos() {
    static const std::vector<double> values = {0.25, 0.5, 1, 1.5, 2, 3, 5};
    return values;
}

VelocidadeDoTrecho::VelocidadeDoTrecho(Editor& ed, Uuid id, QWidget* parent) : QWidget(parent), ed_(ed), id_(id) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An inner widget holds the controls, so that atualizar() can hide them when the clip is
    // missing while the panel's own visibility stays with whoever embeds it.
    conteudo_ = new QWidget(this);
    outer->addWidget(conteudo_);
    auto* column = new QVBoxLayout(conteudo_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // 1. Mode picker.
    auto* trilho = new Segmentos(conteudo_);
    trilho->setAccessibleName("Modo");
    segNormal_ = trilho->adicionar("Normal");
    segCurva_ = trilho->adicionar("Curva");
    connect(segNormal_, &QAbstractButton::clicked, this, [this] { escolherModo(false); });
    connect(segCurva_, &QAbstractButton::clicked, this, [this] { escolherModo(true); });
    column->addWidget(trilho);

    // 2a. Constant speed.
    normal_ = new QWidget(conteudo_);
    auto* rows = new QVBoxLayout(normal_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    cabecalho_ = new Cabecalho(normal_);
    rows->addWidget(cabecalho_);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(8);
    sliderRow->addWidget(rotulo("0,1×", 10, Marca::texto3, normal_));
    slider_ = new QSlider(Qt::Horizontal, normal_);
    slider_->setAccessibleName("Velocidade");
    slider_->setRange(0, kPassos);
    slider_->setSingleStep(kPassos / 200);
    slider_->setPageStep(kPassos / 20);
    slider_->setStyleSheet(QString("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                                   "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                                   "QSlider::handle:horizontal { background: white; width: 14px; height: 14px;"
                                   " margin: -5px 0; border-radius: 7px; }")
                               .arg(Marca::campo.name(), Marca::cor.name()));
    // valueChanged also fires when code moves the slider, not just the user. That is why
    // atualizar() blocks the slider's signals.
    connect(slider_, &QSlider::valueChanged, this, &VelocidadeDoTrecho::controleMovido);
    sliderRow->addWidget(slider_, 1);
    sliderRow->addWidget(rotulo("10×", 10, Marca::texto3, normal_));
    rows->addLayout(sliderRow);
    atalhosGrade_ = new QGridLayout;
    atalhosGrade_->setHorizontalSpacing(4);
    atalhosGrade_->setVerticalSpacing(4);
    for (double value : valoresDosAtalhos()) {
        auto* button = new Atalho(textoDaVelocidade(value), normal_);
        // The value is captured by copy, because the loop variable is gone by the time of the
        // click.
        connect(button, &QAbstractButton::clicked, this, [this, value] { escreverVelocidade(value); });
        atalhos_.push_back(button);
    }
    setAtalhosPorLinha(int(atalhos_.size()));
    rows->addLayout(atalhosGrade_);
    column->addWidget(normal_);

    // 2b. Curves, two rows of three.
    curvaBox_ = new QWidget(conteudo_);
    auto* grid = new QGridLayout(curvaBox_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    int k = 0;
    // Tiles are stored in the order of allCases(), and atualizar() relies on that same order to
    // mark the chosen one.
    for (SpeedCurve curve : allCases<SpeedCurve>()) {
        auto* tile = new TileDaCurva(curve, curvaBox_);
        connect(tile, &QAbstractButton::clicked, this, [this, curve] { escolherCurva(curve); });
        grid->addWidget(tile, k / 3, k % 3);
        curvas_.push_back(tile);
        ++k;
    }
    for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
    column->addWidget(curvaBox_);

    // 3. How long the clip lasts.
    frase_ = rotulo(QString(), 11, Marca::texto3, conteudo_);
    frase_->setWordWrap(true);
    column->addWidget(frase_);

    // 4. The same setting on every clip.
    usarEmTodos_ = new BotaoDoPainel("Usar em todos os trechos", conteudo_);
    usarEmTodos_->setToolTip("Leva esta velocidade (ou esta curva) para todos os trechos do vídeo");
    // The member pointer selects which setting is copied from this clip to the others.
    connect(usarEmTodos_, &QAbstractButton::clicked, this, [this] { ed_.timeline().applyToAll(id_, &ClipCopy::speed); });
    column->addWidget(usarEmTodos_, 0, Qt::AlignLeft);

    // Changes made elsewhere, such as undoing an edit, arrive here too and are shown like the
    // panel's own.
    connect(&ed_, &Editor::projectChanged, this, &VelocidadeDoTrecho::atualizar);
    atualizar();
}

void VelocidadeDoTrecho::setId(Uuid id) {
    if (id == id_) return;
    id_ = id;
    // Forgets the mode picked for the previous clip, so the new one opens in the mode it really
    // uses. The same id returns earlier and keeps the picked mode.
    curva_.reset();
    atualizar();
}

// The cast holds because the constructor puts a Cabecalho in this member.
QString VelocidadeDoTrecho::cabecalho() const { return static_cast<Cabecalho*>(cabecalho_)->valor(); }

// Sets every control from the clip as it is now and writes nothing back.
void VelocidadeDoTrecho::atualizar() {
    const Clip* clip = achar(ed_.project(), id_);
    conteudo_->setVisible(clip != nullptr);
    if (!clip) return;
    const bool temCurva = clip->curve.has_value();
    // A mode picked by hand wins; otherwise the page follows whether the clip has a curve.
    const bool modoCurva = curva_.value_or(temCurva);
    segNormal_->setChecked(!modoCurva);
    segCurva_->setChecked(modoCurva);
    normal_->setVisible(!modoCurva);
    curvaBox_->setVisible(modoCurva);

    const double speed = clip->speed.value_or(1);
    static_cast<Cabecalho*>(cabecalho_)->setValor(temCurva ? "Curva" : textoDaVelocidade(speed));
    {
        // Without the blocker, setValue() would call controleMovido() and write a rounded speed
        // during a refresh. A clip at 1.25 sits at position 5485, which reads back as 1.2503 and
        // would be stored as 1.3.
        const QSignalBlocker quiet(slider_);
        // A clip with a curve, or with no speed of its own, puts the handle in the middle, since
        // log 1 is 0.
        slider_->setValue(logParaPosicao(!temCurva && clip->speed ? std::log(*clip->speed) : 0.0));
    }
    slider_->setAccessibleDescription(textoDaVelocidade(speed));
    // Compared with a small tolerance, as the speeds are floating-point. With a curve set, no chip
    // is marked, even the one for 1×.
    for (std::size_t i = 0; i < atalhos_.size(); ++i)
        atalhos_[i]->setAtivo(!temCurva && std::abs(speed - valoresDosAtalhos()[i]) < 1e-9);
    const auto cases = allCases<SpeedCurve>();
    // An empty curve equals none of the cases, so a clip without a curve leaves the tiles
    // unmarked.
    for (std::size_t i = 0; i < curvas_.size(); ++i)
        static_cast<TileDaCurva*>(curvas_[i])->setEscolhida(clip->curve == cases[i]);

    frase_->setText(QString::fromStdString(clock(clip->end - clip->start) + " do vídeo ficam " +
                                           clock(clip->duration()) + " na timeline. A voz acompanha sem afinar."));
    // With a single clip there is no other to copy to.
    usarEmTodos_->setVisible(ed_.project().clips.size() >= 2);
}

void VelocidadeDoTrecho::escreverVelocidade(double value) {
    const Uuid id = id_;
    // The clip may have been removed since the panel was last filled; the request is then dropped.
    if (!achar(ed_.project(), id)) return;
    ed_.timeline().setClipSpeed(id, value);
}

void VelocidadeDoTrecho::escolherCurva(SpeedCurve curve) {
    const Uuid id = id_;
    if (!achar(ed_.project(), id)) return;
    ed_.editProject([&](Project& p) {
        for (Clip& c : p.clips)
            if (c.id == id) {
                // Choosing the curve the clip already has takes it off. As the constant speed is
                // cleared as well, the clip is then back at normal speed.
                c.curve = c.curve == curve ? std::nullopt : std::optional(curve);
                c.speed.reset();
                return;
            }
    });
}

// Changes the visible page only. The clip keeps its speed or curve until a value on the new page
// is chosen.
void VelocidadeDoTrecho::escolherModo(bool curva) {
    curva_ = curva;
    atualizar();
}

void VelocidadeDoTrecho::controleMovido(int position) {
    // For position 7500 the logarithm gives about 3.16, which is tidied to 3.2 before it is
    // written.
    escreverVelocidade(velocidadeDoControle(std::exp(posicaoParaLog(position))));
}

// --- The popover ---

namespace {

// A floating card under its anchor; whatever hides it clears the flag.
class Popover : public QWidget {
public:
    // A Qt::Popup closes itself on a click outside, without passing through the code that opened
    // it; hideEvent() reports that back.
    Popover(Editor& ed, QWidget* anchor) : QWidget(anchor->window(), Qt::Popup), ed_(ed) {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedWidth(320);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 14, 14, 14);
        // Makes the card follow its layout's size, so it grows and shrinks as the panel switches
        // between pages.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        std::optional<Uuid> clip = clipSelecionado();
        painel_ = new VelocidadeDoTrecho(ed, clip.value_or(Uuid()), this);
        // The card's width less the two 14 px side margins.
        painel_->setFixedWidth(320 - 28);
        painel_->setVisible(clip.has_value());
        layout->addWidget(painel_);
        connect(&ed, &Editor::selectionChanged, this, [this] {
            std::optional<Uuid> clip = clipSelecionado();
            // The id is set before the panel is shown, so it does not appear with the previous
            // clip's values.
            if (clip) painel_->setId(*clip);
            painel_->setVisible(clip.has_value());
            adjustSize();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Marca::bordaForte, 1));
        p.setBrush(Marca::superficie);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // The test stops a circle: clearing the flag makes the bound handler close the card, and a
        // close that began with the flag finds it already cleared.
        if (ed_.sheets().velocidadeOpen()) ed_.sheets().setVelocidadeOpen(false);
    }

private:
    // Gives the selected id only if a clip of that id is in the project, so a selection that names
    // no clip yields nothing.
    std::optional<Uuid> clipSelecionado() const {
        const auto& id = ed_.selection();
        if (id && achar(ed_.project(), *id)) return id;
        return std::nullopt;
    }
    Editor& ed_;
    VelocidadeDoTrecho* painel_;
};

// The editor's address serves as the key. An entry stays after its card is deleted, but its
// QPointer then reads as null.
std::map<const Editor*, QPointer<QWidget>>& popovers() {
    static std::map<const Editor*, QPointer<QWidget>> open;
    return open;
}

}  // namespace

// Ties the flag in Sheets to a card under `anchor`. The connection ends with the anchor, but the
// editor is captured by reference and has to outlive it.
void bindSpeedPopover(Editor& ed, QWidget* anchor) {
    QPointer<QWidget> where = anchor;
    QObject::connect(&ed.sheets(), &Sheets::velocidadeOpenChanged, anchor, [&ed, where] {
        QPointer<QWidget>& open = popovers()[&ed];
        // A card that is still there is not opened a second time.
        if (ed.sheets().velocidadeOpen() && !open && where) {
            auto* popover = new Popover(ed, where);
            open = popover;
            // The size has to be settled before the position, because the limits below use the
            // card's width and height.
            popover->adjustSize();
            QPoint at = where->mapToGlobal(QPoint(0, where->height() + 4));
            const QRect room = where->window()->geometry();
            // Keeps the card within the window. In a window from x = 0 to 1279 a 320 px card
            // starts at 959 at most, so an anchor at 1100 is moved to 959. The inner max keeps the
            // limits in order when the window is narrower than the card, as std::clamp requires.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popover->width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - popover->height())));
            popover->move(at);
            popover->show();
        } else if (!ed.sheets().velocidadeOpen() && open) {
            // Closing also deletes the card, which empties the pointer in the map.
            open->close();
        }
    });
}

QWidget* openSpeedPopover(const Editor& ed) {
    // Uses find(), so asking about an editor that has had no popover adds no entry.
    auto it = popovers().find(&ed);
    return it == popovers().end() ? nullptr : it->second.data();
}

}  // namespace tovik::ui
