#pragma once
// A gallery of tiles is one stop of the keyboard's walk, as a group of radio
// buttons is: Tab reaches one tile (the one that has the focus, else the
// chosen one, else the one the arrows left, else the first) and the arrows
// move between the tiles in their places on screen, the ring going along.
// The other tiles take no focus, so Tab goes past the gallery in one step.
class QWidget;

namespace tovik::ui {

// Makes the tiles that are direct children of `galeria` one stop. A tile is
// a button marked with the property "ladrilho"; a tile says it is the
// chosen one with the property "escolhido". Tiles added later join.
void galeriaDeUmaParada(QWidget* galeria);

// Whether `widget` is a tile of such a gallery: the arrows are its keys.
bool ladrilhoDeGaleria(const QWidget* widget);

}  // namespace tovik::ui
