/*
 * Builds the widgets and layouts that the sound groups' rows are put together from. The segmented
 * row keeps no copy of the choice: a click writes through the picker descriptor and refreshes, and
 * the refresh reads the descriptor again and corrects the segments. Widgets made here belong to
 * the parent passed in, while the button line is a bare layout that its caller must install.
 */
#include "ui/properties/properties_sound_pieces.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/sound_controls.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <vector>

namespace tovik::ui::sound {

GroupColumn::GroupColumn(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(14, 4, 14, 12);
    column_->setSpacing(10);
}

Secao* GroupColumn::box(const char* name) {
    auto* s = new Secao({}, this);
    s->setObjectName(name);
    column_->addWidget(s);
    return s;
}

namespace {

class SegmentsRow : public rows::Row {
public:
    // The base is initialised before the members, so Row sees d while it is still whole; from then
    // on only d_ may be used. Segment names add the index: "x" gives x0, x1, and with no name
    // segmento0, segmento1.
    SegmentsRow(rows::IndexPicker d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        if (label_) column->addWidget(label_);
        auto* track = new Segmentos(this);
        if (d_.name) track->setObjectName(d_.name);
        track->setToolTip(toolTip());
        for (int i = 0; i < d_.texts.size(); ++i) {
            QAbstractButton* segment = track->adicionar(d_.texts[i]);
            segment->setObjectName(QString("%1%2").arg(d_.name ? d_.name : "segmento").arg(i));
            segment->setFont(sistema(11, QFont::Medium));
            segment->setToolTip(toolTip());
            connect(segment, &QAbstractButton::clicked, this, [this, i] {
                d_.write(i);
                refresh();
            });
            segments_.push_back(segment);
        }
        column->addWidget(track);
    }

protected:
    void showValue() override {
        const int chosen = d_.read();
        for (int i = 0; i < int(segments_.size()); ++i) {
            // A reader's answer outside the range, such as -1, leaves no segment checked. Blocking
            // signals keeps toggled quiet while the buttons are corrected.
            if (segments_[size_t(i)]->isChecked() == (i == chosen)) continue;
            QSignalBlocker quiet(segments_[size_t(i)]);
            // Auto-exclusive buttons refuse to be unchecked one by one.
            segments_[size_t(i)]->setAutoExclusive(false);
            segments_[size_t(i)]->setChecked(i == chosen);
            segments_[size_t(i)]->setAutoExclusive(true);
        }
    }

private:
    rows::IndexPicker d_;
    std::vector<QAbstractButton*> segments_;
};

}  // namespace

rows::Row* segments(rows::IndexPicker d, QWidget* parent) { return new SegmentsRow(std::move(d), parent); }

// Returns the same row, so it can wrap a factory call. A row without a label, or whose layout is
// not a box, comes back unchanged.
rows::Row* wide(rows::Row* row) {
    auto* line = qobject_cast<QBoxLayout*>(row->layout());
    if (!row->label() || !line) return row;
    // The gap before the control gives its share to the label.
    for (int i = 0; i < line->count(); ++i)
        if (line->itemAt(i)->spacerItem()) line->setStretch(i, 0);
    line->setStretchFactor(row->label(), 1);
    return row;
}

QLabel* noteLine(const char* name, QWidget* parent) {
    auto* label = new TextoQuebrado(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sistema(11));
    tom(label, "texto2");
    return label;
}

// The layout has no parent yet: the layout or widget that receives it takes ownership.
QHBoxLayout* buttonsLine(std::initializer_list<QWidget*> buttons) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    for (QWidget* button : buttons) line->addWidget(button);
    line->addStretch(1);
    return line;
}

void showText(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

}  // namespace tovik::ui::sound
