/*
 * Turns descriptions of settings into the rows of a panel, each with an optional label and one
 * control. A description carries functions to read and write its value; the row calls the write
 * function when the user edits the control, and `refresh` pulls the current value back through
 * `showValue`. The constructors do not read the value, so a new row needs a `refresh` before it
 * shows the right state. The value rows block the control's signals while showing a value where
 * those signals would otherwise write it back. `LinhaCortada` and `ScrollColumn` supply the elided
 * line and the scrolling column around such rows.
 */
#include "ui/kit/row_kit.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/sound_controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tovik::ui::rows {

Choice<std::string> nameRow(const std::string& name) { return {qtext(name), name}; }

Choice<int> weightRow(const Composer::FontWeight& weight) { return {qtext(weight.name), weight.weight}; }

Choice<std::string> languageRow(const LanguageName& language) {
    return {qtext(language.name), std::string(language.code)};
}

// The first row carries no value, so having no entrance is a choice like the others. The
// typewriter animation is left out of the list.
std::vector<Choice<std::optional<TextAnimation>>> entranceRows(const QString& none) {
    std::vector<Choice<std::optional<TextAnimation>>> rows{{none, std::nullopt}};
    for (TextAnimation a : allCases<TextAnimation>())
        if (a != TextAnimation::typewriter) rows.push_back({qtext(name(a)), a});
    return rows;
}

std::vector<Choice<std::optional<ExitAnimation>>> exitRows() {
    std::vector<Choice<std::optional<ExitAnimation>>> rows{{"Seca", std::nullopt}};
    for (ExitAnimation a : allCases<ExitAnimation>()) rows.push_back({qtext(name(a)), a});
    return rows;
}

QString sliderLabel(const QString& text) { return text; }
QString spacingLabel() { return "Espaço entre letras"; }
QString sideLabel() { return QString("Esquerda ") + QChar(0x2194) + " direita"; }

// Accepts exactly a hash and six hex digits, such as `#1a2B3c`. Short forms like `#fff` and colour
// names, which QColor itself would take, give no value.
std::optional<QColor> hexColour(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    for (size_t i = 1; i < 7; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    return QColor(QString::fromLatin1(text.data(), 7));
}

LinhaCortada::LinhaCortada(QWidget* parent, int narrowest, bool asksWholeWidth)
    : QLabel(parent), narrowest_(narrowest), asksWholeWidth_(asksWholeWidth) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored, so that the length of the text does not dictate the width of the layout; the label
    // takes the width it gets and cuts the text to fit.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void LinhaCortada::setFull(const QString& text) {
    if (text == full_) return;
    full_ = text;
    // The tooltip holds the whole text, since the label may show only its two ends.
    setToolTip(plainTip(text));
    cut();
}

QSize LinhaCortada::minimumSizeHint() const { return {narrowest_, QLabel::minimumSizeHint().height()}; }

QSize LinhaCortada::sizeHint() const {
    if (!asksWholeWidth_) return QLabel::sizeHint();
    // Measures the full text. QLabel's own hint measures the text on display, so a label that had
    // been cut would go on asking for the short width.
    return {QFontMetrics(font()).horizontalAdvance(full_), QLabel::sizeHint().height()};
}

void LinhaCortada::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    cut();
}

void LinhaCortada::cut() {
    // Cuts from `full_` and not from the text on display, so a label that grows wider gets its
    // missing middle back. The floor of 20 pixels covers a label that has little or no width yet.
    const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(20, contentsRect().width()));
    if (shown != text()) setText(shown);
}

// Gives the form `#1A2B3C`, without alpha, which `hexColour` reads back.
std::string hexText(const QColor& colour) {
    return colour.toRgb().name(QColor::HexRgb).toUpper().toStdString();
}

// --- Row ---

Row::Row(const Common& common, QWidget* parent) : QWidget(parent), shown_(common.shown), enabled_(common.enabled) {
    // Set before any child exists, the label and the control inherit it: a
    // font set on each of them later would send font changes through them
    // (and make a combo box build its list ahead of time).
    setFont(sistema(12));
    setToolTip(common.tooltip);
    // An empty label creates no widget, so the code that lays out rows or names dialogs tests for
    // the label first.
    if (!common.label.isEmpty()) {
        // Wrapped: a long label never holds the column wider than its panel.
        label_ = new TextoQuebrado(common.label, this);
        label_->setTextFormat(Qt::PlainText);
        tom(label_, "rotulo");
    }
}

