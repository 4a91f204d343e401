// The library's effects and filters sections: galleries of the user's own
// frame with each clip effect or colour preset applied.
//
// Both are built once. A change of the project, the selection or the
// playhead recomputes a small key (the target clip, its file, its effect;
// the colour) and touches the few widgets that show it; the galleries'
// tiles are never made again, and their thumbnails are made again only
// when the still they show changes (another clip, another file).
#include "ui/library/library_sections.h"

#include "compose/filters.h"
#include "document/look_groups.h"
#include "document/stored_form.h"
#include "editor/agent.h"
#include "editor/clip_copy_rules.h"
#include "editor/editor.h"
#include "editor/overlays.h"
#include "editor/previews.h"
#include "editor/timeline.h"
#include "ui/kit/controls.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/library/library.h"
#include "ui/library/library_effects_pieces.h"
#include "ui/library/motion_thumb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <charconv>

namespace tovik::ui {

namespace {

// What the effects section shows; the widgets change only when it does.
struct AlvoDoEfeito {
    // Position counted from zero in the project's clips; empty when neither the selection nor the
    // playhead gives a target.
    std::optional<int> index;
    // Part of the key because the heading shows the total: adding a clip elsewhere must rewrite "1
    // de 3" as "1 de 4" even though the target stays the same.
    int clips = 0;
    std::optional<VideoEffect> effect;
    std::string chave;  // of the thumbnails: the clip and the file it shows
    // Compares every field, so a field added here joins the change check in `follow` without
    // further work.
    friend bool operator==(const AlvoDoEfeito&, const AlvoDoEfeito&) = default;
};

// The constructor builds the widgets and `follow` alone brings them up to date. Clicks don't write
// to the widgets: they change the project, and its signal leads back to `follow`.
class EffectsSection : public rows::ScrollColumn {
public:
    EffectsSection(Editor& ed, QWidget* parent) : rows::ScrollColumn("secaoEfeitos", "colunaEfeitos", 12, parent), ed_(ed) {
        hint_ = galerias::dica("Abra um vídeo para ver os efeitos nele.", widget());
        hint_->setObjectName("dicaEfeitos");
        column()->addWidget(hint_);

        header_ = new QWidget(widget());
        auto* line = new QHBoxLayout(header_);
        line->setContentsMargins(0, 0, 0, 0);
        trecho_ = galerias::titulo(header_);
        trecho_->setObjectName("trechoDoEfeito");
        emTodos_ = new BotaoDoPainel("Em todos", header_);
        emTodos_->setObjectName("efeitoEmTodos");
        emTodos_->setToolTip("Põe este mesmo efeito em todos os trechos");
        // The target is looked up at the click, not captured at build time, because the selection
        // and the playhead move while this button lives on.
        connect(emTodos_, &QAbstractButton::clicked, this, [this] {
            if (auto i = galerias::alvoDosEfeitos(ed_))
                ed_.timeline().applyToAll(ed_.project().clips[size_t(*i)].id, ClipCopy::effect);
        });
        line->addWidget(trecho_);
        line->addStretch(1);
        line->addWidget(emTodos_);
        column()->addWidget(header_);

        // Looks the target up each time it runs, so it yields the clip of that moment. It copies
        // the clip out of the project, and with no target it asks for a frame with an empty
        // optional.
        GaleriaQuadro::Still still = [this] {
            std::optional<Clip> clip;
            if (auto i = galerias::alvoDosEfeitos(ed_)) clip = ed_.project().clips[size_t(*i)];
            return ed_.previews().quadro(std::move(clip));
        };
        gallery_ = new GaleriaQuadro(effectGalleryGroups(), "", std::move(still), true,
                                     [this](const std::string& id) { choose(id); }, widget());
        gallery_->setObjectName("galeriaDeEfeitos");
        column()->addWidget(gallery_);
        column()->addStretch(1);

        connect(&ed, &Editor::projectChanged, this, [this] { follow(); });
        connect(&ed, &Editor::selectionChanged, this, [this] { follow(); });
        connect(&ed, &Editor::timeChanged, this, [this] { follow(); });
        // The path that `visto` returns is part of the key, so a change there has to run the same
        // check as a project change.
        connect(&ed.previews(), &Previews::vistosChanged, this, [this] { follow(); });
        // Must come after all the widgets exist. The forced pass matters with an empty project:
        // its key equals the default `shown_`, so a plain call would return early and leave the
        // header and gallery unhidden.
        follow(true);
    }

private:
    // Builds the key afresh from the editor. Without a target it stops early, leaving effect and
    // key text empty, so moves of the playhead outside the clips compare equal.
    AlvoDoEfeito alvo() const {
        AlvoDoEfeito a;
        const Project& p = ed_.project();
        a.clips = int(p.clips.size());
        a.index = galerias::alvoDosEfeitos(ed_);
        if (!a.index) return a;
        const Clip& clip = p.clips[size_t(*a.index)];
        a.effect = clip.effect;
        a.chave = clip.id.text();
        // The clip's own file wins over the project's source. With neither, the key is the clip's
        // id alone. The effect stays out of this text, so choosing another effect moves the mark
        // without changing the thumbnails' key.
        if (auto file = clip.file ? clip.file : p.source) a.chave += ed_.previews().visto(*file).path();
        return a;
    }

