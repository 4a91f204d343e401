#include "ui/kit/brand.h"

#include "ui/kit/look.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstdlib>

namespace tovik::ui::Marca {

std::filesystem::path resources() {
    if (const char* set = std::getenv("MERVEX_RESOURCES"); set && *set) return set;
    std::filesystem::path program = QCoreApplication::applicationDirPath().toStdString();
    return program.parent_path() / "share" / "mervex";
}

QWidget* palavra(bool escuro, double altura, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAccessibleName("TOVIK Mervex");
    label->setAlignment(Qt::AlignCenter);
    const char* name = escuro ? "marca-palavra-escuro.png" : "marca-palavra-claro.png";
    QImage art(QString::fromStdString((resources() / name).string()));
    if (!art.isNull() && art.height() > 0) {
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

}  // namespace tovik::ui::Marca