bool Row::event(QEvent* event) {
    // Polished before its children: the label's name comes before the
    // tooltip's, which then describes the control.
    if (event->type() == QEvent::Polish && label_ && !label_->text().isEmpty())
        for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (control != label_ && control->accessibleName().isEmpty()) {
                // A control that already has an accessible name is skipped whole, description
                // included; one with only a description of its own keeps it.
                control->setAccessibleName(label_->text());
                if (control->accessibleDescription().isEmpty()) control->setAccessibleDescription(toolTip());
            }
    return QWidget::event(event);
}

// Both conditions are optional. The value is shown even when the row is hidden or disabled, so it
// is current when the row comes back.
void Row::refresh() {
    if (shown_) setVisible(shown_());
    if (enabled_) setEnabled(enabled_());
    showValue();
}

void refresh(const std::vector<Row*>& rows) {
    for (Row* row : rows) row->refresh();
}

namespace {

// Label at the left, control at the right.
QHBoxLayout* sideBySide(Row* row, QWidget* control) {
    // Passing the row to the layout installs it as the row's layout, so this can run once per row.
    // The stretch takes the free width and pushes the control to the right edge. The line is
    // returned for rows that add more after the control.
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (row->label()) line->addWidget(row->label());
    line->addStretch(1);
    line->addWidget(control);
    return line;
}

// QSlider counts in integers, so the row maps tick n to `minimum + n * step_`. From 0.5 to 2 in
// steps of 0.05 there are 30 ticks, and tick 10 stands for 1.0.
class SliderRow : public Row {
public:
    // The base is built first and copies what it needs, so moving `d` into the member afterwards
    // is in order. The other rows rely on the same sequence.
    SliderRow(Slider d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        const double span = d_.maximum - d_.minimum;
        // Without a step, the range is divided into 1000 ticks.
        step_ = d_.step > 0 ? d_.step : span / 1000;
        control_ = new QSlider(Qt::Horizontal, this);
        if (d_.name) control_->setObjectName(d_.name);
        // Rounded, because a quotient such as 1.5 / 0.05 may land just under 30, and plain
        // truncation would lose the last tick.
        control_->setRange(0, int(std::lround(span / step_)));
        control_->setToolTip(toolTip());
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        if (label_) column->addWidget(label_);
        column->addWidget(control_);
        connect(control_, &QSlider::valueChanged, this, [this](int tick) {
            // Each step of a drag is written; the editor's pause makes the
            // drag one undo step. The row does not move its own handle back
            // while the value it wrote comes round again.
            if (d_.onRelease && control_->isSliderDown()) return;
            // With `onRelease`, a change made without holding the handle, as with the arrow keys,
            // still gets here and is written at once.
            write(tick);
        });
        // Writes the end of a drag whose steps were held back above. Without `onRelease` those
        // steps have already been written.
        connect(control_, &QSlider::sliderReleased, this, [this] {
            if (d_.onRelease) write(control_->value());
        });
    }

protected:
    void showValue() override {
        // `writing_` covers a refresh that the write function sets off before it returns; the
        // second test covers those that arrive during a drag.
        if (writing_ || control_->isSliderDown()) return;
        const double value = d_.read();
        // Rounding NaN or infinity to an integer has no defined result, so the handle stays where
        // it is.
        if (!std::isfinite(value)) return;
        // A value between two ticks is shown at the nearest one. Without the blocker,
        // `valueChanged` would write that rounded value back just because the row was shown.
        QSignalBlocker quiet(control_);
        // Clamped before the conversion: with the range 0.5 to 2 and a step of 0.05, a value of 3
        // counts as 2 and goes to tick 30.
        control_->setValue(int(std::lround((std::clamp(value, d_.minimum, d_.maximum) - d_.minimum) / step_)));
    }

private:
    void write(int tick) {
        writing_ = true;
        d_.write(d_.minimum + tick * step_);
        writing_ = false;
    }
    Slider d_;
    double step_ = 1;
    QSlider* control_;
    bool writing_ = false;
};

class SwitchRow : public Row {
public:
    SwitchRow(Switch d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        control_ = new Interruptor(this);
        if (d_.name) control_->setObjectName(d_.name);
        control_->setToolTip(toolTip());
        sideBySide(this, control_);
        connect(control_, &QAbstractButton::toggled, this, [this](bool on) { d_.write(on); });
    }

protected:
    void showValue() override {
        // `setChecked` emits `toggled` when the state changes, which would write the value just
        // read.
        QSignalBlocker quiet(control_);
        control_->setChecked(d_.read());
    }

private:
    Switch d_;
    Interruptor* control_;
};

// The swatch of a colour well: a rounded box in the colour.
class Swatch : public QAbstractButton {
public:
    explicit Swatch(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(44, 22);
    }
    void setColour(const QColor& colour) {
        if (colour == colour_) return;
        colour_ = colour;
        update();
    }
    const QColor& colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(isEnabled() ? Marca::bordaForte : Marca::borda, 1));
        // A disabled swatch keeps its hue but is darker, so the colour can still be told.
        p.setBrush(isEnabled() ? colour_ : colour_.darker(180));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }

