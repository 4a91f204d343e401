/*
 * Draws titled groups of rows, maps a slider's whole positions onto a real range, and plays spoken
 * previews. A preview starts in `falar`, which first ends the one before, then waits for the
 * synthesis and plays its samples from memory. `parar` is the one place that cancels and tears
 * down, and the destructor uses it too.
 */
#include "ui/kit/sound_controls.h"

#include "editor/recording.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"

#include <QAudioSink>
#include <QBuffer>
#include <QLabel>
#include <QMediaDevices>
#include <QPainter>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace tovik::ui {

namespace {

// The rounded group behind a section's rows.
class GrupoDeSecao : public QWidget {
public:
    explicit GrupoDeSecao(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Marca::borda, 1));
        p.setBrush(Marca::superficie2);
        // The half-pixel inset keeps the 1 px border inside the widget: at a width of 100 the line
        // is centred on 0.5 and 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

}  // namespace

Secao::Secao(const QString& titulo, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!titulo.isEmpty()) column->addWidget(new RotuloDeSecao(titulo, this));
    auto* grupo = new GrupoDeSecao(this);
    corpo_ = new QVBoxLayout(grupo);
    corpo_->setContentsMargins(12, 10, 12, 10);
    corpo_->setSpacing(8);
    column->addWidget(grupo);
}

QLabel* Secao::legenda(const QString& texto) {
    auto* label = new TextoQuebrado(texto, corpo_->parentWidget());
    label->setFont(sistema(11));
    tom(label, "texto2");
    corpo_->addWidget(label);
    return label;
}

SliderReal::SliderReal(double minimum, double maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), minimo_(minimum), maximo_(maximum) {
    setRange(0, 1000);
    connect(this, &QSlider::valueChanged, this, [this] { emit valorMudou(valor()); });
}

double SliderReal::valor() const { return minimo_ + (maximo_ - minimo_) * value() / 1000.0; }

// Rounds to the nearest of 1000 steps, so in a range of 0.5 to 2 the value 1 lands on position 333
// and reads back as 0.9995. The range must not be empty, since its span is the divisor. A changed
// position emits `valorMudou` here too.
void SliderReal::setValor(double valor) {
    if (!std::isfinite(valor)) return;
    setValue(int(std::lround((std::clamp(valor, minimo_, maximo_) - minimo_) / (maximo_ - minimo_) * 1000)));
}

struct VozDePrevia::Estado {
    CancelToken fala;  // the running synthesis; a new preview gets a new one
    std::unique_ptr<QAudioSink> saida;
    std::unique_ptr<QBuffer> som;
    QByteArray amostras;
};

VozDePrevia::VozDePrevia(QObject* parent) : QObject(parent), estado_(std::make_unique<Estado>()) {}

// Members of `Estado` are destroyed last to first, the samples before the sink that plays them, so
// `parar` releases the sink and buffer beforehand.
VozDePrevia::~VozDePrevia() { parar(); }

void VozDePrevia::parar() {
    estado_->fala.cancel();  // a synthesis still running stops at its next block
    // The sink reads from the buffer, so it stops and goes first.
    if (estado_->saida) estado_->saida->stop();
    estado_->saida.reset();
    estado_->som.reset();
}

void VozDePrevia::falar(const tts::Request& pedido) {
    parar();
    ++falas_;
    estado_->fala = CancelToken();
    CancelToken fala = estado_->fala;
    // The editor synthesises on a worker; the samples play here, unless a
    // newer preview or `parar` came first.
    QCoro::connect(Recording::speakPreview(pedido, fala), this, [this, fala](std::optional<Recording::Spoken> dito) {
        // Tests the token this preview started with, as `estado_->fala` may already belong to a
        // newer one.
        if (!dito || fala.cancelled()) return;
        QAudioFormat format;
        format.setSampleRate(dito->sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return;
        Estado& e = *estado_;
        // Copies the samples, two bytes each, because `dito` ends with this call while the buffer
        // reads `amostras` throughout playback.
        e.amostras =
            QByteArray(reinterpret_cast<const char*>(dito->samples.data()), qsizetype(dito->samples.size() * 2));
        e.som = std::make_unique<QBuffer>(&e.amostras);
        e.som->open(QIODevice::ReadOnly);
        e.saida = std::make_unique<QAudioSink>(device, format);
        e.saida->start(e.som.get());
    });
}

}  // namespace tovik::ui
