#pragma once
// Row kinds the whole-video groups need beside the row kit's: a note line,
// a panel button, a segmented picker and an action menu that lists its
// entries when it opens. Each is a `rows::Row` made from a descriptor, so a
// group refreshes all its rows the same way.
#include "ui/kit/row_kit.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

namespace tovik::ui::lookrows {

// One line of small text in the secondary colour; `text` is read on refresh.
struct Note : rows::Common {
    std::function<QString()> text;
};

// A panel button; `title` (when given) renames it on refresh.
struct Button : rows::Common {
    std::function<QString()> title;
    std::function<void()> press;
};

// A menu that holds no choice: it always shows `first` and lists its
// entries from `list` each time it opens; choosing one calls `choose`.
struct ActionMenu : rows::Common {
    QString first = "Escolher…";
    std::function<std::vector<rows::Choice<std::string>>()> list;
    std::function<void(const std::string&)> choose;
};

rows::Row* note(Note d, QWidget* parent);
rows::Row* button(Button d, QWidget* parent);
// Segments side by side, the label hidden (it names the control for
// accessibility); a read of -1 leaves every segment off.
rows::Row* segmented(rows::IndexPicker d, QWidget* parent);
rows::Row* actionMenu(ActionMenu d, QWidget* parent);

template <class T>
rows::Row* segmented(rows::Picker<T> d, QWidget* parent) {
    rows::IndexPicker byIndex;
    static_cast<rows::Common&>(byIndex) = d;
    for (const rows::Choice<T>& c : d.choices) byIndex.texts << c.text;
    auto choices = std::make_shared<std::vector<rows::Choice<T>>>(std::move(d.choices));
    byIndex.read = [choices, read = std::move(d.read)] {
        const T value = read();
        for (size_t i = 0; i < choices->size(); ++i)
            if ((*choices)[i].tag == value) return int(i);
        return -1;
    };
    byIndex.write = [choices, write = std::move(d.write)](int i) {
        if (i >= 0 && i < int(choices->size())) write((*choices)[size_t(i)].tag);
    };
    return segmented(std::move(byIndex), parent);
}

// The action menu's combo box: fills itself just before its list shows.
class ListedOnOpen : public rows::Menu {
    Q_OBJECT
public:
    ListedOnOpen(QString first, std::function<std::vector<rows::Choice<std::string>>()> list, QWidget* parent);
    void showPopup() override;
    // Back to the first entry alone (after a choice, and when closed).
    void reset();
    // The entry's value at `index` (1 or more) of the last listing.
    const std::string& valueAt(int index) const { return values_[size_t(index - 1)]; }

private:
    QString first_;
    std::function<std::vector<rows::Choice<std::string>>()> list_;
    std::vector<std::string> values_;
};

}  // namespace tovik::ui::lookrows
