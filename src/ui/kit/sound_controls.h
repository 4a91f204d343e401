#pragma once
// Pieces the narration sheet and the recorder screen share: a titled group
// of form rows on the raised surface, a slider over a range of real
// numbers, and the spoken preview of a text.
#include "platform/tts/tts.h"

#include <QFrame>
#include <QSlider>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace tovik::ui {

// A form section: an optional small heading over a rounded group.
class Secao : public QWidget {
    Q_OBJECT
public:
    Secao(const QString& titulo, QWidget* parent = nullptr);
    QVBoxLayout* corpo() const { return corpo_; }
    // A caption line in the secondary colour, wrapped.
    QLabel* legenda(const QString& texto);

private:
    QVBoxLayout* corpo_;
};

// A horizontal slider over [minimum, maximum] in steps of 1/1000 of the range.
class SliderReal : public QSlider {
    Q_OBJECT
public:
    SliderReal(double minimum, double maximum, QWidget* parent = nullptr);
    double valor() const;
    void setValor(double valor);

signals:
    void valorMudou(double valor);

private:
    double minimo_, maximo_;
};

// Speaks a text aloud without recording it. The editor synthesises the
// voice on a worker and it plays through the default audio output; `parar`
// cuts it at once and stops the synthesis at its next block, also when the
// owner goes.
class VozDePrevia : public QObject {
    Q_OBJECT
public:
    explicit VozDePrevia(QObject* parent = nullptr);
    ~VozDePrevia() override;
    void falar(const tts::Request& pedido);
    void parar();
    // How many previews were started (for tests without a sound device).
    int falas() const { return falas_; }

private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
    int falas_ = 0;
};

}  // namespace tovik::ui
