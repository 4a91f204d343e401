/*
 * Finds the picture folder, builds the word mark and does the contrast arithmetic for the palette.
 * `palavra` asks `resources` for the folder on each call and falls back to styled text when the
 * picture gives no usable image. `legivel` tries lighter and lighter mixes and lets `contraste`
 * judge each one, which in turn rests on `luminancia`. No state is kept between calls.
 */
#include "ui/kit/brand.h"

#include "ui/kit/look.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tovik::ui::Marca {

std::filesystem::path resources() {
    if (const char* set = std::getenv("MERVEX_RESOURCES"); set && *set) return set;
    // Beside the program's folder: build/src/share/tovik-mervex in a build,
    // /usr/share/tovik-mervex once installed in /usr/bin.
    std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
    std::filesystem::path beside = program.parent_path() / "share" / "tovik-mervex";
    // With an error code passed in, a failed lookup counts as "not a directory" instead of
    // throwing.
    std::error_code ignored;
    if (std::filesystem::is_directory(beside, ignored)) return beside;
    return "/usr/share/tovik-mervex";
}

QWidget* palavra(bool escuro, double altura, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAccessibleName("TOVIK Mervex");
    label->setAlignment(Qt::AlignCenter);
    const char* name = escuro ? "marca-palavra-escuro.png" : "marca-palavra-claro.png";
    QImage art(QString::fromStdString((resources() / name).string()));
    if (!art.isNull() && art.height() > 0) {
        // Scaled to device pixels, then marked with the ratio: at `altura` 20 and ratio 2 the
        // image is 40 pixels high and still takes up 20.
        const qreal ratio = label->devicePixelRatioF();
        QImage scaled = art.scaledToHeight(qRound(altura * ratio), Qt::SmoothTransformation);
        QPixmap pixmap = QPixmap::fromImage(scaled);
        pixmap.setDevicePixelRatio(ratio);
        label->setPixmap(pixmap);
        label->setFixedHeight(qRound(altura));
        label->setObjectName("palavraImagem");
        return label;
    }
    label->setText("TOVIK Mervex");
    label->setFont(sistema(altura * 1.1, QFont::Bold));
    label->setObjectName("palavraTexto");
    return label;
}

namespace {
double luminancia(QColor c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
}  // namespace

// The lighter colour always goes on top, so the order of arguments does not matter; white on black
// gives 1.05 / 0.05 = 21.
double contraste(QColor a, QColor b) {
    const double la = luminancia(a), lb = luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Goes up in steps of 1%, from the colour itself (t = 0) to pure white (t = 1), so a colour that
// already passes keeps its hue. A channel of 0.2 at t = 0.25 becomes 0.4. White is also the answer
// when no step reaches `razao`.
QColor legivel(QColor cor, QColor fundo, double razao) {
    for (int step = 0; step <= 100; ++step) {
        const double t = step / 100.0;
        const QColor mixed = QColor::fromRgbF(float(cor.redF() + (1 - cor.redF()) * t), float(cor.greenF() + (1 - cor.greenF()) * t),
                                              float(cor.blueF() + (1 - cor.blueF()) * t));
        if (contraste(mixed, fundo) >= razao) return mixed;
    }
    return QColor(Qt::white);
}

}  // namespace tovik::ui::Marca
