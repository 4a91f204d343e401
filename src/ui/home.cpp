// The start screen.
#include "editor/editor.h"
#include "ui/controls.h"
#include "ui/marca.h"
#include "ui/screens.h"

#include <QVBoxLayout>

namespace tovik::ui {

// Stretches above and below keep the wordmark and the button in the middle of the window's height.
// The click handler holds the editor by reference, so the editor has to outlive this widget.
QWidget* makeHome(Editor& ed, QWidget* parent) {
    auto* home = new QWidget(parent);
    auto* layout = new QVBoxLayout(home);
    layout->addStretch(1);
    layout->addWidget(Marca::palavra(true, 14, home), 0, Qt::AlignCenter);
    auto* open = new BotaoPrincipal("Abrir…", home);
    QObject::connect(open, &QAbstractButton::clicked, home, [&ed] { ed.open(); });
    layout->addWidget(open, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return home;
}

}  // namespace tovik::ui
