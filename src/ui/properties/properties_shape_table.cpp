// The option sections of a shape, a scene card, a sound and a zoom.
#include "ui/properties/properties_text_table.h"

#include "compose/sound_effects.h"
#include "document/enum_table.h"
#include "document/stored_form.h"
#include "editor/editor.h"
#include "editor/overlays.h"
#include "ui/properties/properties_rows.h"
#include "ui/properties/properties_rows_internal.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/text.h"

#include <QLabel>

namespace tovik::ui::table {

// Gives the captions' colour, or the accent yellow when the project has no caption style. The text
// comes back as stored, so a caller has to check that it reads as a colour.
std::string defaultColour(const Project& project) {
    return project.captionStyle ? project.captionStyle->color : std::string(make::kUnreadable);
}

// Puts one item on each line for the growing field. A missing list and an empty one both give an
// empty text.
QString itemsText(const std::optional<std::vector<std::string>>& items) {
    QStringList lines;
    for (const std::string& item : items.value_or(std::vector<std::string>{})) lines << qtext(item);
    return lines.join('\n');
}

// Reverses itemsText: an empty text stores no list, and otherwise each line becomes an item, blank
// ones included. The lines "a", blank, "b" give three items with an empty one in the middle.
// Dropping blanks would lose a line just started with Enter, since each keystroke is stored, and
// would shift the later lines where their position matters.
std::optional<std::vector<std::string>> storedItems(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    std::vector<std::string> items;
    for (const QString& line : text.split('\n')) items.push_back(line.toStdString());
    return items;
}

namespace {

// "Cor" of a shape or card: its own colour, else the captions' highlight.
rows::ColourWell shapeColour(const OverlayBinding& b) {
    rows::ColourWell c;
    c.label = "Cor";
    c.name = "cor";
    c.fallback = std::string(make::kUnreadable);
    c.read = [b]() -> std::optional<std::string> {
        const std::optional<std::string> own = b.get().color;
        // While the item has no colour of its own it follows the captions' colour, even if that
        // changes later. A text that does not read as a colour shows as yellow, but nothing is
        // stored until a pick, which sets the item's own colour.
        const std::string shown = own ? *own : defaultColour(b.editor().project());
        if (!rows::hexColour(shown)) return std::string(make::kUnreadable);
        return shown;
    };
    c.write = [b](const std::string& hex) { b.edit([&](Overlay& o) { o.color = hex; }); };
    return c;
}

}  // namespace

Table shapeTable(const OverlayBinding& b) {
    std::vector<Entry> rows;
    {
        rows::Picker<ShapeKind> d;
        d.label = "Forma";
        d.name = "forma";
        for (ShapeKind k : allCases<ShapeKind>()) d.choices.push_back(rows::caseRow(k));
        // A shape with no stored kind is shown as a circle, without storing that.
        d.read = [b] { return b.get().shape.value_or(ShapeKind::circle); };
        d.write = [b](const ShapeKind& k) { b.edit([&](Overlay& o) { o.shape = k; }); };
        rows.push_back(Segmented{rows::byIndex(std::move(d)), false});
    }
    // A missing size is shown as 1, within a range that runs from 0.4 to 2.
    rows.push_back(make::number(
        b, "tamanhoDaForma", "Tamanho", {}, 0.4, 2, [](const Overlay& o) { return o.size.value_or(1); },
        [](Overlay& o, double v) { o.size = stored::always(v); }));
    rows.push_back(make::shared("girar", &rotationSlider, b));
    rows.push_back(make::shared("enquantoAparece", &loopPicker, b));
    rows.push_back(make::shared("opacidade", &opacitySlider, b));
    rows.push_back(shapeColour(b));
    rows.push_back(make::shared("saida", &exitPicker, b));
    return {make::section({}, "forma", std::move(rows))};
}

// `card` is the kind at the time of building and fixes which text rows exist. The picker only
// writes the new kind to the overlay; the rows that suit it come from building the table again.
Table cardTable(const OverlayBinding& b, CardKind card) {
    std::vector<Entry> rows;
    {
        rows::Picker<CardKind> d;
        d.label = "Tipo";
        d.tooltip = "O desenho da cena";
        d.name = "tipoDeCena";
        for (CardKind k : allCases<CardKind>()) d.choices.push_back(rows::caseRow(k));
        d.read = [b] { return b.get().card.value_or(CardKind::title); };
        d.write = [b](const CardKind& k) { b.edit([&](Overlay& o) { o.card = k; }); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    // The same overlay field appears under different labels, so the caller passes the label that
    // fits the card.
    auto text = [&](const char* label) {
        return make::multiLine(
            b, "textoDaCena", label, {}, [](const Overlay& o) { return qtext(o.text); },
            [](Overlay& o, const QString& t) { o.text = t.toStdString(); });
    };
    auto items = [&](const char* label) {
        return make::multiLine(
            b, "itensDaCena", label, {}, [](const Overlay& o) { return itemsText(o.items); },
            [](Overlay& o, const QString& t) { o.items = storedItems(t); });
    };
    // The kinds share the fields text, items, kicker and sub. What was typed for one kind is
    // therefore still there under another that uses the same field: the sub of a highlight becomes
    // the "Cargo" of a lower third.
    switch (card) {
    case CardKind::title:
        rows.push_back(text("Texto"));
        rows.push_back(make::oneLine(b, "emCima", "Em cima (pequeno)", &Overlay::kicker));
        break;
    case CardKind::highlight:
        rows.push_back(text("Texto"));
        rows.push_back(make::oneLine(b, "embaixo", "Embaixo", &Overlay::sub));
        break;
    case CardKind::list:
        rows.push_back(text("Texto"));
        rows.push_back(items("Itens (um por linha)"));
        break;
    case CardKind::number:
        rows.push_back(text("Número"));
        // One field holds what goes before and after the number, with a bar between the two. It is
        // stored whole; this row does not split it.
        rows.push_back(make::oneLine(b, "antesDepois", "Antes|depois do número", &Overlay::kicker, "R$| ou |%"));
        rows.push_back(make::oneLine(b, "embaixo", "Embaixo", &Overlay::sub));
        break;
    case CardKind::compare:
        // Here the position of a line gives its meaning: the first is left, the second right, and
        // the third and fourth go below them. A blank line must keep its place, which storedItems
        // ensures. The field itself does not enforce the count of four.
        rows.push_back(items("4 linhas: esquerda, direita, embaixo da esquerda, embaixo da direita"));
        break;
    case CardKind::lowerThird:
        rows.push_back(text("Nome"));
        rows.push_back(make::oneLine(b, "cargo", "Cargo", &Overlay::sub));
        break;
    }
    rows.push_back(shapeColour(b));
    rows.push_back(make::shared("saida", &exitPicker, b));
    rows.push_back(make::shared("opacidade", &opacitySlider, b));
    return {make::section({}, "cena", std::move(rows))};
}

Table soundTable(const OverlayBinding& b) {
    std::vector<Entry> rows;
    // This copy only decides which row to build; the callbacks read the overlay again through the
    // binding. The tests run in the same order as in overlayBuild, so a sound effect wins over a
    // text and a text over a file. With none of them, only the volume is left.
    const Overlay o = b.get();
    // The row that names the sound is chosen when the section is built: an
    // overlay does not change between effect, narration and file.
    if (o.sound) {
        rows::Picker<std::string> d;
        d.label = "Som";
        d.name = "som";
        for (const Composer::SoundEffect& effect : Composer::sounds)
            d.choices.push_back({qtext(effect.name), std::string(effect.id)});
        d.read = [b] { return b.get().sound.value_or(std::string()); };
        d.write = [b](const std::string& id) {
            // A known effect also sets the overlay's duration to its own length, in the same edit
            // as the sound. An unknown id changes the sound and leaves the duration alone.
            const std::optional<Composer::SoundEffect> effect = Composer::sound(id);
            b.edit([&](Overlay& o) {
                o.sound = id;
                if (effect) o.duration = effect->length;
            });
        };
        rows.push_back(rows::byIndex(std::move(d)));
    } else if (!o.text.empty()) {
        Own line;
        line.name = "narracao";
        line.make = [](QWidget* parent) -> QWidget* {
            auto* label = new TextoQuebrado(parent);
            // The narration is free text, so angle brackets in it must show as typed and not as
            // formatting.
            label->setTextFormat(Qt::PlainText);
            label->setFont(sistema(12));
            return label;
        };
        line.refresh = [b](QWidget* self) {
            auto* label = static_cast<QLabel*>(self);
            const QString full = "Narração: “" + qtext(b.get().text) + "”";
            // At most three lines; the rest is cut with an ellipsis.
            const QFontMetrics metrics(label->font());
            // A width of 0 is replaced by 236, and anything narrower than 100 is measured as 100.
            const int width = std::max(100, label->width() > 0 ? label->width() : 236);
            QString shown = full;
            // The rectangle is far taller than needed, so the measured height depends on the
            // wrapping and not on the space given.
            if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, full).height() >
                metrics.lineSpacing() * 3) {
                // Each pass drops a twentieth of what is left, at least one character, so a long
                // text needs few measurements: 200 characters lose 10, then 9. The ellipsis is
                // measured too, because it can itself start a fourth line. The loop ends at one
                // character even if that does not fit.
                while (shown.size() > 1 && metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                                                shown + "…").height() > metrics.lineSpacing() * 3)
                    shown.chop(std::max<qsizetype>(1, shown.size() / 20));
                shown += "…";
            }
            if (label->text() != shown) label->setText(shown);
        };
        rows.push_back(line);
    } else if (o.media) {
        Own file = make::fileName(b, "arquivoDoSom");
        rows.push_back(file);
    }
    // Effect, narration and file share this row. A missing volume is shown as 1, the middle of the
    // range.
    rows.push_back(make::number(
        b, "volume", "Volume", "De mudo ao dobro do volume normal", 0, 2,
        [](const Overlay& o) { return o.volume.value_or(1); },
        [](Overlay& o, double v) { o.volume = stored::always(v); }));
    return {make::section({}, "som", std::move(rows))};
}

Table zoomTable(const OverlayBinding& b) {
    std::vector<Entry> rows;
    // The scale is a plain number, so there is no missing value to handle. The range starts at
    // 1.05 because a scale of 1 would not enlarge anything.
    rows.push_back(make::number(
        b, "forca", "Força", "Quanto aproxima: do sutil (à esquerda) ao bem perto", 1.05, 2,
        [](const Overlay& o) { return o.scale; }, [](Overlay& o, double v) { o.scale = v; }));
    // A zoom with nothing stored here is shown as switched off.
    rows.push_back(make::flag(
        b, "suave", "Suave (entra e sai devagar)", "Desligado: zoom seco, de uma vez. Ligado: aproxima e volta devagar",
        [](const Overlay& o) { return o.smooth.value_or(false); },
        [](Overlay& o, bool on) { o.smooth = stored::always(on); }));
    return {make::section({}, "zoom", std::move(rows))};
}

}  // namespace tovik::ui::table
