// A motion overlay's template gallery, "Textos" and "Aparência".
#include "ui/properties/properties_text_table.h"

#include "document/enum_table.h"
#include "document/stored_form.h"
#include "editor/editor.h"
#include "editor/motions.h"
#include "editor/overlays.h"
#include "ui/properties/properties_rows_internal.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/text.h"
#include "ui/library/motion_thumb.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QLabel>

namespace tovik::ui::table {

// Changes the template and keeps what the card already has; the sample only fills what the new
// kind needs and the card lacks. A list of three items turned into steps keeps its three, while a
// title without items turned into a number takes both items and stat from the sample. Fields the
// new kind does not use stay stored, so going from list to quote and back brings the items back.
void chooseTemplate(Overlay& o, MotionTemplate kind, const Overlay& sample) {
    o.template_ = kind;
    const bool listed = kind == MotionTemplate::list || kind == MotionTemplate::steps || kind == MotionTemplate::number;
    // An empty list counts as missing, so a card whose items were all removed gets the sample's
    // when one of these kinds is chosen.
    if (listed && (!o.items || o.items->empty())) o.items = sample.items;
    if (kind == MotionTemplate::number && !o.stat) o.stat = sample.stat;
    // motionTable has no "Você" row for this kind, so a split layout left in place could not be
    // switched off from the panel.
    if (kind == MotionTemplate::cta) o.layout.reset();
}

namespace {

// One template of the gallery: its thumbnail in the card's theme and its
// name, outlined in the brand colour when it is the card's.
class TemplateTile : public QAbstractButton {
public:
    TemplateTile(MotionTemplate kind, MotionTheme theme, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
        setToolTip(plainTip(qtext(tip(kind))));
        // Must be set before the label below is created, which takes its words from text().
        setText(qtext(name(kind)));
        setCursor(Qt::PointingHandCursor);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(2);
        thumb_ = new MotionThumb(kind, theme, this);
        // Thumbnail and label let the mouse through, so a click on either of them is a click on
        // the tile.
        thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(thumb_);
        auto* label = new QLabel(text(), this);
        label->setAlignment(Qt::AlignHCenter);
        label->setFont(sistema(10));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(label);
    }
    MotionTemplate kind() const { return kind_; }
    // Called at each refresh. The look is passed on every time, since the theme can change while
    // the selection does not; the outline is repainted only when the selection flips. The name
    // hides QWidget::show(), so a call without arguments does not compile on a TemplateTile.
    void show(MotionTheme theme, bool current) {
        thumb_->setLook(kind_, theme);
        if (current_ != current) {
            current_ = current;
            update();
        }
    }
    bool current() const { return current_; }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!current_) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Marca::cor, 2));
        p.setBrush(Qt::NoBrush);
        // Children are painted over their parent, so the outline runs one pixel outside the
        // thumbnail, within the two-pixel margin of the layout, where it stays visible.
        p.drawRoundedRect(thumb_->geometry().adjusted(-1, -1, 1, 1), 6, 6);
    }

private:
    MotionTemplate kind_;
    MotionThumb* thumb_;
    bool current_ = false;
};

// A labelled field that hands over its text on Enter or leaving it, and only
// when it changed; each hand-over is one motion edit.
QWidget* labelledCommit(const QString& label, const QString& tip, std::function<void(const QString&)> commit,
                        QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* caption = new QLabel(label, box);
    caption->setFont(sistema(12));
    column->addWidget(caption);
    auto* field = new CommitField(label, {}, std::move(commit), box);
    // commitRow and the item rows look the field up by this name and use the result unchecked, so
    // the name has to change in all of them at once.
    field->setObjectName("campo");
    if (!tip.isEmpty()) field->setToolTip(plainTip(tip));
    column->addWidget(field);
    return box;
}

Own commitRow(const OverlayBinding& b, const char* name, const QString& label, const QString& tip,
              std::function<QString(const Overlay&)> read, std::function<void(Overlay&, const QString&)> write) {
    Own own;
    own.name = name;
    own.make = [=](QWidget* parent) -> QWidget* {
        // `write` and the text are copied into the change, so it does not depend on the field
        // still existing when it runs.
        return labelledCommit(label, tip, [b, write](const QString& text) {
            b.editor().motion().setMotion(b.id(), [write, text](Overlay& o) { write(o, text); });
        }, parent);
    };
    own.refresh = [b, read](QWidget* self) { self->findChild<CommitField*>("campo")->setValue(read(b.get())); };
    return own;
}

}  // namespace

