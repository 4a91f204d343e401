// "Movimento" and "Tempo na tela": rows that follow the playhead.
#include "ui/properties/properties_text_table.h"

#include "document/number_text.h"
#include "document/overlay_span.h"
#include "editor/editor.h"
#include "editor/overlays.h"
#include "editor/timeline.h"
#include "ui/properties/properties_rows.h"
#include "ui/properties/properties_rows_internal.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/kit/text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tovik::ui::table {

namespace {

// The overlay's span on the timeline: none when its moment was cut out.
struct Span {
    double start = 0;
    double end = 0;
};
// Works from the project as it is at the moment of the call and hands back a copy of the two
// times, so callers ask again on each read instead of keeping a result across edits.
std::optional<Span> spanOf(const Editor& ed, const Overlay& o) {
    const std::optional<OverlaySpan> span = overlaySpan(ed.project(), o, ed.project().duration());
    if (!span) return std::nullopt;
    return Span{span->start, span->end};
}

// A line in orange: the playhead or the anchor is not where a row needs it.
Own warning(const char* name, const QString& text, std::function<bool()> shown) {
    Own own;
    own.name = name;
    own.make = [text](QWidget* parent) -> QWidget* {
        auto* label = new TextoQuebrado(text, parent);
        label->setFont(sistema(11));
        tom(label, "alerta");
        return label;
    };
    // The text is fixed when the widget is made, so there is no refresh; this predicate alone
    // brings the line up or takes it away.
    own.shown = std::move(shown);
    return own;
}

}  // namespace

// Splits the row in two: make builds the widgets with an empty label, and refresh fills in the
// text. Until the first refresh the row shows only its two buttons.
Own make::stepRow(const char* name, const QString& tip, std::function<QString()> label, std::function<void()> down,
                  std::function<void()> up, std::function<bool()> shown) {
    Own own;
    own.name = name;
    own.make = [=](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        box->setToolTip(tip);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto* text = new QLabel(box);
        // refresh finds the label by this name and uses the result unchecked, so both places must
        // change together.
        text->setObjectName("rotulo");
        text->setFont(sistema(12));
        row->addWidget(text);
        row->addStretch(1);
        auto* minus = new BotaoIcone("minus", "Menos 0,1 s", tip, box);
        minus->setObjectName("menos");
        auto* plus = new BotaoIcone("plus", "Mais 0,1 s", tip, box);
        plus->setObjectName("mais");
        // The box is the context object of both connections, so they end when the row is
        // destroyed.
        QObject::connect(minus, &QAbstractButton::clicked, box, down);
        QObject::connect(plus, &QAbstractButton::clicked, box, up);
        row->addWidget(minus);
        row->addWidget(plus);
        return box;
    };
    own.shown = std::move(shown);
    own.refresh = [label](QWidget* self) {
        auto* text = self->findChild<QLabel*>("rotulo");
        const QString now = label();
        if (text->text() != now) text->setText(now);
    };
    return own;
}

// One point gets its own text because movement needs two. From two on the count is inserted: 3
// gives "3 pontos: anda de um ao outro...".
QString movementHint(int points) {
    if (points == 0) return "Parado. Para animar: ponha um ponto, leve a linha vermelha a outro momento e arraste na prévia.";
    if (points == 1) return "1 ponto. Leve a linha vermelha a outro momento e arraste na prévia: vira o 2º ponto.";
    return QString("%1 pontos: anda de um ao outro. Arraste na prévia para mudar o ponto deste instante.").arg(points);
}

// The closures copy the binding but hold the editor by reference, so the editor must outlive the
// table. Reads go through the binding; addKey, setKeyScale and clearKeys are called on the editor
// without naming an overlay.
Table movementTable(const OverlayBinding& b) {
    Editor& ed = b.editor();
    // An overlay with no key list counts as zero points, the same as one with an empty list.
    auto points = [b] { return int(b.get().keys.value_or(std::vector<Keyframe>{}).size()); };
    auto keyTime = [b, &ed] { return ed.overlays().keyTime(b.get()); };
    std::vector<Entry> rows;
    Own hint;
    hint.name = "dicaMovimento";
    hint.make = [](QWidget* parent) -> QWidget* {
        auto* label = new TextoQuebrado(parent);
        label->setFont(sistema(11));
        tom(label, "texto2");
        return label;
    };
    hint.refresh = [points](QWidget* self) {
        // The cast relies on make above returning a label; a different root widget there needs a
        // change here too.
        auto* label = static_cast<QLabel*>(self);
        const QString text = movementHint(points());
        if (label->text() != text) label->setText(text);
    };
    rows.push_back(hint);
    rows.push_back(make::line({make::button("Pôr ponto aqui", "porPonto", "Guarda a posição e o tamanho de agora neste instante",
                                [&ed] { ed.overlays().addKey(); }, [keyTime] { return keyTime().has_value(); },
                                "diamond")}));
    {
        Slider size;
        size.row.label = "Tamanho neste instante";
        size.row.tooltip = "Maior ou menor no instante da linha vermelha; entre os pontos, cresce ou encolhe aos poucos";
        size.row.name = "tamanhoNesteInstante";
        size.row.minimum = 0.3;
        size.row.maximum = 3;
        // Falls back to 1.0, the neutral size, when the playhead gives no key time or the overlay
        // has no motion there, so the slider has a value to draw even while disabled.
        size.row.read = [b, keyTime] {
            const std::optional<double> t = keyTime();
            if (!t) return 1.0;
            const std::optional<Keyframe> k = b.get().motion(*t);
            return k ? k->scale : 1.0;
        };
        size.row.write = [&ed](double v) { ed.overlays().setKeyScale(v); };
        size.row.shown = [points] { return points() >= 1; };
        // Hidden without points, but only disabled when the playhead is off the block: the slider
        // stays in place while the warning below says why it does not respond.
        size.row.enabled = [keyTime] { return keyTime().has_value(); };
        rows.push_back(size);
    }
    {
        Buttons clear = make::line({make::button("Tirar o movimento", "tirarMovimento", "Apaga os pontos; fica parado onde começava",
                                     [&ed] { ed.overlays().clearKeys(); })});
        clear.line[0].destructive = true;
        clear.shown = [points] { return points() >= 1; };
        rows.push_back(clear);
    }
    // The exact opposite of the condition that enables the point button and the slider, so the
    // line appears just when those two are disabled.
    rows.push_back(warning("foraDoBloco", "A linha vermelha está fora deste bloco: leve-a para dentro dele.",
                           [keyTime] { return !keyTime().has_value(); }));
    return {make::section("Movimento", "movimento", std::move(rows))};
}

