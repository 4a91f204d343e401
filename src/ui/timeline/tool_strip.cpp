/*
 * Builds the timeline's row of editing buttons, its notice text and its zoom controls, and wires
 * them to the Editor. A click goes straight to the editor's timeline, automatic-edit or sheet
 * object; the strip keeps no editing state of its own. What comes back travels the other way:
 * signals from the Editor and its Timeline run a single refresh function that reads the current
 * selection, marks, notice and zoom and sets the widgets from them. The zoom slider is the one
 * control written from both sides, so refresh silences it while moving it. The small widget
 * classes only paint and measure themselves.
 */
#include "ui/timeline/tool_strip.h"
#include "editor/auto_edit.h"
#include "editor/timeline.h"

#include "ui/timeline/speed_panel.h"

#include "editor/editor.h"
#include "editor/sheets.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/timeline/timeline_scale.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace tovik::ui {

namespace {

// Shared by the strip and by the notice, which takes this less the two hairlines.
constexpr int kHeight = 34;
// QSlider holds whole numbers, so this sets how fine the zoom is. With a largest zoom of 50, one
// step multiplies the zoom by e^(ln 50 / 1000), about 1.004.
constexpr int kSliderSteps = 1000;

// The strip's surface with hairlines along its top and bottom edges.
class Faixa : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Marca::superficie);
        p.fillRect(QRect(0, 0, width(), 1), Marca::borda);
        p.fillRect(QRect(0, height() - 1, width(), 1), Marca::borda);
    }
};

// A 1 px vertical line in the middle of a 9 px box, which leaves 4 px of air on each side on top
// of the row's spacing.
class Separador : public QWidget {
public:
    explicit Separador(QWidget* parent) : QWidget(parent) { setFixedSize(9, 18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(4, 0, 1, height()), Marca::borda);
    }
};