    // Applies the key to the widgets, or returns untouched when nothing shown would differ.
    // `first` skips that comparison.
    void follow(bool first = false) {
        AlvoDoEfeito now = alvo();
        if (!first && now == shown_) return;  // the playhead moved within the same clip
        shown_ = now;
        hint_->setVisible(!now.index);
        header_->setVisible(bool(now.index));
        if (!now.index) {
            gallery_->setVisible(false);
            return;
        }
        // The index counts from zero and the text from one: index 0 of 3 clips reads "Trecho 1 de
        // 3".
        trecho_->setText(QString("Trecho %1 de %2").arg(*now.index + 1).arg(now.clips));
        // Offered only when the target has an effect to copy to the others.
        emTodos_->setVisible(bool(now.effect));
        gallery_->setEscolhido(now.effect ? std::string(rawValue(*now.effect)) : std::string());
        // The key first: a hidden gallery only keeps it and renders as it shows.
        gallery_->setChave(now.chave);
        gallery_->setVisible(true);
    }

    // Handles a click on a tile. An empty id takes the effect away, matching what `follow` marks
    // for a clip without one.
    void choose(const std::string& id) {
        auto i = galerias::alvoDosEfeitos(ed_);
        if (!i) return;
        std::optional<VideoEffect> effect;
        if (!id.empty()) {
            effect = fromRawValue<VideoEffect>(id);
            // An id that names no effect leaves the project alone; going on would store an empty
            // effect and so erase the current one.
            if (!effect) return;
        }
        // The lambda borrows `i` and `effect` from this call, so it has to run before `choose`
        // returns.
        ed_.change([&](Project& p) { p.clips[size_t(*i)].effect = effect; });
        ed_.setNotice(std::string(effect ? "Efeito no trecho " : "Efeito tirado do trecho ") + std::to_string(*i + 1));
    }

