#pragma once
// The library's sections, one maker per tab. Each returns the widget the
// panel shows under its header; the panel owns it and deletes it when the
// tab changes.
#include <QString>

class QWidget;

namespace tovik {
enum class Aba;
}

namespace tovik::ui {

class Biblioteca;

QWidget* makeMediaSection(Biblioteca& library, QWidget* parent);
QWidget* makeReadyMadeSection(Biblioteca& library, QWidget* parent);
QWidget* makeTextSection(Biblioteca& library, QWidget* parent);
QWidget* makeAudioSection(Biblioteca& library, QWidget* parent);
QWidget* makeEffectsSection(Biblioteca& library, QWidget* parent);
QWidget* makeFiltersSection(Biblioteca& library, QWidget* parent);
QWidget* makeTransitionsSection(Biblioteca& library, QWidget* parent);
QWidget* makeElementsSection(Biblioteca& library, QWidget* parent);

}  // namespace tovik::ui