// A plain button: symbol and label in medium weight, secondary text colour;
// white while hovered.
class BotaoSimples : public QAbstractButton {
public:
    // The text doubles as the accessible name, while the tooltip carries the longer explanation.
    BotaoSimples(std::string simbolo, const QString& texto, const QString& dica, QWidget* parent)
        : QAbstractButton(parent), simbolo_(std::move(simbolo)) {
        setText(texto);
        setToolTip(dica);
        setAccessibleName(texto);
        setFont(sistema(12, QFont::Medium));
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse(), so without it the highlight could stay behind or come late.
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
    }
    // The width adds the 16 px symbol, the 5 px gap and 6 px of padding at each end to the text.
    // paintEvent uses the same numbers (text starts at 6 + 16 + 5 = 27), so change both together.
    QSize sizeHint() const override { return {int(std::ceil(fontMetrics().horizontalAdvance(text()))) + 16 + 5 + 12, 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hot = underMouse() || isDown();
        if (hot) {
            p.setPen(Qt::NoPen);
            p.setBrush(Marca::campo);
            p.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, -1), 5, 5);
        }
        // The disabled colour is tested first, so a disabled button keeps it even under the
        // pointer.
        const QColor cor = !isEnabled() ? Marca::texto3 : hot ? Marca::texto : Marca::texto2;
        p.drawPixmap(QPointF(6, (height() - 16) / 2.0), Icons::pixmap(simbolo_, 16, cor, devicePixelRatioF()));
        p.setPen(cor);
        p.drawText(QRectF(6 + 16 + 5, 0, width() - 27, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    std::string simbolo_;
};

// The editor's last notice on one line, or two when it does not fit, cut
// with an ellipsis when longer still. The whole text is its tooltip, and a
// click on a cut notice shows it at once: hovering is not the only way to
// read the rest.
class Aviso : public QWidget {
public:
    explicit Aviso(QWidget* parent) : QWidget(parent) {
        setFont(sistema(11.5));
        // Ignored lets the layout hand over whatever width is left, so a long notice cannot push
        // the buttons apart or widen the window.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The row's 1 px margins at top and bottom keep the hairlines uncovered, and this height
        // fills exactly what remains between them.
        setFixedHeight(kHeight - 2);
    }
    void setTexto(const QString& texto) {
        texto_ = texto;
        // As rich text, so a long notice wraps in its tooltip instead of
        // running past the screen on one line.
        setToolTip(texto.isEmpty() ? QString() : "<p>" + texto.toHtmlEscaped() + "</p>");
        // The cursor depends on both the text and the width, so it is worked out again here and in
        // resizeEvent.
        apontar();
        update();
    }
    const QString& texto() const { return texto_; }
    // Whether the strip shows less than the whole text.
    bool cortado() const {
        // Follows the same tests as paintEvent and must stay in step with it. At 300 px wide, a
        // 280 px text fits on one line; a longer one whose remainder measures 220 px fits on two;
        // a remainder of 340 px is cut.
        const QFontMetrics metrics = fontMetrics();
        if (metrics.horizontalAdvance(texto_) <= width()) return false;
        if (height() < 2 * metrics.lineSpacing()) return true;
        return metrics.horizontalAdvance(resto()) > width();
    }

protected:
    void resizeEvent(QResizeEvent*) override { apontar(); }
    // On the release: a tooltip goes away at any press or release.
    void mouseReleaseEvent(QMouseEvent*) override {
        if (cortado()) QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip(), this);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Marca::texto2);
        const QFontMetrics metrics = fontMetrics();
        // Covers two cases: text that fits, which elidedText returns unchanged, and a widget too
        // low for two lines, where one elided line is all there is room for.
        if (metrics.horizontalAdvance(texto_) <= width() || height() < 2 * metrics.lineSpacing()) {
            p.drawText(rect(), Qt::AlignCenter, metrics.elidedText(texto_, Qt::ElideRight, width()));
            return;
        }
        const QString head = texto_.left(texto_.size() - resto().size()).trimmed();
        const QString tail = metrics.elidedText(resto(), Qt::ElideRight, width());
        // Centres the pair of lines: with 32 px of height and a line spacing of 15, the first
        // starts at 1.
        const int top = (height() - 2 * metrics.lineSpacing()) / 2;
        p.drawText(QRect(0, top, width(), metrics.lineSpacing()), Qt::AlignCenter, head);
        p.drawText(QRect(0, top + metrics.lineSpacing(), width(), metrics.lineSpacing()), Qt::AlignCenter, tail);
    }

private:
    // What the first line leaves for the second: the first breaks between words.
    QString resto() const {
        // Laid out with the widget's own font and width so that the break matches what is drawn.
        // One line is enough, since only the place where it ends matters. Callers come here only
        // after finding the text wider than the widget, so it is never empty.
        QTextLayout layout(texto_, font());
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(width());
        layout.endLayout();
        return texto_.mid(first.textLength()).trimmed();
    }
    void apontar() { setCursor(cortado() ? Qt::PointingHandCursor : Qt::ArrowCursor); }

    QString texto_;
};

// The buttons and the slider take their upper limit from TimelineScale, the same rule the
// timeline's scale clamps with, so neither can ask for a zoom the scale would cut down.
double limite(double duration) { return TimelineScale::maxZoom(duration); }

}  // namespace

// Undoes one zoomIn step unless a limit gets in the way: from 1.2 the division gives 0.8, which
// becomes 1, the whole project in view.
double zoomOut(double zoom) { return std::max(zoom / 1.5, 1.0); }
// For a 60 s project the limit is 50, so a zoom of 40 goes to 50 and not to 60.
double zoomIn(double zoom, double duration) { return std::min(zoom * 1.5, limite(duration)); }

