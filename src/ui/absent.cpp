// Screens of subsystems that are not in this build say so plainly, in the
// place where the user meets them, instead of showing a control that does
// nothing.
#include "ui/controls.h"
#include "ui/look.h"
#include "ui/marca.h"
#include "ui/screens.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tovik::ui {

QDialog* makeAbsentSheet(const QString& title, const QString& sentence, QWidget* parent) {
    auto* sheet = new QDialog(parent);
    sheet->setWindowTitle(title);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, sheet);
    heading->setFont(sistema(15, QFont::DemiBold));
    auto* text = new QLabel(sentence, sheet);
    text->setWordWrap(true);
    text->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    auto* ok = new BotaoPrincipal("OK", sheet);
    QObject::connect(ok, &QAbstractButton::clicked, sheet, &QDialog::accept);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignRight);
    sheet->setMinimumWidth(380);
    return sheet;
}

QWidget* makeAbsentArea(const QString& sentence, QWidget* parent) {
    auto* area = new QWidget(parent);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* text = new QLabel(sentence, area);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setFont(sistema(12));
    text->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
    layout->addWidget(text, 1);
    return area;
}

}  // namespace tovik::ui
