#pragma once
// The inspector's item sections as data: ordered sections of rows, each row
// a descriptor of the row kit (or a button line, a note, or a widget of its
// own where no descriptor can say it). `tableWidget` draws any such table;
// tests read and write the rows through their descriptors without a window.
//
// The clip's table reads and writes the clip through its binding by id, so
// every row shows the live clip and a write after the clip is gone is
// dropped. Each button calls one Editor command.
#include "ui/properties/properties_binding.h"
#include "ui/kit/row_kit.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace tovik::ui::table {

// A slider whose label can carry its value ("Volume 80%").
struct Slider {
    rows::Slider row;
    std::function<QString()> caption;  // none: the fixed label
};

// One button of a button line; its title may follow the item.
struct Button {
    std::function<QString()> title;
    const char* name = nullptr;
    QString tooltip;
    const char* symbol = nullptr;
    bool destructive = false;
    std::function<bool()> enabled;  // none: always enabled
    std::function<void()> press;
    // In place of `press`: a popover anchored to the button.
    std::function<void(QWidget* self)> pressAt;
};

// Buttons side by side, or under a label ("Efeito na imagem").
struct Buttons {
    std::vector<Button> line;
    QString label;
    const char* name = nullptr;
    std::function<bool()> shown;  // none: always shown
};

// A caption line in the secondary colour.
struct Note {
    QString text;
    const char* name = nullptr;
};

// A widget of its own (the speed panel, the effect gallery button);
// `refresh`, when given, brings it up to date on every change.
struct Own {
    const char* name = nullptr;
    std::function<QWidget*(QWidget* parent)> make;
    std::function<void(QWidget* self)> refresh;
    std::function<bool()> shown;  // none: always shown
};

// A picker whose entries fall under titled groups: the entries at
// `headings` are the groups' titles, shown but never chosen.
struct GroupedPicker {
    rows::IndexPicker row;
    std::vector<int> headings;
};

// A picker drawn as segments side by side, under its label or with the
// label only naming the control for accessibility.
struct Segmented {
    rows::IndexPicker row;
    bool labelShown = true;
};

using Entry = std::variant<Slider, rows::IndexPicker, GroupedPicker, Segmented, rows::TextField, rows::Switch,
                           rows::ColourWell, Buttons, Note, Own>;

struct Section {
    QString title;  // empty: no heading
    const char* name = nullptr;
    std::vector<Entry> entries;
};

using Table = std::vector<Section>;

// --- Finding rows (tests, the section widget) ---
const Entry* find(const Table& table, const std::string& name);
const Slider* slider(const Table& table, const std::string& name);
// A picker, grouped, segmented or plain.
const rows::IndexPicker* picker(const Table& table, const std::string& name);
// The button of that name in any line, with whether its line is shown.
const Button* button(const Table& table, const std::string& name);
bool shown(const Table& table, const std::string& name);
// The names of the table's sections and rows, in order.
std::vector<std::string> names(const Table& table);

// --- The clip ---

// Titles and rows of the clip section after its header: "Enquadramento",
// "Tempo e som", "Cor deste trecho", "Animação do trecho", "Efeitos",
// "Remover objeto" and the untitled actions. `openEffects` opens the effect
// gallery beside the button it is given (none in a test without a window).
Table clipTable(const ClipBinding& clip, std::function<void(QWidget* anchor)> openEffects = {});



// "0,3 s": one decimal, a decimal comma.
QString seconds(double value);
// "Volume 100%": the value × 100, halves away from zero.
QString volumeLabel(double volume);
// How many object removals of the project are on `file` (none: the main source).
int removalsOf(const Project& project, const std::optional<Url>& file);

// --- The widget ---

// The table's sections drawn from the row kit, one after the other in a
// column, updated in place on every change of the project.
// With `followsPlayhead` the rows are also refreshed on every time change
// (rows that hang on the playhead), never rebuilt. While the table is
// hidden in a shown window it skips the reads and catches up when shown.
QWidget* tableWidget(Editor& ed, Table table, QWidget* parent, bool followsPlayhead = false);
// Reads every table under `root` again (a hidden one when it is shown next).
void refreshTables(QWidget* root);

// The clip's effect gallery in a popover under `anchor` ("galeriaDeEfeitos").
void openEffectGallery(const ClipBinding& clip, QWidget* anchor);

}  // namespace tovik::ui::table
