// Any section table drawn from the row kit, and the clip section: its
// header, its table and the effect gallery that opens from it.
#include "compose/filters.h"
#include "document/look_groups.h"
#include "editor/editor.h"
#include "editor/previews.h"
#include "ui/properties/properties_clip_table.h"
#include "ui/properties/properties_items.h"
#include "ui/properties/properties_sound_pieces.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/sound_controls.h"
#include "ui/kit/text.h"
#include "ui/library/motion_thumb.h"

#include <QComboBox>
#include <QFrame>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace tovik::ui::table {

namespace {

QLabel* noteLabel(const Note& note, QWidget* parent) {
    auto* label = new TextoQuebrado(note.text, parent);
    if (note.name) label->setObjectName(note.name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sistema(11));
    tom(label, "texto2");
    return label;
}

// A line of buttons side by side, stacked flush left when the column is
// too narrow for them all.
class ButtonLine : public QWidget {
public:
    explicit ButtonLine(QWidget* parent) : QWidget(parent), box_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(8);
    }
    QBoxLayout* box() const { return box_; }
    void add(QAbstractButton* button) {
        buttons_.push_back(button);
        box_->addWidget(button, 0, Qt::AlignLeft);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (buttons_.size() < 2) return;
        int needed = box_->spacing() * int(buttons_.size() - 1);
        for (QAbstractButton* b : buttons_) needed += b->sizeHint().width();
        const auto direction = width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (box_->direction() != direction) box_->setDirection(direction);
    }

private:
    QBoxLayout* box_;
    std::vector<QAbstractButton*> buttons_;
};

// The widget of a table. Built once; every signal that can change what a
// row shows re-reads the rows in place, signals blocked, so a drag keeps
// its slider and the handle never writes back what it shows.
class TableView : public QWidget {
public:
    TableView(Editor& ed, Table table, bool followsPlayhead, QWidget* parent) : QWidget(parent), table_(std::move(table)) {
        setObjectName("tabelaDoItem");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 4, 14, 14);
        column->setSpacing(14);
        for (const Section& s : table_) {
            auto* box = new Secao(s.title, this);
            if (s.name) box->setObjectName(s.name);
            for (const Entry& e : s.entries) build(e, box);
            column->addWidget(box);
        }
        // The saved styles and a copied style (which tells through its
        // notice) change what some rows offer.
        for (auto signal : {&Editor::projectChanged, &Editor::selectionChanged, &Editor::alsoChanged,
                            &Editor::selectedCaptionChanged, &Editor::myStylesChanged, &Editor::noticeChanged})
            connect(&ed, signal, this, [this] { refresh(); });
        if (followsPlayhead) connect(&ed, &Editor::timeChanged, this, [this] { refresh(); });
        refreshNow();
    }

    // A table the inspector keeps hidden for later catches up when shown.
    void refresh() {
        if (!isVisible() && window()->isVisible()) {
            stale_ = true;
            return;
        }
        refreshNow();
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (stale_) refreshNow();
    }