// The strip belongs to `parent`, but its slots keep a bare pointer to `ed`, so the editor has to
// outlive the strip.
QWidget* makeToolStrip(Editor& ed, QWidget* parent) {
    auto* strip = new Faixa(parent);
    strip->setObjectName("faixaDaTimeline");
    strip->setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 1, 10, 1);
    row->setSpacing(2);
    // Adds each button to the row as it is made, so the order of the calls is the order on screen.
    // Using the strip as context ends the connection when the strip is destroyed. The lambda
    // captures by reference and must not be used after this function returns.
    auto icone = [&](const char* simbolo, const char* nome, const char* dica, auto acao) {
        auto* botao = new BotaoIcone(simbolo, QString::fromUtf8(nome), QString::fromUtf8(dica), strip);
        QObject::connect(botao, &QAbstractButton::clicked, strip, acao);
        row->addWidget(botao);
        return botao;
    };
    // The slots copy this pointer; capturing the function's locals by reference would leave them
    // dangling once it returns.
    Editor* e = &ed;
    icone("scissors", "Dividir", "Divide na agulha o trecho que está embaixo dela (Ctrl+B)", [e] { e->timeline().split(); });
    auto* apagar = icone("trash", "Apagar", "Apaga o que está selecionado na timeline (Delete)", [e] { e->timeline().deleteSelection(); });
    row->addWidget(new Separador(strip));
    icone("arrow.right.to.line", "Apagar até aqui", "Apaga do começo do trecho até a agulha (Q)", [e] { e->timeline().trimToPlayhead(true); });
    icone("arrow.left.to.line", "Apagar daqui", "Apaga da agulha até o fim do trecho (W)", [e] { e->timeline().trimToPlayhead(false); });
    icone("snowflake", "Congelar", "Congela a imagem por 1 segundo na agulha", [e] { e->timeline().freezeFrame(); });
    // Kept in a variable because the speed popover is anchored to it further down; the click
    // itself only asks the timeline to open the panel.
    auto* velocidade = icone("gauge.with.dots.needle.67percent", "Velocidade",
                             "Acelera ou deixa lento o trecho (de 0,1× a 10×) ou usa uma curva", [e] { e->timeline().abrirVelocidade(); });
    icone("flag", "Marcador", "Põe ou tira um marcador na agulha (M)", [e] { e->timeline().toggleMarker(); });
    icone("eraser", "Remover objeto", "Remover objeto: pinte o que quer tirar do vídeo e a IA reconstrói o fundo",
          [e] { e->sheets().setRemoverOpen(true); });
    row->addWidget(new Separador(strip));

    auto* cortes = new BotaoSimples("waveform.slash", "Cortes",
                                    "Tira as pausas, as frases recomeçadas e os vícios (\"né\", \"ahn\"). O ritmo fica à "
                                    "direita, em Cortes automáticos.",
                                    strip);
    auto* menu = new QMenu(cortes);
    menu->addAction("Cortar silêncios", strip, [e] { e->automatic().cutSilence(); });
    menu->addAction("Cortar repetições", strip, [e] { e->automatic().cutRetakes(); });
    menu->addAction("Cortar vícios de linguagem", strip, [e] { e->automatic().cutFillers(); });
    // popup() returns at once, where exec() would run a nested event loop. The menu appears 2 px
    // below the button's lower left corner.
    QObject::connect(cortes, &QAbstractButton::clicked, strip,
                     [cortes, menu] { menu->popup(cortes->mapToGlobal(QPoint(0, cortes->height() + 2))); });
    row->addWidget(cortes);
    auto* legendar = new BotaoSimples("captions.bubble", "Legendar",
                                      "Reconhece a fala e escreve a legenda (no computador, ou no servidor de Configurações › Fala)", strip);
    legendar->setObjectName("legendar");
    QObject::connect(legendar, &QAbstractButton::clicked, strip, [e] { e->automatic().autoCaptions(); });
    row->addWidget(legendar);
    row->addWidget(new Separador(strip));

    // The playhead time is read at the moment of the click, not when the button is built.
    icone("arrow.right.to.line.compact", "Marcar entrada", "Marca o começo de um intervalo na agulha (I)",
          [e] { e->timeline().setMarkIn(e->time()); });
    icone("arrow.left.to.line.compact", "Marcar saída",
          "Marca o fim do intervalo (O). Depois dá para apagar ou exportar só ele.", [e] { e->timeline().setMarkOut(e->time()); });
    auto* intervalo = icone("delete.backward", "Apagar intervalo",
                            "Apaga do vídeo o intervalo entre a entrada (I) e a saída (O)", [e] { e->timeline().removeMarked(); });

    // This stretch and the one after the notice centre it, and while the notice is hidden they
    // take up its room, so the zoom controls stay at the right end.
    row->addStretch(1);
    auto* aviso = new Aviso(strip);
    aviso->setObjectName("aviso");
    row->addWidget(aviso, 6);
    row->addStretch(1);

    icone("minus", "Afastar a timeline", "Mostra mais tempo na timeline (Ctrl+-)", [e] { e->timeline().setZoom(zoomOut(e->timeline().zoom())); });
    auto* slider = new QSlider(Qt::Horizontal, strip);
    slider->setObjectName("zoomDaTimeline");
    slider->setAccessibleName("Zoom da timeline");
    slider->setToolTip("Zoom da timeline. Também dá com pinça no trackpad.");
    slider->setFixedWidth(110);
    slider->setRange(0, kSliderSteps);
    slider->setStyleSheet(QString("QSlider::groove:horizontal { height: 3px; background: %1; border-radius: 1px; }"
                                  "QSlider::sub-page:horizontal { background: %2; border-radius: 1px; }"
                                  "QSlider::handle:horizontal { width: 12px; height: 12px; margin: -5px 0;"
                                  " border-radius: 6px; background: %3; }")
                              .arg(Marca::campo.name(), Marca::texto3.name(), Marca::texto.name()));
    row->addWidget(slider);
    icone("plus", "Aproximar a timeline", "Mostra mais detalhe na timeline (Ctrl+=)",
          [e] { e->timeline().setZoom(zoomIn(e->timeline().zoom(), e->project().duration())); });

    // The slider works on the logarithm of the zoom, 0 … ln(limite).
    QObject::connect(slider, &QSlider::valueChanged, strip, [e, slider](int value) {
        if (slider->signalsBlocked()) return;
        // The limit is computed on each change because it follows the project's length. For 200 s
        // it is 100, so position 500 gives e^(ln 100 × 0.5) = 10 and position 0 gives 1.
        const double top = std::log(limite(e->project().duration()));
        e->timeline().setZoom(std::exp(top * value / kSliderSteps));
    });

    // The speed panel opens under its button while the editor's flag is set.
    bindSpeedPopover(ed, velocidade);

    // Reads everything afresh whichever signal arrived, so the order of the signals does not
    // matter and running it twice is harmless.
    auto refresh = [e, apagar, intervalo, aviso, slider] {
        apagar->setEnabled(!e->selectedIDs().empty() || e->selectedCaption().has_value());
        // Both ends are needed before there is an interval to remove.
        intervalo->setEnabled(e->timeline().markIn().has_value() && e->timeline().markOut().has_value());
        aviso->setTexto(e->notice() ? QString::fromStdString(*e->notice()) : QString());
        aviso->setVisible(e->notice().has_value());
        const double top = std::log(limite(e->project().duration()));
        // Clamping keeps the logarithm between 0 and `top`, so the position stays within the
        // slider's range even if the stored zoom exceeds the limit of a project that has become
        // shorter.
        const double at = TimelineScale::clampZoom(e->timeline().zoom(), e->project().duration());
        // Without the block, setValue would emit valueChanged and write the zoom back rounded to a
        // slider step, altering a zoom set by the buttons or a pinch. The handle is still redrawn.
        slider->blockSignals(true);
        slider->setValue(top > 0 ? int(std::lround(std::log(at) / top * kSliderSteps)) : 0);
        slider->blockSignals(false);
    };
    // projectChanged belongs here because a new duration moves the zoom limit, and with it the
    // handle, even when the zoom stays the same.
    for (auto signal : {&Editor::selectionChanged, &Editor::alsoChanged, &Editor::selectedCaptionChanged,
                        &Editor::noticeChanged, &Editor::projectChanged})
        QObject::connect(&ed, signal, strip, refresh);
    for (auto signal : {&Timeline::markInChanged, &Timeline::markOutChanged, &Timeline::zoomChanged})
        QObject::connect(&ed.timeline(), signal, strip, refresh);
    // Signals report only later changes, so the first state has to be read by hand.
    refresh();
    return strip;
}

}  // namespace tovik::ui
