// The media overlay's section, and the order of the jobs that prepare its
// copy.
#include "ui/properties/properties_text_table.h"

#include "document/enum_table.h"
#include "document/number_text.h"
#include "document/stored_form.h"
#include "editor/editor.h"
#include "editor/media_processing.h"
#include "editor/overlays.h"
#include "ui/properties/properties_rows.h"
#include "ui/properties/properties_rows_internal.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/text.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace tovik::ui::table {

// One table of numbers for the whole process. It outlives the rows of a section, so a job that
// ends after the panel was rebuilt is still checked against the same counts.
PreparedOrder& PreparedOrder::shared() {
    static PreparedOrder order;
    return order;
}

// Each overlay and field pair has its own two counts: `first` is the last number handed out,
// `second` the highest one applied. A new pair starts at zero, so its first change gets 1.
int PreparedOrder::issue(const Uuid& overlay, const std::string& field) {
    return ++numbers_[{overlay, field}].first;
}

// Lets a result through unless a newer one was already applied. If changes 1 and 2 finish in the
// order 2, 1, the first sets `applied` to 2 and the second is refused; finishing in the order 1,
// 2, both pass. The test is against what was applied, not what was issued, so an older result may
// still show until the newer one arrives.
bool PreparedOrder::accept(const Uuid& overlay, const std::string& field, int number) {
    int& applied = numbers_[{overlay, field}].second;
    if (number < applied) return false;
    applied = number;
    return true;
}

// Reads the stored fields back into one of the values listed under "Tirar o fundo", so the strings
// here and there must stay the same. A cut person wins over a colour, no colour gives the empty
// value of "Não", and a colour that is not exactly one of the two listed ones counts as "canto".
std::string removalChoice(const Overlay& o) {
    if (o.cutPerson.value_or(false)) return "pessoa";
    if (!o.chroma) return {};
    if (*o.chroma == "#00FF00" || *o.chroma == "#0000FF") return *o.chroma;
    return "canto";
}