private:
    QColor colour_;
};

class ColourRow : public Row {
public:
    ColourRow(ColourWell d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        control_ = new Swatch(this);
        if (d_.name) control_->setObjectName(d_.name);
        control_->setToolTip(toolTip());
        sideBySide(this, control_);
        connect(control_, &QAbstractButton::clicked, this, [this] { pick(); });
    }

protected:
    void showValue() override { control_->setColour(shownColour()); }

private:
    // Falls back in two stages: a value that is absent or not in the `#rrggbb` form gives way to
    // the fallback, and a malformed fallback gives way to white.
    QColor shownColour() const {
        const auto text = d_.read();
        if (text)
            if (auto colour = hexColour(*text)) return *colour;
        return hexColour(d_.fallback).value_or(Qt::white);
    }
    void pick() {
        auto* dialog = new QColorDialog(shownColour(), control_);
        dialog->setObjectName("seletorDeCor");
        dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        dialog->setOption(QColorDialog::DontUseNativeDialog, true);
        dialog->setWindowTitle(label_ ? label_->text() : QString());
        // `open` returns at once and the dialog outlives this method, so it deletes itself when
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // `colorSelected` comes when the dialog is accepted, so cancelling writes nothing. The
        // swatch is not touched here: it takes the new colour when the next refresh reads it.
        connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& colour) {
            if (colour.isValid()) d_.write(hexText(colour));
        });
        dialog->open();
    }

    ColourWell d_;
    Swatch* control_;
};

class StepperRow : public Row {
public:
    StepperRow(Stepper d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        control_ = new QSpinBox(this);
        if (d_.name) control_->setObjectName(d_.name);
        // Set before `valueChanged` is connected. If the minimum is above 0, the box moves its
        // initial 0 up to it, and that must not be written as an edit.
        control_->setRange(d_.minimum, d_.maximum);
        control_->setToolTip(toolTip());
        // The style sheet's field leaves the spin box's own arrows as two
        // empty slivers: the figure is typed, and steps with − and + as
        // every other stepper of the panels.
        control_->setButtonSymbols(QAbstractSpinBox::NoButtons);
        control_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QHBoxLayout* line = sideBySide(this, control_);
        line->setSpacing(2);
        for (int step : {-1, 1}) {
            auto* button = new BotaoIcone(step < 0 ? "minus" : "plus", step < 0 ? "Menos" : "Mais", toolTip(), this);
            button->setObjectName(step < 0 ? "menos" : "mais");
            // Goes through the spin box, which stops at the ends of its range and emits
            // `valueChanged`, so the buttons and typing share one path to the write function.
            connect(button, &QAbstractButton::clicked, control_, [this, step] { control_->stepBy(step); });
            line->addWidget(button);
        }
        connect(control_, &QSpinBox::valueChanged, this, [this](int n) { d_.write(n); });
    }

protected:
    void showValue() override {
        // The box clamps a value outside its range; with the signals blocked, that clamped figure
        // is displayed but not written.
        QSignalBlocker quiet(control_);
        control_->setValue(d_.read());
    }

private:
    Stepper d_;
    QSpinBox* control_;
};