private:
    void refreshNow() {
        stale_ = false;
        for (const auto& step : refreshers_) step();
    }

    void build(const Entry& e, Secao* box) {
        QVBoxLayout* body = box->corpo();
        // Made in the box's body, where the layout puts them: a widget moved
        // to another parent is restyled whole, and a combo box inside would
        // build its list then.
        QWidget* inside = body->parentWidget();
        if (const auto* d = std::get_if<Slider>(&e)) {
            rows::Row* row = rows::slider(d->row, inside);
            body->addWidget(row);
            refreshers_.push_back([row, caption = d->caption] {
                row->refresh();
                if (caption && row->label()) {
                    const QString text = caption();
                    if (row->label()->text() != text) row->label()->setText(text);
                }
            });
        } else if (const auto* d = std::get_if<rows::IndexPicker>(&e)) {
            rows::Row* row = rows::picker(*d, inside);
            if (auto* combo = row->findChild<QComboBox*>()) narrow(combo);
            body->addWidget(row);
            refreshers_.push_back([row] { row->refresh(); });
        } else if (const auto* d = std::get_if<GroupedPicker>(&e)) {
            rows::Row* row = rows::picker(d->row, inside);
            if (auto* combo = row->findChild<QComboBox*>()) {
                narrow(combo);
                // The groups' titles: small, dim, never chosen.
                if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
                    for (int heading : d->headings)
                        if (QStandardItem* item = model->item(heading)) {
                            item->setFlags(Qt::NoItemFlags);
                            item->setData(sistema(10, QFont::DemiBold), Qt::FontRole);
                            item->setData(QColor(Marca::texto3), Qt::ForegroundRole);
                        }
            }
            body->addWidget(row);
            refreshers_.push_back([row] { row->refresh(); });
        } else if (const auto* d = std::get_if<Segmented>(&e)) {
            rows::IndexPicker shown = d->row;
            if (!d->labelShown) shown.label.clear();
            rows::Row* row = sound::segments(std::move(shown), inside);
            if (auto* track = row->findChild<Segmentos*>(); track && !d->labelShown)
                track->setAccessibleName(d->row.label);
            body->addWidget(row);
            refreshers_.push_back([row] { row->refresh(); });
        } else if (const auto* d = std::get_if<rows::TextField>(&e)) {
            rows::Row* row = rows::textField(*d, inside);
            body->addWidget(row);
            refreshers_.push_back([row] { row->refresh(); });
        } else if (const auto* d = std::get_if<Buttons>(&e)) {
            buttons(*d, box);
        } else if (const auto* d = std::get_if<Note>(&e)) {
            body->addWidget(noteLabel(*d, inside));
        } else if (const auto* d = std::get_if<rows::Switch>(&e)) {
            rows::Row* row = rows::toggle(*d, inside);
            body->addWidget(row);
            refreshers_.push_back([row] { row->refresh(); });
        } else if (const auto* d = std::get_if<rows::ColourWell>(&e)) {
            rows::Row* row = rows::colourWell(*d, inside);
            body->addWidget(row);
            refreshers_.push_back([row] { row->refresh(); });
        } else if (const auto* d = std::get_if<Own>(&e)) {
            QWidget* own = d->make(inside);
            if (d->name) own->setObjectName(d->name);
            body->addWidget(own);
            if (d->refresh || d->shown)
                refreshers_.push_back([own, refresh = d->refresh, shown = d->shown] {
                    if (shown) own->setVisible(shown());
                    if (refresh) refresh(own);
                });
        }
    }

    // A long entry ("Cortina para a esquerda", "Pessoa (sem pano verde)")
    // must not widen the column, nor be cut beside its label: such a menu
    // goes under its label and takes the row's whole width.
    static void narrow(QComboBox* combo) {
        if (combo->sizeHint().width() <= 130) return;
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(9);
        auto* line = qobject_cast<QBoxLayout*>(combo->parentWidget() ? combo->parentWidget()->layout() : nullptr);
        if (!line) return;
        for (int i = line->count() - 1; i >= 0; --i)
            if (line->itemAt(i)->spacerItem()) delete line->takeAt(i);
        line->setDirection(QBoxLayout::TopToBottom);
        line->setSpacing(4);
    }

    void buttons(const Buttons& d, Secao* box) {
        QWidget* holder;
        ButtonLine* line;
        if (!d.label.isEmpty()) {
            // A label at the left, the buttons at the right.
            holder = new QWidget(box->corpo()->parentWidget());
            auto* row = new QHBoxLayout(holder);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            auto* label = new QLabel(d.label, holder);
            label->setTextFormat(Qt::PlainText);
            label->setFont(sistema(12));
            row->addWidget(label);
            row->addStretch(1);
            line = new ButtonLine(holder);
            row->addWidget(line);
        } else {
            line = new ButtonLine(box->corpo()->parentWidget());
            holder = line;
        }
        if (d.name) holder->setObjectName(d.name);
        for (const Button& b : d.line) {
            auto* button = new BotaoDoPainel(b.title ? b.title() : QString(), line);
            if (b.name) button->setObjectName(b.name);
            if (b.symbol) button->setSimbolo(b.symbol);
            button->setDestrutivo(b.destructive);
            button->setMinimumWidth(48);  // a long title is elided in a narrow column
            button->setToolTip(plainTip(b.tooltip));
            connect(button, &QAbstractButton::clicked, this, [press = b.press, pressAt = b.pressAt, button] {
                if (pressAt) pressAt(button);
                else if (press) press();
            });
            line->add(button);
            refreshers_.push_back([button, title = b.title, enabled = b.enabled] {
                if (title) {
                    const QString text = title();
                    if (button->text() != text) button->setText(text);
                }
                if (enabled) button->setEnabled(enabled());
            });
        }
        if (d.label.isEmpty()) line->box()->addStretch(1);
        box->corpo()->addWidget(holder);
        if (d.shown) refreshers_.push_back([holder, shown = d.shown] { holder->setVisible(shown()); });
    }

    Table table_;
    std::vector<std::function<void()>> refreshers_;
    bool stale_ = false;
};

}  // namespace