    Editor& ed_;
    QLabel* hint_;
    QWidget* header_;
    QLabel* trecho_;
    BotaoDoPainel* emTodos_;
    GaleriaQuadro* gallery_;
    // The key last applied to the widgets; `follow` is its only writer.
    AlvoDoEfeito shown_;
};

// Each tile's id is its position in `ColorAdjust::presets()` as decimal text. `presetEscolhido`
// returns the same form and `FiltersSection::choose` parses it, so the three must change together.
std::vector<GaleriaQuadro::Grupo> presetGroups() {
    GaleriaQuadro::Grupo g;
    const auto& presets = ColorAdjust::presets();
    for (size_t i = 0; i < presets.size(); ++i) {
        GaleriaQuadro::Item item{std::to_string(i), presets[i].name, std::nullopt};
        std::optional<ColorAdjust> adjust;
        // Position 0 stands for no colour at all, so its tile is drawn with an empty adjustment,
        // just as `choose` stores it.
        if (i > 0) adjust = presets[i].adjust;
        // Captures the adjustment by value because the item outlives this turn of the loop. The
        // two sizes are ignored: colour filters here don't depend on them.
        item.filtros = [adjust](int, int) { return Composer::colorFilters(adjust); };
        g.itens.push_back(std::move(item));
    }
    return {g};
}

BotaoDoPainel* wideButton(const QString& text, const char* symbol, const char* name, const QString& tip, QWidget* parent) {
    auto* button = new BotaoDoPainel(text, parent);
    button->setSimbolo(symbol);
    button->setCheio(true);
    button->setObjectName(name);
    button->setToolTip(tip);
    return button;
}

// Works on the colour of the whole project, never on a clip's, so it doesn't listen to the
// selection or the playhead.
class FiltersSection : public rows::ScrollColumn {
public:
    FiltersSection(Editor& ed, QWidget* parent) : rows::ScrollColumn("secaoFiltros", "colunaFiltros", 12, parent), ed_(ed) {
        auto* automatic = wideButton("Cor automática", "wand.and.rays", "corAutomatica",
                                     "Mede o vídeo e corrige brilho, contraste, saturação e temperatura", widget());
        connect(automatic, &QAbstractButton::clicked, this, [this] { ed_.agent().autoColor(); });
        column()->addWidget(automatic);

        auto* group = new QWidget(widget());
        auto* inner = new QVBoxLayout(group);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(10);
        inner->addWidget(new RotuloDeSecao("Filtros do vídeo inteiro", group));
        GaleriaQuadro::Still still = [this] { return ed_.previews().quadro(std::nullopt); };
        gallery_ = new GaleriaQuadro(presetGroups(), galerias::presetEscolhido(ed.project().color), std::move(still),
                                     true, [this](const std::string& id) { choose(id); }, group);
        gallery_->setObjectName("galeriaDeFiltros");
        inner->addWidget(gallery_);

        rows::Slider forca;
        forca.label = "Força";
        forca.name = "forca";
        forca.minimum = 0;
        forca.maximum = 1;
        // Shows the strength row only for colours that have a strength, as `temForca` decides.
        forca.shown = [this] { return galerias::temForca(ed_.project().color); };
        forca.read = [this] {
            const auto& color = ed_.project().color;
            // An absent amount means full strength, and so does an absent colour; `follow` must
            // use the same default or the label would disagree with the slider.
            return color ? color->amount.value_or(1.0) : 1.0;
        };
        forca.write = [this](double value) {
            // Without a colour there is nothing to scale and the edit does nothing. An amount left
            // absent still reads back as 1.0.
            ed_.editProject([value](Project& p) {
                if (p.color) p.color->amount = stored::absentFrom(value, 0.999);
            });
        };
        forca_ = rows::slider(std::move(forca), group);
        forca_->setObjectName("linhaForca");
        inner->addWidget(forca_);
        column()->addWidget(group);

        auto* lut = wideButton("Importar LUT (.cube)…", "square.and.arrow.down", "importarLUT",
                               "Use um filtro de cor .cube de outro editor, de um pacote de LUTs ou da sua câmera",
                               widget());
        connect(lut, &QAbstractButton::clicked, this, [this] { ed_.overlays().chooseLUT(); });
        column()->addWidget(lut);
        column()->addWidget(galerias::dica("Brilho, contraste e os outros ajustes ficam à direita, em Imagem e cor "
                                           "(sem nada selecionado). A cor de um trecho só fica no painel dele.",
                                           widget()));
        column()->addStretch(1);

        connect(&ed, &Editor::projectChanged, this, [this] { follow(); });
        connect(&ed.previews(), &Previews::vistosChanged, this, [this] { follow(); });
        follow();
    }

private:
    // Runs in full on each signal, with no stored key as in `EffectsSection`.
    void follow() {
        const Project& p = ed_.project();
        gallery_->setEscolhido(galerias::presetEscolhido(p.color));
        // Only another main file (its object-removed copy, say) makes the
        // thumbnails again; the playhead does not.
        gallery_->setChave(p.source ? ed_.previews().visto(*p.source).path() : std::string());
        forca_->refresh();
        const double amount = p.color ? p.color->amount.value_or(1.0) : 1.0;
        // Rounds to a whole percentage: 0.456 gives 45.6, shown as "Força 46%". The last % is
        // literal text.
        const QString label = QString("Força %1%").arg(std::lround(amount * 100));
        // Sets the text only when it differs, so project changes that leave the strength alone
        // don't touch the label.
        if (forca_->label()->text() != label) forca_->label()->setText(label);
    }

    // Accepts an id only if the whole text is a number within the presets: "3x" stops at the x and
    // is refused, as are an empty id, "-1" and a position past the end.
    void choose(const std::string& id) {
        int position = -1;
        auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), position);
        const auto& presets = ColorAdjust::presets();
        if (error != std::errc() || end != id.data() + id.size() || position < 0 || position >= int(presets.size()))
            return;
        std::optional<ColorAdjust> color;
        // Position 0 keeps the colour empty instead of storing a preset. `presetEscolhido` reads
        // an empty colour as a default `ColorAdjust`, so the first preset must equal that default
        // for its tile to be marked.
        if (position > 0) color = presets[size_t(position)].adjust;
        // Replaces the colour as a whole: the strength, LUT and adjustments of the previous one
        // are not carried over.
        ed_.change([&](Project& p) { p.color = color; });
    }

    // Held by reference and used by the callbacks, so the editor must outlive this widget.
    Editor& ed_;
    GaleriaQuadro* gallery_;
    rows::Row* forca_;
};

}  // namespace

QWidget* makeEffectsSection(Biblioteca& library, QWidget* parent) { return new EffectsSection(library.ed(), parent); }

QWidget* makeFiltersSection(Biblioteca& library, QWidget* parent) { return new FiltersSection(library.ed(), parent); }

}  // namespace tovik::ui
