// The library's effects, filters, transitions and elements sections.
#include "ui/library_sections.h"

#include "editor/editor_types.h"
#include "ui/library.h"

namespace tovik::ui {

// The sections built here do not use the library they are handed: each names its own tab to
// absentSection and returns the widget that gives back, with `parent` passed on.
QWidget* makeEffectsSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::efeitos, parent); }

QWidget* makeFiltersSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::filtros, parent); }

QWidget* makeTransitionsSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::transicoes, parent); }

QWidget* makeElementsSection(Biblioteca&, QWidget* parent) { return absentSection(Aba::elementos, parent); }

}  // namespace tovik::ui
