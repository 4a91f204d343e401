// The shared overlay rows: each is a row of rows, refreshed together.
#include "ui/properties/properties_rows.h"

#include "document/enum_table.h"
#include "document/overlay_forms.h"
#include "editor/overlays.h"
#include "ui/kit/controls.h"
#include "ui/kit/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace tovik::ui {

namespace {

namespace forms = overlay_forms;

// Rows of the kit stacked under one, plus what else follows the overlay
// (labels that print its value, a button shown while a value is stored).
class SharedRows : public rows::Row {
public:
    // The box gets a default Common; names, tooltips and values belong to the rows stacked inside
    // it.
    explicit SharedRows(QWidget* parent) : rows::Row(rows::Common{}, parent) {
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(10);
    }
    QVBoxLayout* column() const { return column_; }
    // Lays the row out in the column and puts it on the refresh list. A row that sits in some
    // other layout goes through keep alone.
    void add(rows::Row* row) {
        column_->addWidget(row);
        keep(row);
    }
    // Refreshed with the box, laid out by the caller.
    void keep(rows::Row* row) { rows_.push_back(row); }
    // A row whose label reads `text` on every refresh.
    void label(rows::Row* row, std::function<QString()> text) { labels_.push_back({row, std::move(text)}); }
    void also(std::function<void()> refresh) { also_.push_back(std::move(refresh)); }

protected:
    // Refreshes the contents in a fixed order: labels, then inner rows, then the extra callbacks.
    // The row pointers are plain, so each row must live as long as the box; the makers below
    // ensure that by creating the rows with the box as parent.
    void showValue() override {
        // A row without a label is skipped, and an unchanged text is not set again.
        for (auto& [row, text] : labels_)
            if (QLabel* l = row->label(); l && l->text() != text()) l->setText(text());
        for (rows::Row* row : rows_) row->refresh();
        for (auto& refresh : also_) refresh();
    }

private:
    QVBoxLayout* column_;
    std::vector<rows::Row*> rows_;
    std::vector<std::pair<rows::Row*, std::function<QString()>>> labels_;
    std::vector<std::function<void()>> also_;
};

// One slider serves both ends of the overlay's time on screen: `entrance` picks the field, the
// name and the texts. It registers only its label with the box; the caller still has to add the
// returned row, or it is neither laid out nor refreshed.
rows::Row* durationRow(SharedRows* box, const OverlayBinding& overlay, bool entrance) {
    rows::Slider d;
    d.name = entrance ? "duracaoEntrada" : "duracaoSaida";
    d.tooltip = entrance ? "Quanto a entrada demora: rápida à esquerda, devagar à direita"
                         : "Quanto a saída demora: rápida à esquerda, devagar à direita";
    d.minimum = forms::durationMinimum;
    d.maximum = forms::durationMaximum;
    // A duration that is not stored is shown as the default of its end, without being written to
    // the overlay.
    auto shown = [overlay, entrance] {
        const Overlay o = overlay.get();
        return entrance ? o.inTime.value_or(forms::inTimeShown) : o.outTime.value_or(forms::outTimeShown);
    };
    auto text = [shown, entrance] {
        return qtext(forms::secondsLabel(entrance ? "Entrada: " : "Saída: ", shown()));
    };
    // This is only the first text. The label contains the value, so the box works it out again on
    // each refresh through the same function.
    d.label = text();
    d.read = shown;
    d.write = [overlay, entrance](double v) {
        overlay.edit([&](Overlay& o) {
            if (entrance)
                o.inTime = forms::storedInTime(v);
            else
                o.outTime = forms::storedOutTime(v);
        });
    };
    // The exit duration applies while an exit is stored. The entrance slider gets no such test
    // here, so a section that wants it hidden has to hide the whole row.
    if (!entrance) d.shown = [overlay] { return overlay.get().exit.has_value(); };
    rows::Row* row = rows::slider(std::move(d), box);
    box->label(row, text);
    return row;
}

}  // namespace