namespace {

// A border width no entry of "Espessura" names, as a share of the window's
// shorter side: "3%"; one past the bound shows what is drawn in its place,
// short enough for the picker's box.
QString borderWidthText(const Overlay& o) {
    // Rounds to one decimal of a percent: 0.0254 becomes 25 after the rounding and then 2.5.
    const auto percent = [](double w) {
        return QString::fromStdString(shortDecimal(std::round(w * 1000) / 10)) + "%";
    };
    const double drawn = o.drawnBorderWidth(), asked = o.borderWidth.value_or(0.025);
    if (asked == drawn) return percent(drawn);
    // This has to come before the comparison below: an infinite width is greater than the drawn
    // one and would otherwise be labelled as the maximum. NaN also ends up here, because it never
    // equals `drawn`.
    if (!std::isfinite(asked)) return percent(drawn) + " (padrão)";
    return percent(drawn) + (asked > drawn ? " (o máximo)" : "");
}

// A change of the media's processed copy, run as an editor job; a late
// result of an older change of the same field is dropped.
void prepared(const OverlayBinding& b, const std::string& field, const std::string& label,
              std::function<void(Overlay&)> change) {
    const Uuid id = b.id();
    // The number is taken when the change is asked for, not when its job ends, so the order of the
    // user's choices decides which one stays. `field` is the key of that order: changes of
    // different fields never cancel each other, and every change of one field must pass the same
    // text.
    const int number = PreparedOrder::shared().issue(id, field);
    b.editor().processing().setMedia(id, label, [id, field, number, change = std::move(change)](Overlay& o) {
        if (PreparedOrder::shared().accept(id, field, number)) change(o);
    });
}

// A row of the kit whose tooltip follows the item.
Own rowWithTip(const char* name, std::function<rows::Row*(QWidget*)> make, std::function<QString()> tip) {
    Own own;
    own.name = name;
    own.make = std::move(make);
    // `make` has to return a rows::Row, because the cast here is unchecked.
    own.refresh = [tip](QWidget* self) {
        auto* row = static_cast<rows::Row*>(self);
        row->refresh();
        const QString now = plainTip(tip());
        // The children are walked only when the text really changed. They get the same tip as the
        // row, replacing one they may have had of their own, so hovering any part of the row shows
        // the current text.
        if (row->toolTip() != now) {
            row->setToolTip(now);
            for (QWidget* child : row->findChildren<QWidget*>()) child->setToolTip(now);
        }
    };
    return own;
}

// A note, and "Voltar ao canto" once the window was dragged.
Own placeRow(const OverlayBinding& b, const char* name, const QString& note, const QString& tip,
             std::function<void(Overlay&)> reset, std::function<bool(const Overlay&)> shown) {
    Own own;
    own.name = name;
    own.make = [b, note, tip, reset](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* text = new TextoQuebrado(note, box);
        text->setFont(sistema(11));
        tom(text, "texto2");
        row->addWidget(text, 1);
        auto* back = new BotaoDoPainel("Voltar ao canto", box);
        back->setObjectName("voltarAoCanto");
        if (!tip.isEmpty()) back->setToolTip(tip);
        // `box` is the context of the connection, so it ends together with the row. The button
        // runs `reset` as an ordinary edit of the overlay.
        QObject::connect(back, &QAbstractButton::clicked, box, [b, reset] { b.edit(reset); });
        row->addWidget(back);
        return box;
    };
    own.shown = [b, shown] { return shown(b.get()); };
    // The button is found by the object name given in `make`. It depends on `x` alone: both resets
    // in this table clear `x`, so pressing the button also makes it disappear at the next refresh.
    own.refresh = [b](QWidget* self) {
        self->findChild<QWidget*>("voltarAoCanto")->setVisible(b.get().x.has_value());
    };
    return own;
}

// Builds a picker over pairs of label and stored text. `read` looks at the overlay through the
// binding each time it is called, while `write` receives the chosen text and decides by itself how
// to apply it, as an edit or as a job. Without a `shown` condition none is installed.
rows::IndexPicker textChoice(const OverlayBinding& b, const char* name, const QString& label, const QString& tip,
                             std::vector<std::pair<QString, std::string>> entries,
                             std::function<std::string(const Overlay&)> read, std::function<void(const std::string&)> write,
                             std::function<bool(const Overlay&)> shown = {}) {
    rows::Picker<std::string> d;
    d.label = label;
    d.tooltip = tip;
    d.name = name;
    for (auto& [text, value] : entries) d.choices.push_back({text, value});
    d.read = [b, read] { return read(b.get()); };
    d.write = std::move(write);
    if (shown) d.shown = [b, shown] { return shown(b.get()); };
    return rows::byIndex(std::move(d));
}

}  // namespace

// `make` creates the label empty and `refresh` fills it, so a change of file needs no new widget.
// An overlay without media gets an empty text; hiding the row in that case is left to the caller,
// as mediaTable does.
Own make::fileName(const OverlayBinding& b, const char* name) {
    Own file;
    file.name = name;
    // Cut in the middle at the width the column gives it, scroll bar or
    // not, and whole on hover.
    file.make = [](QWidget* parent) -> QWidget* {
        auto* label = new rows::LinhaCortada(parent, 10, false);
        label->setFont(sistema(12));
        return label;
    };
    file.refresh = [b](QWidget* self) {
        const std::optional<Url> media = b.get().media;
        static_cast<rows::LinhaCortada*>(self)->setFull(media ? qtext(media->lastComponent()) : QString());
    };
    return file;
}

