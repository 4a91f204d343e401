#pragma once
// The tables of the caption section and the several-items section.
#include "ui/properties/properties_clip_table.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tovik::ui::table {

// The picked items in project order: overlays, then clips. `ids` counts the
// picked ids, some of which may name nothing any more.
struct Picked {
    int ids = 0;
    std::vector<const Overlay*> overlays;
    std::vector<const Clip*> clips;
};
Picked picked(const Editor& ed);

// "Mesmo estilo em todos (do 1º)", "Apagar os N", "Tirar a seleção".
Table severalTable(Editor& ed);
// "N itens selecionados".
QString severalTitle(const Editor& ed);

// The text typed for the selected caption, the words it was loaded for and
// their text then: words replaced elsewhere (the captions tab) load again.
struct CaptionDraft {
    QString text;
    std::optional<std::pair<int, int>> words;
    QString loaded;
};
// The caption's text field, "Trocar texto", "Apagar legenda" and the way to
// its look in the captions tab.
Table captionTable(Editor& ed, std::shared_ptr<CaptionDraft> draft);

}  // namespace tovik::ui::table
