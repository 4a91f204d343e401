// The library panel's frame.
#include "editor/editor.h"
#include "ui/screens.h"

namespace tovik::ui {

QWidget* makeLibrary(Editor&, QWidget* parent) { return makeAbsentArea("A biblioteca chega numa próxima versão.", parent); }

}  // namespace tovik::ui
