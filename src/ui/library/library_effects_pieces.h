#pragma once
// What the library's effects, filters, transitions and elements sections
// work out from the project, the selection and the playhead, and the few
// pieces they are built from. The sections keep no copy of the project:
// each of these reads the Editor's project when called.
#include "document/color_adjust.h"
#include "document/enums.h"
#include "document/project.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QWidget;

namespace tovik {
class Editor;
}

namespace tovik::ui::galerias {

// The clip the effects section acts on: the selected clip, else the one
// under the playhead; none without clips or with the playhead past the end.
std::optional<int> alvoDosEfeitos(const Editor& ed);

// The cut the transitions section acts on, as the index of the clip that
// begins at it: a selected clip after the first, else the cut at the end of
// the clip under the playhead, else the last cut; none under two clips.
std::optional<int> corte(std::optional<int> selected, std::optional<int> underPlayhead, int clips);
std::optional<int> corteDaBiblioteca(const Editor& ed);

// Where the playhead goes after a transition is put at cut `i`: 0.6 s
// before the cut, within the video.
double antesDoCorte(const Project& p, int i);

// The preset gallery's chosen id: the position of the first preset equal
// to the colour (none counting as neutral), or the empty text.
std::string presetEscolhido(const std::optional<ColorAdjust>& color);
// Whether the look has a strength to set: a LUT, or a cube look that is
// not one of the photo effects.
bool temForca(const std::optional<ColorAdjust>& color);

// The symbol of each transition's tile and each scene card's tile.
std::string_view iconeDaTransicao(Transition t);
std::string_view iconeDaCena(CardKind kind);

// Small tertiary text that wraps: a section's hint.
QLabel* dica(const QString& text, QWidget* parent);
// A header line's text, medium weight.
QLabel* titulo(QWidget* parent);
// Tiles in the panel's grid of `columns` flexible columns, 10 px between rows.
QWidget* grade(const std::vector<QWidget*>& tiles, int columns, QWidget* parent);
// A headed group: a section heading over `content`, 10 px apart.
QWidget* grupo(const QString& heading, QWidget* content, QWidget* parent);

}  // namespace tovik::ui::galerias