// Judges by the extension alone, so the file is not opened and need not exist. No media gives
// false, and so does an extension Qt does not know, which maps to the default type. For example,
// photo.png maps to image/png and gives true, while clip.mp4 maps to a video type and gives false.
bool isPicture(const std::optional<Url>& media) {
    if (!media) return false;
    static const QMimeDatabase types;
    const QMimeType type = types.mimeTypeForFile(qtext(media->lastComponent()), QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() && type.name().startsWith("image/");
}

// The single slider still needs the box, because the box is what rewrites its label on refresh.
rows::Row* inTimeSlider(const OverlayBinding& overlay, QWidget* parent) {
    auto* box = new SharedRows(parent);
    box->add(durationRow(box, overlay, true));
    return box;
}

rows::Row* exitPicker(const OverlayBinding& overlay, QWidget* parent) {
    auto* box = new SharedRows(parent);
    rows::Picker<std::optional<ExitAnimation>> d;
    d.label = "Saída";
    d.tooltip = "Como sai da tela no fim";
    d.name = "saida";
    d.choices = rows::exitRows();
    d.read = [overlay] { return overlay.get().exit; };
    // "Seca" hides the duration and leaves it stored for the next exit.
    d.write = [overlay](const std::optional<ExitAnimation>& exit) {
        overlay.edit([&](Overlay& o) { o.exit = exit; });
    };
    box->add(rows::picker(std::move(d), box));
    // This row tests the same exit field that the picker above writes, so the two stay in step
    // without a direct link.
    box->add(durationRow(box, overlay, false));
    return box;
}

rows::Row* loopPicker(const OverlayBinding& overlay, QWidget* parent) {
    auto* box = new SharedRows(parent);
    rows::Picker<std::optional<LoopAnimation>> d;
    d.label = "Enquanto aparece";
    d.tooltip = "Movimento que se repete enquanto está na tela: pulsar, balançar, flutuar, piscar, girar ou tremer";
    d.name = "enquantoAparece";
    // The choice without a value comes first; picking it clears the stored loop.
    d.choices.push_back({"Parado", std::nullopt});
    for (LoopAnimation loop : allCases<LoopAnimation>()) d.choices.push_back({qtext(name(loop)), loop});
    d.read = [overlay] { return overlay.get().loop; };
    d.write = [overlay](const std::optional<LoopAnimation>& loop) {
        overlay.edit([&](Overlay& o) { o.loop = loop; });
    };
    box->add(rows::picker(std::move(d), box));
    return box;
}

rows::Row* opacitySlider(const OverlayBinding& overlay, QWidget* parent) {
    auto* box = new SharedRows(parent);
    rows::Slider d;
    d.label = "Opacidade";
    d.tooltip = "Mais transparente à esquerda; inteira à direita";
    d.name = "opacidade";
    d.minimum = forms::opacityMinimum;
    d.maximum = 1;
    // An overlay with no stored opacity is shown as fully opaque.
    d.read = [overlay] { return overlay.get().opacity.value_or(1.0); };
    d.write = [overlay](double v) { overlay.edit([&](Overlay& o) { o.opacity = forms::storedOpacity(v); }); };
    box->add(rows::slider(std::move(d), box));

    rows::Picker<std::optional<BlendMode>> blend;
    blend.label = "Mistura";
    blend.tooltip = "Como se mistura com o vídeo: Tela some com o preto (bom para luz e fogo), Multiplicar some com o "
                    "branco (bom para logo em fundo branco)…";
    blend.name = "mistura";
    blend.choices.push_back({"Normal", std::nullopt});
    for (BlendMode mode : allCases<BlendMode>()) blend.choices.push_back({qtext(name(mode)), mode});
    blend.read = [overlay] { return overlay.get().blend; };
    blend.write = [overlay](const std::optional<BlendMode>& mode) {
        overlay.edit([&](Overlay& o) { o.blend = mode; });
    };
    // A text can be blended whatever its content, a media overlay only when its file is a picture;
    // shapes, cards and videos hide the picker. Hiding it leaves a stored blend as it is.
    blend.shown = [overlay] {
        const Overlay o = overlay.get();
        return o.kind == Overlay::Kind::text || (o.kind == Overlay::Kind::media && isPicture(o.media));
    };
    box->add(rows::picker(std::move(blend), box));
    return box;
}

// Reads go through the binding, but writes go through the editor's overlays, which turn the
// selected overlay. The row therefore relies on the bound overlay being the selected one.
rows::Row* rotationSlider(const OverlayBinding& overlay, QWidget* parent) {
    auto* box = new SharedRows(parent);
    box->setToolTip("Gira no sentido do relógio (à direita) ou ao contrário (à esquerda). Na prévia: arraste a "
                    "bolinha de cima da caixa.");
    auto shown = [overlay] { return overlay.get().rotation.value_or(0.0); };
    rows::Slider d;
    d.label = qtext(forms::rotationLabel(shown()));
    d.tooltip = box->toolTip();
    d.name = "girar";
    d.minimum = -180;
    d.maximum = 180;
    d.read = shown;
    // The callbacks keep a plain pointer, so the editor must outlive this row.
    Editor* ed = &overlay.editor();
    d.write = [ed](double degrees) { ed->overlays().setRotation(degrees); };
    rows::Row* slider = rows::slider(std::move(d), box);
    box->label(slider, [shown] { return qtext(forms::rotationLabel(shown())); });

    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(slider, 1);
    auto* straight = new BotaoIcone("arrow.uturn.backward", "Deixar reto", "Deixar reto", box);
    straight->setObjectName("deixarReto");
    QObject::connect(straight, &QAbstractButton::clicked, box, [ed] { ed->overlays().setRotation(0); });
    line->addWidget(straight, 0, Qt::AlignBottom);
    box->column()->addLayout(line);
    // The slider is already laid out in the line beside the button, so add would move it into the
    // column; keep only puts it on the refresh list.
    box->keep(slider);
    // The button follows whether a rotation is stored, not the size of the angle.
    box->also([overlay, straight] { straight->setVisible(overlay.get().rotation.has_value()); });
    return box;
}

}  // namespace tovik::ui