// Lists the rows of the media section in display order. Visibility is mostly a condition tested
// against the current overlay, so one table serves every layout. Layout, entrance and starting
// point are plain edits; shape, feather, border and background removal go through editor jobs,
// because they change the processed copy. The rows hold copies of the binding, but the removal
// rows keep a reference to the editor, which must outlive them.
Table mediaTable(const OverlayBinding& b) {
    Editor& ed = b.editor();
    auto picture = [](const Overlay& o) { return isPicture(o.media); };
    // An overlay without a file is not a video either, so the sound and starting point rows stay
    // hidden for it.
    auto video = [](const Overlay& o) { return o.media && !isPicture(o.media); };
    auto in = [](MediaLayout layout) { return [layout](const Overlay& o) { return o.layout == layout; }; };
    std::vector<Entry> rows;

    // 1. The file's name, shortened in the middle.
    Own file = make::fileName(b, "arquivoDaMidia");
    file.shown = [b] { return b.get().media.has_value(); };
    rows.push_back(file);

    // 2. "Como aparece": a picture is never put behind the speaker.
    {
        rows::IndexPicker d;
        d.label = "Como aparece";
        d.name = "comoAparece";
        // Position 0 is the full screen, stored as no layout; the enum's cases follow in order.
        // `read` and `write` both go through this list, so a position means the same layout in
        // each direction.
        auto offered = [b] {
            std::vector<std::optional<MediaLayout>> layouts{std::nullopt};
            for (MediaLayout l : allCases<MediaLayout>())
                if (!(l == MediaLayout::behind && isPicture(b.get().media))) layouts.push_back(l);
            return layouts;
        };
        d.texts << "Tela cheia";
        for (MediaLayout l : allCases<MediaLayout>()) d.texts << qtext(name(l));
        d.read = [b, offered] {
            const auto layouts = offered();
            for (size_t i = 0; i < layouts.size(); ++i)
                if (layouts[i] == b.get().layout) return int(i);
            // Reached when the stored layout is not on offer, such as "behind" on a picture.
            return -1;
        };
        d.write = [b, offered](int i) {
            const auto layouts = offered();
            if (i >= 0 && i < int(layouts.size())) b.edit([&](Overlay& o) { o.layout = layouts[size_t(i)]; });
        };
        rows.push_back(rowWithTip(
            "comoAparece",
            [d, b](QWidget* parent) {
                rows::IndexPicker shown = d;
                // A picture's list leaves "behind" out; the entries are fixed per section.
                if (isPicture(b.get().media)) shown.texts.removeAt(shown.texts.size() - 1);
                return rows::picker(shown, parent);
            },
            [b] {
                const std::optional<MediaLayout> l = b.get().layout;
                return l ? qtext(tip(*l)) : QString("O outro vídeo cobre o seu (a sua fala continua)");
            }));
    }

    // 3. "Trocar de lugar" in "split" and "side".
    {
        rows::Switch d = make::flag(b, "trocarDeLugar", "Trocar de lugar", {}, [](const Overlay& o) { return o.swap.value_or(false); },
                              [](Overlay& o, bool on) { o.swap = stored::trueOrAbsent(on); });
        d.shown = [b] { return b.get().layout == MediaLayout::split || b.get().layout == MediaLayout::side; };
        rows.push_back(rowWithTip("trocarDeLugar", [d](QWidget* parent) { return rows::toggle(d, parent); }, [b] {
            return b.get().layout == MediaLayout::side ? QString("Você à esquerda e o outro vídeo à direita")
                                                       : QString("Você em cima e o outro vídeo embaixo");
        }));
    }

    // 4. The speaker's window in "react".
    auto size = [](const Overlay& o) { return o.size.value_or(1); };
    // Shared by the "react" and "window" sliders, whose lower ends differ (0.5 and 0.4). An absent
    // size reads as 1, so the resets below bring the slider to 1 just by clearing the field.
    auto storeSize = [](Overlay& o, double v) { o.size = stored::absentNear(v, 1, 0.01); };
    rows.push_back(make::number(b, "tamanhoDaSuaJanela", "Tamanho da sua janela",
                          "A sua janelinha menor ou maior (o rosto tem de continuar legível)", 0.5, 1.8, size, storeSize,
                          in(MediaLayout::react)));
    rows.push_back(placeRow(
        b, "lugarDaSuaJanela", "Arraste a sua janela na prévia para mudar o lugar.", {},
        [](Overlay& o) {
            // Clearing `x` marks the window as not dragged and hides the button; the height goes
            // to 0.75 and the size back to its default.
            o.x.reset();
            o.y = 0.75;
            o.size.reset();
        },
        in(MediaLayout::react)));

    // 5. The other video's sound.
    rows.push_back(make::number(
        b, "somDoOutroVideo", "Som do outro vídeo",
        "No remix e no react o som dele entra junto com a sua fala; à esquerda, mudo", 0, 1,
        [](const Overlay& o) { return o.mediaVolume.value_or(0); },
        [](Overlay& o, double v) { o.mediaVolume = v < 0.01 ? std::nullopt : std::optional(v); }, video));
    {
        rows::Switch d = make::flag(b, "abaixarQuandoFala", "Abaixar quando você fala",
                              "O som dele desce enquanto você fala e volta nas pausas",
                              [](const Overlay& o) { return o.duck.value_or(true); },
                              [](Overlay& o, bool on) { o.duck = stored::absentOrFalse(on); });
        // The volume slider above stores anything under 0.01 as absent, which reads as 0 here, so
        // pulling it fully to the left also hides this switch. Its own absent value reads as on.
        d.shown = [b, video] { return video(b.get()) && b.get().mediaVolume.value_or(0) > 0; };
        rows.push_back(d);
    }

    // 6. The media window.
    const auto window = in(MediaLayout::window);
    rows.push_back(make::number(b, "tamanhoDaJanela", "Tamanho da janela", "Janela menor ou maior", 0.4, 1.8, size,
                          storeSize, window));
    rows.push_back(placeRow(
        b, "lugarDaJanela", "Arraste na prévia para mudar o lugar.", "Janela no canto de cima, no tamanho normal",
        [](Overlay& o) {
            o.x.reset();
            o.size.reset();
        },
        window));
    {
        rows::Picker<std::optional<WindowShape>> d;
        d.label = "Formato";
        d.tooltip = "Círculo, coração e estrela: recortam um quadrado em volta do rosto (bom para você falando em "
                    "cima de uma tela gravada)";
        d.name = "formato";
        // The rectangle is the absence of a shape, so an overlay that never had one selects this
        // entry.
        d.choices.push_back({"Retângulo", std::nullopt});
        for (WindowShape w : allCases<WindowShape>()) d.choices.push_back({qtext(name(w)), w});
        d.read = [b] { return b.get().windowShape; };
        d.write = [b](const std::optional<WindowShape>& shape) {
            prepared(b, "windowShape", "Preparando a mídia…", [shape](Overlay& o) { o.windowShape = shape; });
        };
        d.shown = [b, window] { return window(b.get()); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    {
        // Built with an empty write, because the usual edit is replaced below by a job.
        Slider feather = make::number(b, "suavizarBorda", "Suavizar borda", "A borda da janela some aos poucos, sem linha marcada",
                                0, 1, [](const Overlay& o) { return o.feather.value_or(0); }, {}, window);
        // Asks for the value at the end of the drag; otherwise each step of the handle would start
        // a job of its own.
        feather.row.onRelease = true;
        // Under 0.01 the field is cleared, which the slider reads back as 0.
        feather.row.write = [b](double v) {
            prepared(b, "feather", "Preparando a mídia…",
                     [v](Overlay& o) { o.feather = v < 0.01 ? std::nullopt : std::optional(v); });
        };
        rows.push_back(feather);
    }
    rows.push_back(textChoice(
        b, "borda", "Borda", "Uma moldura em volta da janela, no mesmo formato dela",
        {{"Sem borda", ""}, {"Branca", "#FFFFFF"}, {"Preta", "#000000"}, {"Amarela", "#FFD400"},
         {"Vermelha", "#E5262B"}, {"Verde", "#39FF88"}},
        [](const Overlay& o) { return o.borderColor.value_or(""); },
        [b](const std::string& colour) {
            prepared(b, "borderColor", "Preparando a mídia…",
                     [colour](Overlay& o) { o.borderColor = storedText(colour); });
        },
        window));
    {
        rows::Picker<double> d;
        d.label = "Espessura";
        d.name = "espessura";
        d.choices = {{"Fina", 0.012}, {"Média", 0.025}, {"Grossa", 0.045}};
        // No stored width counts as 0.025, the value of "Média"; borderWidthText and the write
        // below use the same default, so the three have to change together.
        d.read = [b] { return b.get().borderWidth.value_or(0.025); };
        d.write = [b](const double& width) {
            prepared(b, "borderWidth", "Preparando a mídia…",
                     [width](Overlay& o) { o.borderWidth = stored::absentAt(width, 0.025); });
        };
        d.shown = [b, window] { return window(b.get()) && b.get().borderColor.has_value(); };
        // A width from a file, such as 0.03, matches none of the three entries, and `unnamed`
        // supplies the text for it.
        rows::IndexPicker picker = rows::byIndex(std::move(d));
        // A file's own width shows as a share of the window, and a width past
        // the bound says what is drawn instead.
        picker.unnamed = [b] { return borderWidthText(b.get()); };
        rows.push_back(std::move(picker));
    }
    rows.push_back(make::shared("girar", &rotationSlider, b, window));

    // 7–9. Entrance, its length, exit.
    {
        rows::Picker<std::optional<TextAnimation>> d;
        d.label = "Entrada";
        d.name = "entrada";
        d.choices = rows::entranceRows("Seca");
        d.read = [b] { return b.get().animation; };
        d.write = [b](const std::optional<TextAnimation>& a) { b.edit([&](Overlay& o) { o.animation = a; }); };
        rows.push_back(rows::byIndex(std::move(d)));
    }
    rows.push_back(make::shared("duracaoDaEntrada", &inTimeSlider, b, [](const Overlay& o) { return o.animation.has_value(); }));
    rows.push_back(make::shared("saida", &exitPicker, b));

    // 10. Background removal.
    rows.push_back(textChoice(
        b, "tirarOFundo", "Tirar o fundo",
        "Pessoa: a IA do computador acha a pessoa e some com o resto, sem pano verde. Verde, azul ou a cor do canto: "
        "some essa cor (chroma key). O vídeo de baixo aparece no lugar.",
        {{"Não", ""}, {"Pessoa (sem pano verde)", "pessoa"}, {"Fundo verde", "#00FF00"}, {"Fundo azul", "#0000FF"},
         {"Cor do canto", "canto"}},
        removalChoice,
        [b, &ed](const std::string& choice) {
            const Uuid id = b.id();
            // Person and colour exclude each other here: choosing the person clears the colour,
            // which also hides "Quanto some", and leaves the tolerance stored. "Não" clears all
            // three fields.
            if (choice == "pessoa") {
                ed.processing().setMedia(id, "Tirando o fundo da pessoa…", [](Overlay& o) {
                    o.cutPerson = true;
                    o.chroma.reset();
                });
            } else if (!choice.empty()) {
                // The two fixed colours and "canto" are handed over as they are, with no tolerance
                // given.
                ed.processing().setChroma(id, choice, std::nullopt);
            } else {
                ed.processing().setMedia(id, "Preparando a mídia…", [](Overlay& o) {
                    o.cutPerson.reset();
                    o.chroma.reset();
                    o.chromaTolerance.reset();
                });
            }
        }));
    {
        rows::Picker<double> d;
        d.label = "Quanto some";
        d.tooltip = "Pouco: só a cor exata some. Muito: tons parecidos também (cuidado com roupa da mesma cor)";
        d.name = "quantoSome";
        d.choices = {{"Pouco", 0.08}, {"Normal", 0.15}, {"Muito", 0.24}};
        d.read = [b] { return b.get().chromaTolerance.value_or(0.15); };
        // The stored colour is sent again beside the new tolerance, so from this row only the
        // strength changes. The row is hidden without a colour, so there is one to send whenever
        // it can be used.
        d.write = [b, &ed](const double& tolerance) { ed.processing().setChroma(b.id(), b.get().chroma, tolerance); };
        d.shown = [b] { return b.get().chroma.has_value(); };
        rows.push_back(rows::byIndex(std::move(d)));
    }

    // 11–13. Loop (pictures), opacity, where the other video starts.
    rows.push_back(make::shared("enquantoAparece", &loopPicker, b, picture));
    rows.push_back(make::shared("opacidade", &opacitySlider, b));
    // Each press moves the start by half a second and the clamp holds it between 0 and 3600: from
    // 0.3, one step back gives 0 and not -0.2.
    rows.push_back(make::stepRow(
        "comecaEm", "De que ponto do vídeo de cima ele começa a tocar",
        [b] { return "Começa em " + qtext(decimal(b.get().mediaStart, 1)) + " s do vídeo"; },
        [b] { b.edit([](Overlay& o) { o.mediaStart = std::clamp(o.mediaStart - 0.5, 0.0, 3600.0); }); },
        [b] { b.edit([](Overlay& o) { o.mediaStart = std::clamp(o.mediaStart + 0.5, 0.0, 3600.0); }); },
        [b, video] { return video(b.get()); }));
    return {make::section({}, "midia", std::move(rows))};
}

}  // namespace tovik::ui::table
