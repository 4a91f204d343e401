// The captions tab. While the project has no words: the language of its
// speech and the button that writes the captions. Once it has words: the
// scope (every caption or the one under the playhead), the selected
// caption's text, the preset gallery, colours and effects, animation, size
// and place, and the settings of all captions.
//
// Every section is built once; each signal of the captions' part updates the
// sections in place (a section that comes and goes is hidden, never rebuilt,
// so a slider keeps its drag). The style rows read the edited look and write
// through `editCaption`; a drag writes every step and the editor's pause
// makes it one undo step.
#include "compose/fonts.h"
#include "document/stored_form.h"
#include "editor/auto_edit.h"
#include "editor/caption_editing.h"
#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/captions/style_gallery.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/sound_controls.h"
#include "ui/kit/text.h"
#include "ui/screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

namespace tovik::ui {

namespace {

// Builds a wrapping plain-text line. Several callers pass an empty text and fill the label later
// from `refresh` or `refreshEmpty`.
QLabel* captionsLine(const QString& text, double size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(sistema(size));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

// Sizes of the form's texts, one point per logical pixel.
constexpr double kHeadline = 15;
constexpr double kCallout = 12;
constexpr double kCaptionSize = 11;

// `refresh` runs on many signals, most of which leave these notes as they were; an equal text is
// not set again.
void setIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

// `text` cut to what `lines` lines of `width` hold, with an ellipsis.
QString firstLines(const QString& text, const QFont& font, int width, int lines) {
    // Lays the text out line by line with the label's font and remembers where the last allowed
    // line ends. With `lines` at 2, the passes for n = 0 and n = 1 set a line each; if a third
    // line can still be created, the text is too long.
    QTextLayout layout(text, font);
    layout.beginLayout();
    int end = 0;
    bool more = false;
    for (int n = 0;; ++n) {
        QTextLine line = layout.createLine();
        // An invalid line means no text is left, so a text that fills exactly `lines` lines ends
        // here with `more` false and is returned whole.
        if (!line.isValid()) break;
        // This extra line only proves that text remains; it gets no width and does not move `end`.
        if (n == lines) {
            more = true;
            break;
        }
        // The width comes first: how many characters the line holds is known only once it is set.
        line.setLineWidth(width);
        end = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (!more) return text;
    const QString kept = text.left(end).trimmed();
    // The last kept character makes way for the ellipsis: "uma legenda longa" becomes "uma legenda
    // long…". The lower bound of zero covers a kept part that is empty after trimming, which
    // leaves the ellipsis alone.
    return kept.left(std::max<qsizetype>(0, kept.size() - 1)) + QChar(0x2026);
}

// A label of at most two lines, cut with an ellipsis at its width.
class TwoLines : public QLabel {
public:
    // The label's own text is the cut version and `full_` is the whole one; set the text through
    // `setFull`, because a plain `setText` would be replaced at the next cut.
    explicit TwoLines(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }
    // Stores the whole text, offers it as the tooltip and cuts it for display. An equal text
    // returns early, so repeated refreshes cost no layout.
    void setFull(const QString& text) {
        if (text == full_) return;
        full_ = text;
        setToolTip(plainTip(text));
        cut();
    }

protected:
    // Cuts again from `full_`, not from the shown text, so a wider label gets back the words that
    // a narrow one lost.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        cut();
    }

private:
    void cut() {
        // A label narrower than 40 is measured as if it were 40 wide, so a width near zero does
        // not reduce the text to almost nothing.
        const QString shown = firstLines(full_, font(), std::max(40, width()), 2);
        // A new text can make the layout resize the label, which calls `cut` again; comparing
        // first ends that round once the text has settled.
        if (shown != text()) setText(shown);
    }
    QString full_;
};

// The stretch takes the spare width, so the button stays at the left at its own size. The layout
// has no parent yet; the caller's `addLayout` gives it one.
QHBoxLayout* buttonLine(QWidget* button) {
    auto* line = new QHBoxLayout;
    line->addWidget(button);
    line->addStretch(1);
    return line;
}

// State goes round in one direction: a control writes to the editor or to `cap_`, their signals
// call `refresh`, and `refresh` copies the edited look into `look_`, from which the style rows
// read. The rows never write `look_` themselves.
class CaptionsPanel : public rows::ScrollColumn {
public:
    // The order of the build calls is the order of the sections on screen. They also set the raw
    // pointers that `refresh` uses without checking, so the signals are connected and the first
    // `refresh` runs only after all of them.
    CaptionsPanel(Editor& ed, QWidget* parent)
        : rows::ScrollColumn("painelLegendas", "colunaLegendas", 14, parent), ed_(ed), cap_(ed.captionEditing()) {
        buildEmpty();
        buildScope();
        buildText();
        buildStyle();
        buildColours();
        buildAnimation();
        buildPlace();
        buildAll();
        column()->addStretch(1);

        connect(&ed, &Editor::projectChanged, this, [this] { refresh(); });
        connect(&ed, &Editor::selectedCaptionChanged, this, [this] { refresh(); });
        connect(&cap_, &CaptionEditing::captionScopeChanged, this, [this] { refresh(); });
        // The playhead only matters while one caption is edited and none is
        // selected: then the caption under it is the target.
        connect(&ed, &Editor::timeChanged, this, [this] {
            // Time changes come often during playback, so the cheap tests come first: with every
            // caption in scope, or with one selected, the playhead cannot change the target.
            if (cap_.captionScope() != CaptionScope::current || ed_.caption()) return;
            auto target = ed_.targetCaption();
            // Compares word ranges, so moving within one caption does nothing. Going from the
            // caption with words (4, 6) to the one with (7, 9), or into a gap where there is no
            // target, refreshes the panel.
            if ((target ? std::optional(target->words) : std::nullopt) != targetWords_) refresh();
        });
        refresh();
    }

private:
    // --- Building (once) ---

    Secao* section(const QString& title, const char* name) {
        auto* s = new Secao(title, widget());
        s->setObjectName(name);
        column()->addWidget(s);
        return s;
    }

    // Describes the picker for both places that offer the speech language: the empty form and the
    // section for all captions. Both read and write the same setting, and `refresh` updates the
    // one that is on screen.
    rows::Picker<std::string> languagePicker(const char* name) {
        rows::Picker<std::string> d;
        d.label = "Idioma da fala";
        d.name = name;
        for (const LanguageName& language : projectLanguages) d.choices.push_back(rows::languageRow(language));
        d.read = [this] { return ed_.automatic().speechLanguage(); };
        d.write = [this](const std::string& code) { ed_.automatic().setSpeechLanguage(code); };
        return d;
    }

    // Builds the form for a project without words. The note and the warning start empty because
    // their texts depend on the settings and the language; `refreshEmpty` fills them.
    void buildEmpty() {
        vazio_ = section({}, "semLegenda");
        auto* title = captionsLine("Ainda não há legenda", kHeadline, Marca::texto, vazio_);
        title->setFont(sistema(kHeadline, QFont::DemiBold));
        vazio_->corpo()->addWidget(title);
        nota_ = vazio_->legenda({});
        nota_->setObjectName("notaSemLegenda");
        idiomaVazio_ = rows::picker(languagePicker("idiomaDaFala"), vazio_);
        vazio_->corpo()->addWidget(idiomaVazio_);
        naoOuve_ = captionsLine({}, kCaptionSize, Marca::alerta, vazio_);
        naoOuve_->setObjectName("naoReconhece");
        naoOuve_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        vazio_->corpo()->addWidget(naoOuve_);
        auto* gerar = new BotaoPrincipal("Gerar legendas", vazio_);
        gerar->setObjectName("gerarLegendas");
        gerar->setToolTip("Reconhece a fala e escreve a legenda");
        connect(gerar, &QAbstractButton::clicked, this, [this] { ed_.automatic().autoCaptions(); });
        vazio_->corpo()->addLayout(buttonLine(gerar));
    }

    // Below the segments sit three blocks, of which `refresh` shows at most one: `alvo_` for a
    // single caption with a target, `dica_` for a single caption without one, and `proprias_` for
    // the scope of all when some captions have their own look.
    void buildScope() {
        escopo_ = section({}, "escopo");
        auto* segments = new Segmentos(escopo_);
        segments->setObjectName("mudar");
        segments->setAccessibleName("Mudar");
        segments->setToolTip("Todas: o estilo do vídeo inteiro. Só esta: a legenda selecionada (ou a que está na "
                             "tela agora) ganha estilo, tamanho e lugar próprios.");
        todas_ = segments->adicionar("Todas");
        todas_->setObjectName("todas");
        soEsta_ = segments->adicionar("Só esta");
        soEsta_->setObjectName("soEsta");
        // Connected to `clicked` and not to `toggled`: `refresh` checks the segments from code,
        // and that must not set the scope again.
        connect(todas_, &QAbstractButton::clicked, this, [this] { cap_.setCaptionScope(CaptionScope::all); });
        connect(soEsta_, &QAbstractButton::clicked, this, [this] { cap_.setCaptionScope(CaptionScope::current); });
        escopo_->corpo()->addWidget(segments);

        // One caption edited, and there is one.
        alvo_ = new QWidget(escopo_);
        auto* alvo = new QVBoxLayout(alvo_);
        alvo->setContentsMargins(0, 0, 0, 0);
        alvo->setSpacing(6);
        citacao_ = new TwoLines(alvo_);
        // The font is set before the first `setFull`, because `cut` measures with the current font
        // and a font change alone does not cut again.
        citacao_->setFont(sistema(kCallout));
        citacao_->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
        citacao_->setObjectName("legendaAlvo");
        alvo->addWidget(citacao_);
        alvo->addWidget(captionsLine("Clique em outra legenda (laranja) na timeline ou na prévia para trocar.",
                                     kCaptionSize, Marca::texto2, alvo_));
        voltar_ = new BotaoDoPainel("Voltar esta ao estilo de todas", alvo_);
        voltar_->setObjectName("voltarAoEstilo");
        connect(voltar_, &QAbstractButton::clicked, this, [this] { cap_.clearTargetLook(); });
        alvo->addLayout(buttonLine(voltar_));
        escopo_->corpo()->addWidget(alvo_);

        // One caption edited, and none is selected or under the playhead.
        dica_ = captionsLine("Clique numa legenda (laranja) na timeline ou leve a linha vermelha até uma.", kCallout,
                             Marca::alerta, escopo_);
        dica_->setObjectName("dicaSemLegenda");
        escopo_->corpo()->addWidget(dica_);

        // Every caption edited, and some have a look of their own.
        proprias_ = new QWidget(escopo_);
        auto* proprias = new QVBoxLayout(proprias_);
        proprias->setContentsMargins(0, 0, 0, 0);
        proprias->setSpacing(6);
        notaProprias_ = captionsLine({}, kCaptionSize, Marca::texto2, proprias_);
        notaProprias_->setObjectName("notaEstiloProprio");
        proprias->addWidget(notaProprias_);
        auto* iguais = new BotaoDoPainel("Deixar todas iguais", proprias_);
        iguais->setObjectName("deixarIguais");
        iguais->setToolTip("Tira o estilo próprio das legendas que têm");
        connect(iguais, &QAbstractButton::clicked, this, [this] { cap_.clearCaptionLooks(); });
        proprias->addLayout(buttonLine(iguais));
        escopo_->corpo()->addWidget(proprias_);
    }

    // Typing only changes `draft_`; the project is written when the user presses Enter or "Trocar
    // texto", which send the same draft. `refresh` decides when the draft is replaced by the
    // caption's own text.
    void buildText() {
        texto_ = section("Texto desta legenda", "textoDaLegenda");
        rows::TextField field;
        field.placeholder = "Legenda";
        field.name = "legenda";
        // The field shows `draft_` and not the caption, so a refresh in the middle of typing puts
        // the typed text back.
        field.read = [this] { return draft_; };
        field.write = [this](const QString& text) { draft_ = text; };
        field.submit = [this] { cap_.editCaption(draft_.toStdString()); };
        legenda_ = rows::textField(field, texto_);
        texto_->corpo()->addWidget(legenda_);
        auto* trocar = new BotaoDoPainel("Trocar texto", texto_);
        trocar->setObjectName("trocarTexto");
        trocar->setToolTip("Troca o texto (Enter também); o tempo das palavras continua");
        connect(trocar, &QAbstractButton::clicked, this, [this] { cap_.editCaption(draft_.toStdString()); });
        auto* apagar = new BotaoDoPainel("Apagar", texto_);
        apagar->setObjectName("apagarLegenda");
        apagar->setToolTip("Tira esta legenda da tela (a fala continua no vídeo)");
        // Deleting goes through the same call as a text change, with an empty text.
        // `std::string()` is spelled out because `editCaption` also accepts a function that edits
        // the look.
        connect(apagar, &QAbstractButton::clicked, this, [this] { cap_.editCaption(std::string()); });
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(trocar);
        buttons->addWidget(apagar);
        buttons->addStretch(1);
        texto_->corpo()->addLayout(buttons);
    }

    void buildStyle() {
        estilo_ = section("Estilo", "estilo");
        // The gallery is told which look to show by `refresh`, through `showLook`.
        galeria_ = new CaptionPresetGallery(ed_, estilo_);
        estilo_->corpo()->addWidget(galeria_);
    }

    // A value of the edited look's style: read from the look of this
    // refresh, written through `editCaption` in the scope's place.
    template <class T, class Reader, class Writer>
    void field(T& row, Reader reader, Writer writer) {
        using V = std::invoke_result_t<Reader, const CaptionStyle&>;
        // The reader runs at each read and not at build time, so it sees the `look_` of the latest
        // refresh. The row's value type is whatever the reader returns, which is why a reader with
        // `value_or` gives a plain value and one without it can give an optional.
        row.read = [this, reader] { return reader(look_.style); };
        row.write = [this, writer](const V& value) {
            // The inner function borrows `value` and `writer`, so it is valid only for the
            // duration of this call.
            cap_.editCaption([&](CaptionLook& look) { writer(look.style, value); });
        };
    }

    // A colour of the style: its text or `fallback`, written as "#RRGGBB".
    template <class Reader, class Writer>
    void colorField(rows::ColourWell& row, Reader reader, const char* fallback, Writer writer) {
        // The reader may return nothing, for a style that stores no such colour; the row then has
        // this text to fall back on.
        row.fallback = fallback;
        row.read = [this, reader]() -> std::optional<std::string> { return reader(look_.style); };
        row.write = [this, writer](const std::string& hex) {
            cap_.editCaption([&](CaptionLook& look) { writer(look.style, hex); });
        };
    }

    // Registers the row in `styleRows_` as well as placing it. A style row put into a section
    // without this call would not be updated by `refresh`.
    rows::Row* add(Secao* to, rows::Row* row) {
        to->corpo()->addWidget(row);
        styleRows_.push_back(row);
        return row;
    }

    void buildColours() {
        cores_ = section("Cores e efeitos", "coresEEfeitos");
        {
            rows::Picker<std::string> d;
            d.label = "Fonte";
            d.name = "fonte";
            for (const std::string& family : Composer::fonts()) d.choices.push_back(rows::nameRow(family));
            // The font belongs to the look and not to its style, so this row cannot use `field`. A
            // look without a font reads as the system family.
            d.read = [this] { return look_.font.value_or(std::string(Composer::kSystemFamily)); };
            d.write = [this](const std::string& family) { cap_.pickCaptionFont(family); };
            add(cores_, rows::picker(d, cores_));
        }
        {
            rows::Picker<int> d;
            d.label = "Espessura da letra";
            d.tooltip = "Letra fina, normal, negrito ou pesada (a fonte que não tem esse peso usa o mais perto)";
            d.name = "espessura";
            for (const auto& weight : Composer::weights) d.choices.push_back(rows::weightRow(weight));
            // A style without a weight reads as 15, and the writer hands the same 15 to
            // `stored::absentFrom`. Change both together, or an absent weight would show as one
            // value and be stored by another.
            field(d, [](const CaptionStyle& s) { return s.weight.value_or(15); },
                  [](CaptionStyle& s, int w) { s.weight = stored::absentFrom(w, 15); });
            add(cores_, rows::picker(d, cores_));
        }
        {
            rows::Slider d;
            d.label = rows::spacingLabel();
            d.tooltip = "Letras mais juntas à esquerda, mais separadas à direita";
            d.name = "espacoEntreLetras";
            d.minimum = -0.05, d.maximum = 0.4, d.step = 0.001;
            // No stored spacing reads as 0, the same value the writer passes to
            // `stored::absentNear`.
            field(d, [](const CaptionStyle& s) { return s.spacing.value_or(0); },
                  [](CaptionStyle& s, double v) { s.spacing = stored::absentNear(v, 0, 0.005); });
            add(cores_, rows::slider(d, cores_));
        }
        {
            rows::ColourWell d;
            d.label = "Cor das letras";
            d.name = "corDasLetras";
            // White appears twice on purpose: as the colour shown when the style has none, and as
            // the value given to `stored::absentAt` on writing.
            colorField(d, [](const CaptionStyle& s) { return s.text; }, "#FFFFFF",
                       [](CaptionStyle& s, const std::string& hex) {
                           s.text = stored::absentAt(hex, std::string("#FFFFFF"));
                       });
            add(cores_, rows::colourWell(d, cores_));
        }
        {
            rows::Switch d;
            d.label = "Destacar a palavra falada";
            d.tooltip = "A palavra que está sendo dita fica na cor do destaque";
            d.name = "destacar";
            field(d, [](const CaptionStyle& s) { return s.highlight; },
                  [](CaptionStyle& s, bool on) { s.highlight = stored::always(on); });
            add(cores_, rows::toggle(d, cores_));
        }
        {
            rows::ColourWell d;
            d.label = "Cor do destaque";
            d.name = "corDoDestaque";
            colorField(d, [](const CaptionStyle& s) { return std::optional(s.color); }, "#FFD400",
                       [](CaptionStyle& s, const std::string& hex) { s.color = stored::always(hex); });
            add(cores_, rows::colourWell(d, cores_));
        }
        {
            rows::Slider d;
            d.label = rows::sliderLabel("Contorno");
            d.tooltip = "Borda em volta das letras (toda à esquerda: sem borda)";
            d.name = "contorno";
            d.minimum = 0, d.maximum = 14, d.step = 0.001;
            // A style without an outline width reads as 5, not as 0; the writer uses the same 5.
            field(d, [](const CaptionStyle& s) { return s.outline.value_or(5); },
                  [](CaptionStyle& s, double v) { s.outline = stored::absentNear(v, 5, 0.01); });
            add(cores_, rows::slider(d, cores_));
        }
        {
            rows::ColourWell d;
            d.label = "Cor do contorno";
            d.name = "corDoContorno";
            // An absent width stands for the default outline, so the colour is offered: no value
            // shows the row, 2 shows it and a stored 0 hides it. Testing only for a value above
            // zero would hide it for untouched styles.
            d.shown = [this] { return !look_.style.outline || *look_.style.outline > 0; };
            colorField(d, [](const CaptionStyle& s) { return s.outlineColor; }, "#000000",
                       [](CaptionStyle& s, const std::string& hex) { s.outlineColor = stored::always(hex); });
            add(cores_, rows::colourWell(d, cores_));
        }
        {
            rows::Switch d;
            d.label = "Sombra";
            d.name = "sombra";
            // An absent value and a stored false both read as off.
            field(d, [](const CaptionStyle& s) { return s.shadow.value_or(false); },
                  [](CaptionStyle& s, bool on) { s.shadow = stored::trueOrAbsent(on); });
            add(cores_, rows::toggle(d, cores_));
        }
        {
            rows::Switch d;
            d.label = "Brilho neon";
            d.tooltip = "Brilho em volta, na cor do destaque";
            d.name = "brilhoNeon";
            field(d, [](const CaptionStyle& s) { return s.glow.value_or(false); },
                  [](CaptionStyle& s, bool on) { s.glow = stored::trueOrAbsent(on); });
            add(cores_, rows::toggle(d, cores_));
        }
        {
            rows::Switch d;
            d.label = "Fundo";
            d.tooltip = "Caixa atrás da legenda";
            d.name = "fundo";
            field(d, [](const CaptionStyle& s) { return s.box; },
                  [](CaptionStyle& s, bool on) { s.box = stored::always(on); });
            add(cores_, rows::toggle(d, cores_));
        }
        {
            rows::ColourWell d;
            d.label = "Cor do fundo";
            d.name = "corDoFundo";
            // Follows the "Fundo" switch above; the stored colour is not touched when the row
            // hides, so it is there when the box comes back.
            d.shown = [this] { return look_.style.box; };
            colorField(d, [](const CaptionStyle& s) { return s.boxColor; }, "#000000",
                       [](CaptionStyle& s, const std::string& hex) { s.boxColor = stored::always(hex); });
            add(cores_, rows::colourWell(d, cores_));
        }
        {
            rows::Switch d;
            d.label = "Maiúsculas";
            d.name = "maiusculas";
            field(d, [](const CaptionStyle& s) { return s.upper; },
                  [](CaptionStyle& s, bool on) { s.upper = stored::always(on); });
            add(cores_, rows::toggle(d, cores_));
        }
    }

    void buildAnimation() {
        animacao_ = section("Animação", "animacao");
        {
            rows::Picker<std::optional<TextAnimation>> d;
            d.label = "Entrada";
            d.tooltip = "Como cada tela de legenda aparece";
            d.name = "entrada";
            d.choices = rows::entranceRows("Nenhuma");
            // Words that appear one by one take the place of the entrance, so the picker is locked
            // meanwhile. The switch below writes `reveal` alone, so the chosen entrance stays in
            // the style.
            d.enabled = [this] { return !look_.style.reveal.value_or(false); };
            field(d, [](const CaptionStyle& s) { return s.entrance; },
                  [](CaptionStyle& s, const std::optional<TextAnimation>& a) { s.entrance = a; });
            add(animacao_, rows::picker(d, animacao_));
        }
        {
            rows::Switch d;
            d.label = "Palavra por palavra";
            d.tooltip = "Cada palavra aparece na hora em que é falada (no lugar da entrada)";
            d.name = "palavraPorPalavra";
            // Turning this on also locks the entrance picker, at the refresh that follows the
            // change.
            field(d, [](const CaptionStyle& s) { return s.reveal.value_or(false); },
                  [](CaptionStyle& s, bool on) { s.reveal = stored::trueOrAbsent(on); });
            add(animacao_, rows::toggle(d, animacao_));
        }
        {
            rows::Switch d;
            d.label = "Pulinho ao entrar";
            d.tooltip = "A legenda entra com um pulinho (junto com a entrada)";
            d.name = "pulinho";
            field(d, [](const CaptionStyle& s) { return s.pop; },
                  [](CaptionStyle& s, bool on) { s.pop = stored::always(on); });
            add(animacao_, rows::toggle(d, animacao_));
        }
        {
            rows::Picker<std::optional<ExitAnimation>> d;
            d.label = "Saída";
            d.tooltip = "Como cada tela de legenda sai";
            d.name = "saida";
            d.choices = rows::exitRows();
            field(d, [](const CaptionStyle& s) { return s.exit; },
                  [](CaptionStyle& s, const std::optional<ExitAnimation>& a) { s.exit = a; });
            add(animacao_, rows::picker(d, animacao_));
        }
    }

    void buildPlace() {
        lugar_ = section("Tamanho e lugar", "tamanhoELugar");
        {
            rows::Slider d;
            d.label = rows::sliderLabel("Tamanho");
            d.tooltip = "Também dá para puxar a bolinha do canto da caixa na prévia, ou fazer pinça no trackpad";
            d.name = "tamanho";
            d.minimum = 30, d.maximum = 220, d.step = 0.1;
            field(d, [](const CaptionStyle& s) { return s.size; },
                  [](CaptionStyle& s, double v) { s.size = stored::always(v); });
            add(lugar_, rows::slider(d, lugar_));
        }
        {
            rows::Slider d;
            d.label = rows::sliderLabel("Altura");
            d.name = "altura";
            d.minimum = 0.05, d.maximum = 0.95, d.step = 0.001;
            field(d, [](const CaptionStyle& s) { return s.y; },
                  [](CaptionStyle& s, double v) { s.y = stored::always(v); });
            add(lugar_, rows::slider(d, lugar_));
        }
        {
            rows::Slider d;
            d.label = rows::sideLabel();
            d.name = "lado";
            d.minimum = 0.05, d.maximum = 0.95, d.step = 0.001;
            // A style without a side position reads as 0.5, the middle of the slider's range from
            // 0.05 to 0.95; the writer measures nearness from the same 0.5.
            field(d, [](const CaptionStyle& s) { return s.x.value_or(0.5); },
                  [](CaptionStyle& s, double v) { s.x = stored::absentNear(v, 0.5, 0.01); });
            add(lugar_, rows::slider(d, lugar_));
        }
        lugar_->legenda("Na prévia: arraste a legenda para mudar o lugar (perto do meio ela gruda); puxe a bolinha "
                        "do canto para mudar o tamanho.");
    }

    // These rows act on the whole project, so they are not in `styleRows_` and their section is
    // not among those that `refresh` locks. They stay usable when one caption is in scope and none
    // is found.
    void buildAll() {
        todasAsLegendas_ = section("Todas as legendas", "todasAsLegendas");
        rows::Stepper words;
        words.label = "Palavras por tela:";
        words.tooltip = "Quantas palavras aparecem de cada vez (vale para todas)";
        words.name = "palavrasPorTela";
        words.minimum = 1, words.maximum = 6;
        // The project's style whatever the scope: a project without one
        // stores the whole default style with the new count.
        words.read = [this] { return ed_.project().style().words; };
        words.write = [this](int n) {
            // An unchanged count must not reach `change`: for a project without a style it would
            // store the whole default style although the user altered nothing.
            if (n == ed_.project().style().words) return;
            ed_.change([n](Project& p) {
                // Works on a copy because `captionStyle` may be absent, while `style()` always has
                // something to give. Only the word count differs when the copy is stored back.
                CaptionStyle style = p.style();
                style.words = n;
                p.captionStyle = style;
            });
        };
        palavras_ = rows::stepper(words, todasAsLegendas_);
        todasAsLegendas_->corpo()->addWidget(palavras_);
        idiomaTodas_ = rows::picker(languagePicker("idiomaDasLegendas"), todasAsLegendas_);
        todasAsLegendas_->corpo()->addWidget(idiomaTodas_);
        auto* tirar = new BotaoDoPainel("Tirar legendas", todasAsLegendas_);
        tirar->setObjectName("tirarLegendas");
        tirar->setDestrutivo(true);
        tirar->setToolTip("Apaga todas as legendas (Ctrl+Z desfaz)");
        connect(tirar, &QAbstractButton::clicked, this, [this] { cap_.clearCaptions(); });
        todasAsLegendas_->corpo()->addLayout(buttonLine(tirar));
    }

    // --- Updating in place ---

    void refresh() {
        // Brings every section into line with the editor. It first picks between the empty form
        // and the caption sections, then reads the edited look and the target, and only then
        // updates the widgets that depend on them.
        const Project& p = ed_.project();
        const bool none = p.words.empty();
        vazio_->setVisible(none);
        for (Secao* s : {escopo_, estilo_, cores_, animacao_, lugar_, todasAsLegendas_})
            s->setVisible(!none);
        if (none) {
            refreshEmpty();
            // The text section is hidden on its own because it is not in the list above: with
            // words present it depends on a selected caption, not on the words alone.
            texto_->setVisible(false);
            return;
        }
        // Must come before the gallery and the style rows are updated below, since they show
        // whatever `look_` holds.
        look_ = cap_.editedLook();
        const bool current = cap_.captionScope() == CaptionScope::current;
        const std::optional<Caption> target = ed_.targetCaption();
        // Remembered for the `timeChanged` handler, which compares the caption under the playhead
        // with this range.
        targetWords_ = target ? std::optional(target->words) : std::nullopt;
        // True only when one caption is to be edited and there is none: scope "Só esta", nothing
        // selected and the playhead in a gap. With "Todas" it is false even without a target.
        const bool lock = current && !target;

        // 1. The scope and what it edits.
        todas_->setChecked(!current);
        soEsta_->setChecked(current);
        alvo_->setVisible(current && target);
        dica_->setVisible(lock);
        if (current && target) {
            citacao_->setFull(QChar(0x201C) + qtext(target->text) + QChar(0x201D));
            const int first = target->words.first;
            // A caption's own look is found on its first word. The index is checked at both ends
            // before it is used, so a range that does not fit the words just hides the button.
            voltar_->setVisible(first >= 0 && first < int(p.words.size()) && p.words[size_t(first)].look);
        }
        // The count matters only when every caption is edited; for a single one it is taken as 0,
        // which hides the note and its button.
        const int withLook = current ? 0 : p.captionsWithLook();
        proprias_->setVisible(withLook > 0);
        if (withLook > 0) setIfChanged(notaProprias_, ownLooksNote(withLook));

        // 2. The selected caption's text.
        const std::optional<Caption> selected = ed_.caption();
        texto_->setVisible(selected.has_value());
        // The draft is loaded when no caption was shown before, when another word range is
        // selected, or when the caption's text differs from `draftFrom_`. In other cases the typed
        // text stays. For example, with "caza" loaded and "casa" typed but not sent, a change of
        // colour refreshes the panel and the field still says "casa".
        if (selected) {
            // Words replaced elsewhere (the inspector) load again too.
            if (!draftFor_ || *draftFor_ != selected->words || draftFrom_ != qtext(selected->text))
                draft_ = draftFrom_ = qtext(selected->text);
            draftFor_ = selected->words;
            // The field takes its text from `draft_`, so it is refreshed after the draft has been
            // settled.
            legenda_->refresh();
        } else {
            draftFor_.reset();  // the next caption shown loads its text
        }

        // 3–6. The look, locked while there is nothing to edit.
        for (Secao* s : {estilo_, cores_, animacao_, lugar_}) s->setEnabled(!lock);
        // The gallery and the rows are updated even when their sections are locked, so they never
        // keep showing the previous caption's look.
        galeria_->showLook(look_);
        rows::refresh(styleRows_);

        // 7. Every caption.
        palavras_->refresh();
        idiomaTodas_->refresh();
    }

    // Fills the form for a project without words. Only this form's picker is refreshed, because
    // the caption sections are hidden.
    void refreshEmpty() {
        const auto& defaults = ed_.services().defaults;
        // The defaults may be missing altogether, and an address that is absent or empty counts as
        // no server; in each of these cases the note speaks of recognition on the computer.
        const bool server = defaults && !defaults->text("fala/url").value_or("").empty();
        setIfChanged(nota_, server ? "O app manda a fala para o servidor de transcrição das configurações e escreve "
                                     "a legenda. Depois é só escolher o estilo aqui."
                                   : "O app escuta a fala e escreve a legenda (no computador, sem internet). Depois "
                                     "é só escolher o estilo aqui.");
        idiomaVazio_->refresh();
        const std::string language = ed_.automatic().speechLanguage();
        const auto unheard = ed_.automatic().speechUnheard();
        // The language code never breaks at its hyphen ("pt-" / "BR"): a
        // non-breaking hyphen, which the interface font has.
        QString said = unheard ? QString::fromStdString(*unheard) : QString();
        const QString code = QString::fromStdString(language);
        // Only the code's own hyphen is replaced: for "pt-BR" each "pt-BR" in the message gets the
        // non-breaking one, while other hyphens in the sentence can still break.
        said.replace(code, QString(code).replace('-', QChar(0x2011)));
        // With nothing to report, the text becomes empty and the label is hidden as well, so no
        // old warning is left behind.
        setIfChanged(naoOuve_, said);
        naoOuve_->setVisible(unheard.has_value());
    }

    // Three places change with the number: 1 gives "1 legenda tem estilo próprio e não muda", and
    // 3 gives "3 legendas têm estilo próprio e não mudam". The caller asks only for counts above
    // zero.
    static QString ownLooksNote(int n) {
        return QString::number(n) + " legenda" + (n == 1 ? " tem" : "s têm") + " estilo próprio e não muda" +
               (n == 1 ? "" : "m") + " com \"todas\".";
    }

    Editor& ed_;
    CaptionEditing& cap_;
    CaptionLook look_;  // the edited look, read afresh at each refresh
    // Word range of the target at the last refresh, empty when there was none.
    std::optional<std::pair<int, int>> targetWords_;

    // From here down the pointers are set by the build functions and not by an initialiser. The
    // widgets belong to their Qt parents, so the panel deletes none of them itself.
    Secao* vazio_;
    QLabel* nota_;
    rows::Row* idiomaVazio_;
    QLabel* naoOuve_;

    Secao* escopo_;
    QAbstractButton* todas_;
    QAbstractButton* soEsta_;
    QWidget* alvo_;
    TwoLines* citacao_;
    BotaoDoPainel* voltar_;
    QLabel* dica_;
    QWidget* proprias_;
    QLabel* notaProprias_;

    Secao* texto_;
    rows::Row* legenda_;
    QString draft_;  // the text typed for the selected caption
    // Word range the draft was loaded for; empty while no caption is selected, which forces a load
    // at the next selection.
    std::optional<std::pair<int, int>> draftFor_;
    // Compared with the caption's present text to notice a change made elsewhere; comparing
    // `draft_` instead would take the user's own typing for such a change.
    QString draftFrom_;  // the caption's text when the draft was loaded

    Secao* estilo_;
    CaptionPresetGallery* galeria_;
    Secao* cores_;
    Secao* animacao_;
    Secao* lugar_;
    // The rows that read `look_`, in the order they were added; the sections own them.
    std::vector<rows::Row*> styleRows_;

    Secao* todasAsLegendas_;
    rows::Row* palavras_;
    rows::Row* idiomaTodas_;
};

}  // namespace

// The class stays private to this file, so callers handle the panel as a plain widget; `parent`
// owns it when one is given.
QWidget* makeCaptionsPanel(Editor& ed, QWidget* parent) { return new CaptionsPanel(ed, parent); }

}  // namespace tovik::ui