// The span is worked out anew by every closure. When there is none, the rows that depend on it
// hide, leaving the first warning and the duplicate and delete buttons.
Table timingTable(const OverlayBinding& b) {
    Editor& ed = b.editor();
    auto span = [b, &ed] { return spanOf(ed, b.get()); };
    auto anchored = [span] { return span().has_value(); };
    std::vector<Entry> rows;
    rows.push_back(warning("cortado", "O trecho do vídeo em que ele estava foi cortado.", [span] { return !span(); }));
    // Both steps pass false, which moves the whole block: with a span of 4.0 to 7.0, minus asks
    // for a start of 3.9. "Começar aqui" passes true to keep the end in place. Each closure checks
    // the span again before using it.
    rows.push_back(make::stepRow(
        "apareceEm", "Anda o bloco inteiro 0,1 s (a duração fica igual); ou arraste o bloco na timeline",
        [span] { return span() ? "Aparece em " + qtext(clock(span()->start)) : QString(); },
        [span, &ed] { if (auto s = span()) ed.overlays().setOverlayStart(s->start - 0.1, false); },
        [span, &ed] { if (auto s = span()) ed.overlays().setOverlayStart(s->start + 0.1, false); }, anchored));
    auto setLength = [b](double delta) {
        // Rounding to tenths comes before the limits and keeps repeated steps from drifting: 2.34
        // plus 0.1 is 2.44, stored as 2.4. At 0.1 a step down gives 0 and is held at 0.1; at 60 a
        // step up stays at 60.
        b.edit([&](Overlay& o) { o.duration = std::clamp(std::round((o.duration + delta) * 10) / 10, 0.1, 60.0); });
    };
    // The label reads the stored duration, not the span; the span only decides whether the row is
    // shown.
    rows.push_back(make::stepRow(
        "fica", "Quanto tempo fica na tela (ou puxe a borda direita do bloco na timeline)",
        [b] { return "Fica " + qtext(decimal(b.get().duration, 1)) + " s"; }, [setLength] { setLength(-0.1); },
        [setLength] { setLength(0.1); }, anchored));
    Own end;
    end.name = "saiEm";
    end.make = [](QWidget* parent) -> QWidget* {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel("Sai em", box);
        label->setFont(sistema(12));
        auto* value = new QLabel(box);
        value->setObjectName("valor");
        value->setFont(sistema(12));
        tom(value, "texto2");
        row->addWidget(label);
        row->addStretch(1);
        row->addWidget(value);
        return box;
    };
    end.shown = anchored;
    end.refresh = [span](QWidget* self) {
        // Without a span the old text stays, which does not matter because the row is hidden then.
        if (const std::optional<Span> s = span()) self->findChild<QLabel*>("valor")->setText(qtext(clock(s->end)));
    };
    rows.push_back(end);
    {
        // Each button needs more than 0.1 s left between the playhead and the opposite edge. For a
        // span of 4 to 7, "Começar aqui" works before 6.9, even ahead of 4, and "Terminar aqui"
        // works after 4.1, even past 7. The span is tested first, so a missing one is never
        // dereferenced.
        Buttons here = make::line({
            make::button("Começar aqui", "comecarAqui", "Passa a aparecer na linha vermelha; o fim fica onde estava",
                   [&ed] { ed.overlays().setOverlayStart(ed.time(), true); },
                   [span, &ed] { return span() && ed.time() < span()->end - 0.1; }),
            make::button("Terminar aqui", "terminarAqui", "Passa a sair na linha vermelha",
                   [&ed] { ed.overlays().setOverlayEnd(ed.time()); },
                   [span, &ed] { return span() && ed.time() > span()->start + 0.1; }),
        });
        here.shown = anchored;
        rows.push_back(here);
    }
    {
        // No shown condition here, so an overlay whose moment was cut can still be duplicated or
        // removed. Deleting goes through the timeline's selection, not the binding.
        Buttons last = make::line({
            make::button("Duplicar", "duplicar", "Põe uma cópia logo depois deste (Ctrl+D)",
                   [&ed] { ed.overlays().duplicateOverlay(); }),
            make::button("Apagar", "apagar", "Tira do vídeo (Delete)", [&ed] { ed.timeline().deleteSelection(); }),
        });
        // Picks "Apagar" by position; reordering the buttons above would move the destructive
        // style to another one.
        last.line[1].destructive = true;
        rows.push_back(last);
    }
    return {make::section("Tempo na tela", "tempo", std::move(rows))};
}

}  // namespace tovik::ui::table
