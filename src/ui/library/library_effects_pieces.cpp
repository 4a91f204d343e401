/*
 * Shared helpers for the library's galleries, holding no state beyond two constant icon tables.
 * One group turns the selection and the playhead into the clip or cut that an action applies to;
 * the selection goes first and an empty optional means there is no target. Another matches the
 * project's colour to a gallery id and tells whether it has a strength. The rest choose icon names
 * and build labels, grids and headed groups, whose widgets belong to the parent passed in.
 */
#include "ui/library/library_effects_pieces.h"

#include "compose/filters.h"
#include "editor/editor.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/library/library.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace tovik::ui::galerias {

std::optional<int> alvoDosEfeitos(const Editor& ed) {
    if (auto selected = ed.selectedClip()) return selected;
    // Past the end the playhead has no clip (and no source time); standing
    // on the very end it shows the last frame, so the last clip.
    if (!(ed.time() <= ed.project().duration() + 0.001)) return std::nullopt;
    return ed.trechoNaAgulha();
}

// Cut `i` lies between clips `i - 1` and `i`, so valid cuts run from 1 to `clips - 1`. With 3
// clips, a selected clip 2 gives cut 2. A selected clip 0 has no cut before it, so the playhead
// decides: on clip 0 it gives cut 1.
std::optional<int> corte(std::optional<int> selected, std::optional<int> underPlayhead, int clips) {
    if (selected && *selected > 0 && *selected < clips) return selected;
    if (underPlayhead && *underPlayhead >= 0 && *underPlayhead + 1 < clips) return *underPlayhead + 1;
    // Reached when the playhead is on the last clip or on none: the last cut is used. A single
    // clip has no cut.
    if (clips >= 2) return clips - 1;
    return std::nullopt;
}

std::optional<int> corteDaBiblioteca(const Editor& ed) {
    return corte(ed.selectedClip(), ed.trechoNaAgulha(), int(ed.project().clips.size()));
}

// Gives a time 0.6 before the cut, so the frames leading up to it are included. Clips lasting 4
// and 5 with cut 1 give 3.4; a first clip lasting 0.4 gives 0.
double antesDoCorte(const Project& p, int i) {
    double at = 0;
    for (int k = 0; k < i && k < int(p.clips.size()); ++k) at += p.clips[size_t(k)].duration();
    // The inner `max` keeps the upper limit from falling below zero, since `std::clamp` is
    // undefined when its limits are reversed.
    return std::clamp(at - 0.6, 0.0, std::max(0.0, p.duration()));
}

// Returns the position of the first preset equal to the colour, as text. A colour that equals none
// gives an empty id.
std::string presetEscolhido(const std::optional<ColorAdjust>& color) {
    const ColorAdjust current = color.value_or(ColorAdjust());
    const auto& presets = ColorAdjust::presets();
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i].adjust == current) return std::to_string(i);
    return {};
}

// A LUT is enough by itself, even beside a photo effect. Otherwise there must be a look, and it
// must not be a photo effect.
bool temForca(const std::optional<ColorAdjust>& color) {
    if (!color) return false;
    if (color->lut) return true;
    return color->look && !Composer::isPhotoEffect(*color->look);
}

std::string_view iconeDaTransicao(Transition t) {
    // Built on the first call and kept. The views returned point at string literals, so callers
    // may hold them.
    static const std::map<Transition, std::string_view> table = {
        {Transition::dissolve, "circle.lefthalf.filled"},
        {Transition::fade, "moon.fill"},
        {Transition::flash, "bolt.fill"},
        {Transition::blur, "drop.fill"},
        {Transition::light, "sun.max.fill"},
        {Transition::zoom, "plus.magnifyingglass"},
        {Transition::zoomThrough, "arrow.up.left.and.arrow.down.right"},
        {Transition::slide, "arrow.left.arrow.right"},
        {Transition::push, "arrow.right.to.line"},
        {Transition::spin, "arrow.triangle.2.circlepath"},
        {Transition::shake, "waveform.path"},
        {Transition::wipeLeft, "arrow.left.square"},
        {Transition::wipeRight, "arrow.right.square"},
        {Transition::wipeUp, "arrow.up.square"},
        {Transition::wipeDown, "arrow.down.square"},
        {Transition::iris, "circle.dashed"},
        {Transition::glitch, "square.stack.3d.forward.dottedline"},
    };
    auto found = table.find(t);
    // A transition without an entry gets a generic icon, so a new one still shows something until
    // it is added above.
    return found == table.end() ? std::string_view("square.split.2x1") : found->second;
}

std::string_view iconeDaCena(CardKind kind) {
    static const std::map<CardKind, std::string_view> table = {
        {CardKind::title, "textformat.size"},       {CardKind::highlight, "highlighter"},
        {CardKind::list, "list.bullet"},            {CardKind::number, "number"},
        {CardKind::compare, "rectangle.split.2x1"}, {CardKind::lowerThird, "person.text.rectangle"},
    };
    auto found = table.find(kind);
    return found == table.end() ? std::string_view("rectangle") : found->second;
}

QLabel* dica(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Shows the text as written: characters such as < are not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sistema(11));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
    return label;
}

QLabel* titulo(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sistema(12.5, QFont::Medium));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    return label;
}

// `columns` must be above zero, as it divides the positions. Tiles may arrive without a parent:
// adding them to the grid makes `box` their owner.
QWidget* grade(const std::vector<QWidget*>& tiles, int columns, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Biblioteca::entreColunas);
    grid->setVerticalSpacing(10);
    // Fills row by row: with 3 columns, tile 4 lands in row 1, column 1. Five tiles leave one
    // cell, which the next loop fills with a blank.
    for (size_t i = 0; i < tiles.size(); ++i)
        grid->addWidget(tiles[i], int(i) / columns, int(i) % columns, Qt::AlignTop);
    // Empty cells of a short row hold a blank, so its tiles keep the width
    // of the full rows (the grid leaves out the spacing of empty columns).
    for (size_t i = tiles.size(); i % size_t(columns) != 0; ++i)
        grid->addWidget(new QWidget(box), int(i) / columns, int(i) % columns);
    // Equal stretch shares the width evenly, and the minimum keeps columns from shrinking too far.
    for (int c = 0; c < columns; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, Biblioteca::colunaMinima);
    }
    return box;
}

QWidget* grupo(const QString& heading, QWidget* content, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new RotuloDeSecao(heading, box));
    // Moves the content under `box`, whatever parent it was built with, so both are deleted
    // together.
    content->setParent(box);
    column->addWidget(content);
    return box;
}

}  // namespace tovik::ui::galerias
