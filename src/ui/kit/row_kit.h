#pragma once
// The option rows the studio's panels are built from (captions panel,
// library, inspector). A row is made once from a small descriptor: its
// label, help, range, a reader and a writer, and when it is shown and
// enabled. The panel calls `refresh` on every signal of its part; the row
// re-reads its value with the control's signals blocked, so showing a value
// never writes it back. How a value is stored (left out at the default, …)
// is the writer's business: see document/stored_form.h.
#include "compose/font_weights.h"
#include "document/enum_table.h"
#include "document/enums.h"
#include "document/languages.h"
#include "ui/kit/text.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tovik::ui::rows {

// --- Picker entries ---

// One entry of a picker: what it shows and the value it stands for.
template <class T>
struct Choice {
    QString text;
    T tag;
};

// A text that stands for itself (a font family).
Choice<std::string> nameRow(const std::string& name);
// A weight's name standing for its number.
Choice<int> weightRow(const Composer::FontWeight& weight);
// A language's name standing for its code.
Choice<std::string> languageRow(const LanguageName& language);
// One case of an enumeration under its display name.
template <class E>
Choice<E> caseRow(E value) {
    return {qtext(name(value)), value};
}
// No entrance (absent) under `none`, then every entrance but the typewriter.
std::vector<Choice<std::optional<TextAnimation>>> entranceRows(const QString& none);
// "Seca" (absent), then every exit.
std::vector<Choice<std::optional<ExitAnimation>>> exitRows();

// --- Slider labels ---
QString sliderLabel(const QString& text);
QString spacingLabel();  // "Espaço entre letras"
QString sideLabel();     // "Esquerda ↔ direita"

// --- Descriptors ---

// What every row has. `name` names the control (tests find it by it).
struct Common {
    QString label;
    QString tooltip;
    const char* name = nullptr;
    std::function<bool()> shown;    // none: always shown
    std::function<bool()> enabled;  // none: always enabled
};

// A continuous slider; `step` 0 divides the range in 1000. With
// `onRelease` a drag writes once, the value it is let go at (a write that
// starts a job), while a click or a key still writes at once.
struct Slider : Common {
    double minimum = 0;
    double maximum = 1;
    double step = 0;
    bool onRelease = false;
    std::function<double()> read;
    std::function<void(double)> write;
};

struct Switch : Common {
    std::function<bool()> read;
    std::function<void(bool)> write;
};

// A colour without opacity, stored as "#RRGGBB" in upper case. An absent or
// unreadable text shows `fallback`; nothing is written until a pick.
struct ColourWell : Common {
    std::function<std::optional<std::string>()> read;
    std::string fallback;
    std::function<void(const std::string&)> write;
};

struct Stepper : Common {
    int minimum = 0;
    int maximum = 100;
    std::function<int()> read;
    std::function<void(int)> write;
};

// `write` gets every edit, `submit` the Return key.
struct TextField : Common {
    QString placeholder;
    std::function<QString()> read;
    std::function<void(const QString&)> write;
    std::function<void()> submit;
};

// A menu of entries; a value no entry carries leaves no entry chosen (and
// is not written over).
template <class T>
struct Picker : Common {
    std::vector<Choice<T>> choices;
    std::function<T()> read;
    std::function<void(const T&)> write;
};

// The picker as the widget sees it: entries by position.
struct IndexPicker : Common {
    QStringList texts;
    std::function<int()> read;  // -1: none chosen
    std::function<void(int)> write;
    // What a value no entry carries shows as, in an entry of its own after
    // the named ones (a file's own value); none, or an empty text: blank.
    std::function<QString()> unnamed;
};

// --- Rows on screen ---

// A label and its control. `refresh` applies `shown`, `enabled` and the
// reader's value, signals blocked.
class Row : public QWidget {
    Q_OBJECT
public:
    Row(const Common& common, QWidget* parent);
    void refresh();
    QLabel* label() const { return label_; }

protected:
    virtual void showValue() = 0;
    // The control takes the label as its name for a screen reader.
    bool event(QEvent* event) override;
    QLabel* label_ = nullptr;

private:
    std::function<bool()> shown_;
    std::function<bool()> enabled_;
};

Row* slider(Slider d, QWidget* parent);
Row* toggle(Switch d, QWidget* parent);
Row* colourWell(ColourWell d, QWidget* parent);
Row* stepper(Stepper d, QWidget* parent);
Row* textField(TextField d, QWidget* parent);
Row* picker(IndexPicker d, QWidget* parent);

// A typed picker as entries by position.
template <class T>
IndexPicker byIndex(Picker<T> d) {
    IndexPicker indexed;
    static_cast<Common&>(indexed) = d;
    for (const Choice<T>& c : d.choices) indexed.texts << c.text;
    auto choices = std::make_shared<std::vector<Choice<T>>>(std::move(d.choices));
    indexed.read = [choices, read = std::move(d.read)] {
        const T value = read();
        for (size_t i = 0; i < choices->size(); ++i)
            if ((*choices)[i].tag == value) return int(i);
        return -1;
    };
    indexed.write = [choices, write = std::move(d.write)](int i) {
        if (i >= 0 && i < int(choices->size())) write((*choices)[size_t(i)].tag);
    };
    return indexed;
}

template <class T>
Row* picker(Picker<T> d, QWidget* parent) {
    return picker(byIndex(std::move(d)), parent);
}

// Refreshes each row of a section.
void refresh(const std::vector<Row*>& rows);

// The colour of a stored "#RRGGBB" text (either case); none when it does
// not read as one.
std::optional<QColor> hexColour(const std::string& text);
// "#RRGGBB" in upper-case hex digits, opacity dropped.
std::string hexText(const QColor& colour);

// One line of plain text that keeps both ends and cuts the middle with an
// ellipsis when the column is too narrow (a file name keeps its start and
// its end); the whole text is its tooltip. It may shrink to `narrowest`;
// with `asksWholeWidth` its size hint is the whole text's width.
class LinhaCortada : public QLabel {
    Q_OBJECT
public:
    explicit LinhaCortada(QWidget* parent, int narrowest = 20, bool asksWholeWidth = true);
    void setFull(const QString& text);
    const QString& full() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void cut();
    QString full_;
    int narrowest_;
    bool asksWholeWidth_;
};

// A combo box whose list is built only when first opened. Its font comes
// from its parent; neither a font nor a size policy may be set on it after
// construction (either builds the list at once).
class Menu : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
};

// --- The panels' scrolling column ---

// A scroll area without frame or horizontal bar over a transparent column
// (14 px at the sides, 8 at the top, 14 at the bottom). Content goes into
// `column()`; the caller ends it with a stretch.
class ScrollColumn : public QScrollArea {
    Q_OBJECT
public:
    ScrollColumn(const char* name, const char* columnName, int spacing, QWidget* parent);
    QVBoxLayout* column() const { return column_; }

private:
    QVBoxLayout* column_;
};

}  // namespace tovik::ui::rows