class TextRow : public Row {
public:
    TextRow(TextField d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        control_ = new QLineEdit(this);
        if (d_.name) control_->setObjectName(d_.name);
        control_->setPlaceholderText(d_.placeholder);
        control_->setToolTip(toolTip());
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        if (label_) line->addWidget(label_);
        line->addWidget(control_, 1);
        // `textEdited` reports the user's edits and not `setText`, so showing a value does not
        // write it.
        connect(control_, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (d_.write) d_.write(text);
        });
        connect(control_, &QLineEdit::returnPressed, this, [this] {
            if (d_.submit) d_.submit();
        });
    }

protected:
    void showValue() override {
        // Without a read function the field is left alone and keeps what was typed.
        if (!d_.read) return;
        const QString text = d_.read();
        if (text == control_->text()) return;  // keeps the cursor where it is
        QSignalBlocker quiet(control_);
        control_->setText(text);
        // setText leaves the cursor at the end, which scrolls a long list so
        // that only its tail shows; a field nobody is typing in shows its start.
        if (!control_->hasFocus()) control_->setCursorPosition(0);
    }

private:
    TextField d_;
    QLineEdit* control_;
};

} // namespace

void Menu::showPopup() {
    // The list is made on the first opening; it is a window of its own, so it
    // takes the box's font here rather than by inheritance.
    if (QWidget* popup = view()->parentWidget()) popup->setFont(font());
    QComboBox::showPopup();
}

namespace {

class PickerRow : public Row {
public:
    PickerRow(IndexPicker d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        control_ = new Menu(this);
        if (d_.name) control_->setObjectName(d_.name);
        control_->addItems(d_.texts);
        control_->setToolTip(toolTip());
        // The entries never change, so the default policy (sized to them when
        // first shown) gives the same width without building the list now.
        sideBySide(this, control_);
        // The entry of an unnamed value only shows it: picking it writes nothing.
        connect(control_, &QComboBox::activated, this, [this](int index) {
            if (index >= 0 && index < int(d_.texts.size())) d_.write(index);
        });
    }

protected:
    void showValue() override {
        const int index = d_.read();
        const int named = int(d_.texts.size());
        // A negative index means the value is not among the entries. If the description can put a
        // text to it, that text gets an extra entry at the end.
        const QString other = index < 0 && d_.unnamed ? d_.unnamed() : QString();
        QSignalBlocker quiet(control_);
        if (!other.isEmpty()) {
            // With three texts, the extra entry is added once at index 3, and later refreshes only
            // change its text. The count therefore stays at `named` or one more.
            if (control_->count() == named) control_->addItem(other);
            control_->setItemText(named, other);
            control_->setCurrentIndex(named);
            return;
        }
        // Removed before the comparison below, because removing the current entry changes the
        // current index. A negative index without a text then leaves the box with no selection.
        if (control_->count() > named) control_->removeItem(named);
        if (index != control_->currentIndex()) control_->setCurrentIndex(index);
    }

private:
    IndexPicker d_;
    Menu* control_;
};

}  // namespace

// In these factories the parent given owns the row, and the caller refreshes it to show its first
// value.
Row* slider(Slider d, QWidget* parent) { return new SliderRow(std::move(d), parent); }
Row* toggle(Switch d, QWidget* parent) { return new SwitchRow(std::move(d), parent); }
Row* colourWell(ColourWell d, QWidget* parent) { return new ColourRow(std::move(d), parent); }
Row* stepper(Stepper d, QWidget* parent) { return new StepperRow(std::move(d), parent); }
Row* textField(TextField d, QWidget* parent) { return new TextRow(std::move(d), parent); }
Row* picker(IndexPicker d, QWidget* parent) { return new PickerRow(std::move(d), parent); }

// --- ScrollColumn ---

ScrollColumn::ScrollColumn(const char* name, const char* columnName, int spacing, QWidget* parent)
    : QScrollArea(parent) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport. With the horizontal bar off, anything that
    // cannot shrink to that width is clipped, so rows must be able to get narrow.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(columnName);
    // The selector names this one widget. A bare background rule would cascade to everything
    // placed in the column and wipe out the backgrounds of its fields and buttons.
    content->setStyleSheet(QString("QWidget#%1 { background: transparent; }").arg(columnName));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(14, 8, 14, 14);
    column_->setSpacing(spacing);
    // Comes after the layout is in place, as QScrollArea needs in order to show the content; the
    // area takes ownership of it.
    setWidget(content);
}

}  // namespace tovik::ui::rows