// The clip's effect gallery in a popover under `anchor`. Choosing a tile
// stores that effect at once and leaves the popover open, so several can be
// tried in a row; "Nenhum" stores none.
void openEffectGallery(const ClipBinding& clip, QWidget* anchor) {
    std::vector<GaleriaQuadro::Grupo> groups = effectGalleryGroups();
    const Clip now = clip.get();
    const std::string chosen = now.effect ? std::string(rawValue(*now.effect)) : std::string();

    auto* popover = new QFrame(anchor, Qt::Popup);
    popover->setObjectName("galeriaDeEfeitos");
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setStyleSheet(QString("QFrame#galeriaDeEfeitos { background: %1; border: 1px solid %2; }")
                               .arg(Marca::superficie.name(), Marca::borda.name()));
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    auto frame = std::make_shared<std::optional<Image>>();
    auto self = std::make_shared<QPointer<GaleriaQuadro>>();
    auto choose = [clip, self](const std::string& id) {
        const std::optional<VideoEffect> effect = fromRawValue<VideoEffect>(id);
        clip.edit([&](Clip& c) { c.effect = effect; });
        if (*self) (*self)->setEscolhido(effect ? id : std::string());
    };
    auto* gallery = new GaleriaQuadro(std::move(groups), chosen, [frame] { return *frame; }, false, choose, popover);
    *self = gallery;
    layout->addWidget(gallery);
    popover->adjustSize();
    // The gallery scrolls within its own fixed height; the card stays inside
    // the window: under the button when there is room, raised as far as
    // needed otherwise.
    constexpr int kMargin = 8;
    const QRect room(anchor->window()->mapToGlobal(QPoint(0, 0)), anchor->window()->size());
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    at.setX(std::clamp(at.x(), room.left() + kMargin, std::max(room.left() + kMargin, room.right() - kMargin - popover->width())));
    at.setY(std::clamp(at.y(), room.top() + kMargin, std::max(room.top() + kMargin, room.bottom() - kMargin - popover->height())));
    popover->move(at);
    popover->show();

    // The tiles preview each effect on this clip's still, once it is read.
    QCoro::connect(clip.editor().previews().quadro(now), gallery, [frame, gallery](std::optional<Image> still) {
        if (!still || still->empty()) return;
        *frame = std::move(still);
        gallery->setChave("quadro");
    });
}

QWidget* tableWidget(Editor& ed, Table table, QWidget* parent, bool followsPlayhead) {
    return new TableView(ed, std::move(table), followsPlayhead, parent);
}

void refreshTables(QWidget* root) {
    for (QWidget* w : root->findChildren<QWidget*>("tabelaDoItem")) static_cast<TableView*>(w)->refresh();
}

}  // namespace tovik::ui::table

namespace tovik::ui {

namespace {

// The binding every row of the clip's sections shares, kept for retargetSections.
class ClipSectionsBinding : public QObject {
public:
    ClipSectionsBinding(ClipBinding binding, QObject* parent) : QObject(parent), binding(std::move(binding)) {
        setObjectName("ligacaoDoItem");
    }
    ClipBinding binding;
};

}  // namespace

void retargetSections(QWidget* sections, const Clip& copy) {
    if (auto* hook = sections->findChild<QObject*>("ligacaoDoItem"))
        static_cast<ClipSectionsBinding*>(hook)->binding.retarget(copy);
}

QWidget* makeClipSections(Editor& ed, const Clip& copy, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("secoesDoTrecho");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(itemHeader(ed, "Trecho do vídeo", "film",
                                 "Um pedaço do vídeo entre dois cortes. Arraste na timeline para mudar a ordem; puxe "
                                 "as bordas para aparar.",
                                 box));
    const ClipBinding clip(ed, copy);
    new ClipSectionsBinding(clip, box);
    column->addWidget(table::tableWidget(
        ed, table::clipTable(clip, [clip](QWidget* anchor) { table::openEffectGallery(clip, anchor); }), box));
    column->addStretch(1);
    return box;
}

}  // namespace tovik::ui
