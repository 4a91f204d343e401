#include "ui/properties/properties_look_rows.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tovik::ui::lookrows {

namespace {

class NoteRow : public rows::Row {
public:
    NoteRow(Note d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        text_ = new TextoQuebrado(this);
        if (d_.name) text_->setObjectName(d_.name);
        text_->setTextFormat(Qt::PlainText);
        text_->setFont(sistema(11));
        tom(text_, "texto2");
        auto* line = new QVBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(text_);
    }

protected:
    void showValue() override {
        if (!d_.text) return;
        const QString text = d_.text();
        if (text != text_->text()) text_->setText(text);
    }

private:
    Note d_;
    QLabel* text_;
};

class ButtonRow : public rows::Row {
public:
    ButtonRow(Button d, QWidget* parent) : Row(rows::Common{{}, d.tooltip, nullptr, d.shown, d.enabled}, parent),
                                           d_(std::move(d)) {
        button_ = new BotaoDoPainel(d_.label, this);
        if (d_.name) button_->setObjectName(d_.name);
        button_->setToolTip(d_.tooltip);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(button_);
        line->addStretch(1);
        connect(button_, &QAbstractButton::clicked, this, [this] {
            if (d_.press) d_.press();
        });
    }

protected:
    void showValue() override {
        if (!d_.title) return;
        const QString title = d_.title();
        if (title == button_->text()) return;
        button_->setText(title);
        button_->updateGeometry();
        button_->update();
    }

private:
    Button d_;
    BotaoDoPainel* button_;
};

class SegmentedRow : public rows::Row {
public:
    SegmentedRow(rows::IndexPicker d, QWidget* parent)
        : Row(rows::Common{{}, d.tooltip, nullptr, d.shown, d.enabled}, parent), d_(std::move(d)) {
        auto* track = new Segmentos(this);
        if (d_.name) track->setObjectName(d_.name);
        track->setAccessibleName(d_.label);
        track->setToolTip(d_.tooltip);
        for (int i = 0; i < d_.texts.size(); ++i) {
            QAbstractButton* segment = track->adicionar(d_.texts[i]);
            segment->setToolTip(d_.tooltip);
            segments_.push_back(segment);
            connect(segment, &QAbstractButton::clicked, this, [this, i] { d_.write(i); });
        }
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(track, 1);
    }

protected:
    void showValue() override {
        const int chosen = d_.read();
        for (int i = 0; i < int(segments_.size()); ++i) {
            QAbstractButton* segment = segments_[size_t(i)];
            if (segment->isChecked() == (i == chosen)) continue;
            QSignalBlocker quiet(segment);
            // Unchecking the checked segment of an exclusive set needs the
            // exclusivity off for a moment.
            segment->setAutoExclusive(false);
            segment->setChecked(i == chosen);
            segment->setAutoExclusive(true);
        }
    }

private:
    rows::IndexPicker d_;
    std::vector<QAbstractButton*> segments_;
};

class ActionMenuRow : public rows::Row {
public:
    ActionMenuRow(ActionMenu d, QWidget* parent) : Row(d, parent), d_(std::move(d)) {
        menu_ = new ListedOnOpen(d_.first, d_.list, this);
        if (d_.name) menu_->setObjectName(d_.name);
        menu_->setToolTip(d_.tooltip);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        if (label_) line->addWidget(label_);
        line->addStretch(1);
        line->addWidget(menu_);
        connect(menu_, &QComboBox::activated, this, [this](int index) {
            // The menu holds no choice: it reads "Escolher…" again whatever
            // the choice does, also when it changes nothing.
            const std::string value = index > 0 ? menu_->valueAt(index) : std::string();
            menu_->reset();
            if (!value.empty() && d_.choose) d_.choose(value);
        });
    }

protected:
    void showValue() override { menu_->reset(); }

private:
    ActionMenu d_;
    ListedOnOpen* menu_;
};

}  // namespace

ListedOnOpen::ListedOnOpen(QString first, std::function<std::vector<rows::Choice<std::string>>()> list,
                           QWidget* parent)
    : rows::Menu(parent), first_(std::move(first)), list_(std::move(list)) {
    // The font comes from the row (set before the menu exists): a font or a
    // size policy set here would make the combo box build its list now.
    // Sized for "Escolher…" on first show (the default policy): a long
    // listing does not widen the row.
    addItem(first_);
}

void ListedOnOpen::showPopup() {
    // Every entry is one line: the list lays out hundreds without measuring each.
    if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(true);
    const auto entries = list_ ? list_() : std::vector<rows::Choice<std::string>>{};
    {
        QSignalBlocker quiet(this);
        clear();
        QStringList texts{first_};
        values_.clear();
        values_.reserve(entries.size());
        for (const auto& entry : entries) {
            texts << entry.text;
            values_.push_back(entry.tag);
        }
        addItems(texts);
        setCurrentIndex(0);
        // The list as wide as its longest name (up to the panel's width), so
        // names are not cut to the width of "Escolher…".
        int widest = 0;
        const QFontMetrics metrics(view()->font());
        for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
        view()->setMinimumWidth(std::min(widest + 32, 280));
    }
    rows::Menu::showPopup();
}

void ListedOnOpen::reset() {
    if (currentIndex() == 0) return;
    QSignalBlocker quiet(this);
    setCurrentIndex(0);
}

rows::Row* note(Note d, QWidget* parent) { return new NoteRow(std::move(d), parent); }
rows::Row* button(Button d, QWidget* parent) { return new ButtonRow(std::move(d), parent); }
rows::Row* segmented(rows::IndexPicker d, QWidget* parent) { return new SegmentedRow(std::move(d), parent); }
rows::Row* actionMenu(ActionMenu d, QWidget* parent) { return new ActionMenuRow(std::move(d), parent); }

}  // namespace tovik::ui::lookrows
