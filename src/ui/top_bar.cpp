// The studio's top bar and tab rail.
#include "editor/editor.h"
#include "ui/screens.h"

namespace tovik::ui {

QWidget* makeTopBar(Editor&, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(48);
    return bar;
}

QWidget* makeRail(Editor&, QWidget* parent) {
    auto* rail = new QWidget(parent);
    rail->setFixedWidth(56);
    return rail;
}

}  // namespace tovik::ui