// Which text and appearance rows exist is decided from `kind` while the table is built, not by
// conditions tested later, so another template needs a new table. The gallery does follow the
// overlay at each refresh. Every stored change goes through setMotion, and the rows read the
// result back through the binding.
Table motionTable(const OverlayBinding& b, MotionTemplate kind) {
    Editor& ed = b.editor();
    auto motion = [b](std::function<void(Overlay&)> change) { b.editor().motion().setMotion(b.id(), std::move(change)); };
    Table table;

    // The template gallery.
    {
        Own gallery;
        gallery.name = "modelosDeMotion";
        gallery.make = [b, motion](QWidget* parent) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* grid = new QGridLayout(box);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(6);
            const Overlay o = b.get();
            int i = 0;
            for (MotionTemplate t : allCases<MotionTemplate>()) {
                auto* tile = new TemplateTile(t, o.theme.value_or(MotionTheme::night), box);
                tile->setObjectName("modeloDeMotion");
                // The sample is made at the click and copied into the change; chooseTemplate then
                // decides which parts of it are used.
                QObject::connect(tile, &QAbstractButton::clicked, box, [motion, t] {
                    const Overlay sample = Motions::sample(t);
                    motion([t, sample](Overlay& o) { chooseTemplate(o, t, sample); });
                });
                // Fills rows of three from left to right: the fifth tile has i = 4 and lands in
                // row 1, column 1.
                grid->addWidget(tile, i / 3, i % 3);
                ++i;
            }
            for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
            return box;
        };
        gallery.refresh = [b](QWidget* self) {
            const Overlay o = b.get();
            // A card without a template is shown as a title, so that tile gets the outline.
            const MotionTemplate current = o.template_.value_or(MotionTemplate::title);
            for (auto* tile : self->findChildren<QAbstractButton*>("modeloDeMotion")) {
                // The cast relies on the object name: TemplateTile is the only class given
                // "modeloDeMotion" in this table.
                auto* t = static_cast<TemplateTile*>(tile);
                t->show(o.theme.value_or(MotionTheme::night), t->kind() == current);
            }
        };
        table.push_back(make::section({}, "modelos", {gallery}));
    }

    // "Textos".
    std::vector<Entry> texts;
    texts.push_back(commitRow(
        b, "selo", "Selo", "O selo pequeno em cima (\"O QUE É\", \"ANTES DE GRAVAR\")",
        [](const Overlay& o) { return qtext(textOf(o.kicker)); },
        [](Overlay& o, const QString& t) { o.kicker = storedText(t.toStdString()); }));
    // All three labels edit the same `text` field, so the words survive a change of template. They
    // are stored as typed, even when empty.
    const QString second = kind == MotionTemplate::quote ? "Frase" : kind == MotionTemplate::cta ? "Botão" : "Título";
    texts.push_back(commitRow(
        b, "textoDoMotion", second, {}, [](const Overlay& o) { return qtext(o.text); },
        [](Overlay& o, const QString& t) { o.text = t.toStdString(); }));
    if (kind == MotionTemplate::title || kind == MotionTemplate::list || kind == MotionTemplate::quote ||
        kind == MotionTemplate::number) {
        // Both forms edit `sub`; only the label and the tip differ.
        const bool quote = kind == MotionTemplate::quote;
        texts.push_back(commitRow(
            b, "segundaLinha", quote ? "Carimbo" : "2ª linha",
            quote ? "Aparece depois da frase (\"TODO MUNDO DIZ ISSO\")" : "A 2ª linha do título, na cor de destaque",
            [](const Overlay& o) { return qtext(textOf(o.sub)); },
            [](Overlay& o, const QString& t) { o.sub = storedText(t.toStdString()); }));
    }
    if (kind == MotionTemplate::list || kind == MotionTemplate::steps || kind == MotionTemplate::number) {
        const bool number = kind == MotionTemplate::number;
        Own items;
        items.name = "itensDoMotion";
        // Starts as an empty column, and the first refresh puts in the rows.
        items.make = [](QWidget* parent) -> QWidget* {
            auto* box = new QWidget(parent);
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(6);
            return box;
        };
        // The rows are made again only when the number of items changes.
        items.refresh = [b, motion, number](QWidget* self) {
            const std::vector<std::string> list = b.get().items.value_or(std::vector<std::string>{});
            auto fields = self->findChildren<CommitField*>("campo");
            // With as many fields as items only the texts are replaced, so the field being typed
            // in is not destroyed by its own edit. Three fields for four items means a full
            // rebuild.
            if (self->property("feito").toBool() && fields.size() == qsizetype(list.size())) {
                for (size_t i = 0; i < list.size(); ++i) fields[qsizetype(i)]->setValue(qtext(list[i]));
                return;
            }
            self->setProperty("feito", true);
            auto* column = static_cast<QVBoxLayout*>(self->layout());
            // takeAt hands over the layout item but not its widget, so both need freeing. The
            // widget goes through deleteLater because a click on a row's own remove button can
            // lead to this rebuild, and the button must not vanish while its signal is still being
            // handled.
            while (QLayoutItem* item = column->takeAt(0)) {
                if (QWidget* w = item->widget()) w->deleteLater();
                delete item;
            }
            for (size_t i = 0; i < list.size(); ++i) {
                auto* row = new QWidget(self);
                row->setObjectName("itemDoMotion");
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 0, 0, 0);
                line->setSpacing(4);
                const QString label = number ? QString("Destaque") : QString("Item %1").arg(i + 1);
                QWidget* field = labelledCommit(label, {}, [motion, i](const QString& text) {
                    // The row remembers only its position, and the list may have become shorter
                    // since it was built, so the position is checked again inside the change.
                    motion([i, text](Overlay& o) {
                        if (o.items && i < o.items->size()) (*o.items)[i] = text.toStdString();
                    });
                }, row);
                field->findChild<CommitField*>("campo")->setValue(qtext(list[i]));
                line->addWidget(field, 1);
                auto* remove = new BotaoIcone("minus.circle", "Tirar este item", "Tirar este item", row);
                remove->setObjectName("tirarItem");
                QObject::connect(remove, &QAbstractButton::clicked, row, [motion, i] {
                    motion([i](Overlay& o) {
                        if (!o.items || i >= o.items->size()) return;
                        o.items->erase(o.items->begin() + long(i));
                        // Removing and adding an item both drop itemTimes, since the count no
                        // longer matches; retyping an item keeps it.
                        o.itemTimes.reset();
                    });
                });
                line->addWidget(remove, 0, Qt::AlignBottom);
                column->addWidget(row);
            }
        };
        texts.push_back(items);
        Buttons more = make::line({make::button("Mais um item", "maisUmItem", {}, [motion] {
            motion([](Overlay& o) {
                if (!o.items) o.items.emplace();
                o.items->push_back("NOVO ITEM");
                o.itemTimes.reset();
            });
        }, {}, "plus.circle")});
        // A number card offers the button only while it has no highlight. The other kinds show it
        // up to four items, so the press that adds the fifth also hides it. That limits the button
        // alone: a stored list with more items still gets a row for each.
        more.shown = [b, number] {
            const size_t n = b.get().items.value_or(std::vector<std::string>{}).size();
            return number ? n == 0 : n <= 4;
        };
        texts.push_back(more);
    }
    if (kind == MotionTemplate::number) {
        texts.push_back(commitRow(
            b, "numero", "Número", "antes|número|depois, como GARANTIA DE|90|DIAS: o número conta de 0 até ele",
            [](const Overlay& o) { return qtext(textOf(o.stat)); },
            [](Overlay& o, const QString& t) { o.stat = storedText(t.toStdString()); }));
    }
    texts.push_back(Note{"Enter (ou sair do campo) aplica.", "notaTextos"});
    table.push_back(make::section("Textos", "textos", std::move(texts)));

    // "Aparência".
    std::vector<Entry> look;
    {
        rows::Picker<MotionTheme> d;
        d.label = "Cores";
        d.name = "cores";
        for (MotionTheme t : allCases<MotionTheme>()) d.choices.push_back({qtext(name(t)), t});
        // An absent theme means night, here as in the gallery; a different default in one place
        // would make the thumbnails disagree with this picker.
        d.read = [b] { return b.get().theme.value_or(MotionTheme::night); };
        d.write = [motion](const MotionTheme& t) {
            motion([t](Overlay& o) { o.theme = stored::absentAt(t, MotionTheme::night); });
        };
        look.push_back(Segmented{rows::byIndex(std::move(d))});
    }
    if (kind != MotionTemplate::cta) {
        rows::Picker<bool> d;
        d.label = "Você";
        d.tooltip = "Some: a cartela cobre a tela. Na janela: você continua falando numa janela embaixo e a cartela "
                    "fica em cima";
        d.name = "voce";
        d.choices = {{"Some", false}, {"Na janela", true}};
        // Any layout other than split reads as "Some", and choosing "Some" clears the field.
        d.read = [b] { return b.get().layout == MediaLayout::split; };
        d.write = [motion](const bool& window) {
            motion([window](Overlay& o) { o.layout = window ? std::optional(MediaLayout::split) : std::nullopt; });
        };
        look.push_back(Segmented{rows::byIndex(std::move(d))});
    }
    {
        rows::Picker<std::optional<std::string>> d;
        d.label = "Cor de destaque";
        d.name = "corDeDestaque";
        // The first entry stores no colour at all, which leaves the choice to the theme.
        d.choices = {{"A do tema", std::nullopt},          {"Azul", std::string("#9FC0FF")},
                     {"Amarelo", std::string("#FFD400")},  {"Verde", std::string("#39FF88")},
                     {"Rosa", std::string("#FF4FD8")},     {"Laranja", std::string("#FF8A3D")}};
        d.read = [b] { return b.get().color; };
        d.write = [motion](const std::optional<std::string>& c) { motion([c](Overlay& o) { o.color = c; }); };
        look.push_back(rows::byIndex(std::move(d)));
    }
    // The button holds a reference to the editor, not a copy of the binding, so the editor has to
    // outlive these rows.
    look.push_back(make::line({make::button("Ver o motion", "verMotion", "Toca desde um pouco antes da cartela entrar",
                                [&ed] { ed.overlays().playOverlay(); }, {}, "play.circle")}));
    table.push_back(make::section("Aparência", "aparencia", std::move(look)));
    return table;
}

}  // namespace tovik::ui::table
