// The "Imagem e cor" group: the automatic colour, the look gallery with its
// strength, the imported LUT, the main and finer colour sliders, the
// background behind the person, the fades and the progress bar.
//
// Built once when the group opens; every signal of the project updates the
// rows in place (rows that come and go are hidden, never rebuilt, so a
// slider keeps its drag). Sliders write every step through `editProject`;
// the editor's pause makes a drag one undo step. The stored forms are the
// functions of inspector_image_values.h.
#include "document/enum_table.h"
#include "document/stored_form.h"
#include "editor/agent.h"
#include "editor/editor.h"
#include "editor/media_processing.h"
#include "editor/overlays.h"
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_image_gallery.h"
#include "ui/properties/properties_image_pieces.h"
#include "ui/properties/properties_image_values.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <variant>

namespace tovik::ui {

namespace {

// The key of this group's gallery in the inspector's one open gallery.
constexpr const char* kGaleriaFiltro = "filtro";

// One row of the main colour sliders. The pointer to member lets one loop in buildSliders() read
// and write any of these fields, so a new row needs just a table entry. These fields are plain
// doubles, so a read needs no fallback.
struct MainSlider {
    const char* label;
    const char* name;
    double minimum, maximum;
    double ColorAdjust::*field;
    const char* tooltip;
};

// Each range is centred: brightness and temperature have 0 in the middle, contrast (0.5 to 1.5)
// and saturation (0 to 2) have 1. Rows appear in table order.
const MainSlider kMainSliders[] = {
    {"Brilho", "brilho", -0.3, 0.3, &ColorAdjust::brightness, ""},
    {"Contraste", "contraste", 0.5, 1.5, &ColorAdjust::contrast, ""},
    {"Saturação", "saturacao", 0, 2, &ColorAdjust::saturation, ""},
    {"Temperatura", "temperatura", -1, 1, &ColorAdjust::warmth,
     "Para a esquerda, mais frio (azul); para a direita, mais quente"},
};

// Same shape as MainSlider, but the field is optional: the project can leave it absent, and
// buildFinerSliders() then shows 0.
struct FinerSlider {
    const char* label;
    const char* name;
    double minimum, maximum;
    std::optional<double> ColorAdjust::*field;
    const char* tooltip;
};

// Every range contains 0, the value shown for an absent field. It falls in the middle of the -1 to
// 1 rows and at the left end of the 0 to 1 rows; a new entry should keep 0 inside its range.
const FinerSlider kFinerSliders[] = {
    {"Exposição", "exposicao", -1, 1, &ColorAdjust::exposure,
     "Clareia ou escurece a imagem toda, como a exposição da câmera"},
    {"Realces", "realces", 0, 1, &ColorAdjust::highlights, "Recupera o que está estourado (céu, janela, pele brilhando)"},
    {"Sombras", "sombras", -1, 1, &ColorAdjust::shadows, "Clareia (direita) ou escurece (esquerda) só as partes escuras"},
    {"Matiz", "matiz", -1, 1, &ColorAdjust::tint,
     "Para a esquerda, mais verde; para a direita, mais magenta (acerta a pele)"},
    {"Nitidez", "nitidez", 0, 1, &ColorAdjust::sharpen, "Deixa os detalhes mais definidos"},
    {"Vinheta", "vinheta", 0, 1, &ColorAdjust::vignette, "Escurece os cantos e leva o olhar para o meio"},
    {"Granulado", "granulado", 0, 1, &ColorAdjust::grain, "Grão de filme por cima do vídeo todo"},
    {"Desbotar", "desbotar", 0, 1, &ColorAdjust::fade, "Pretos lavados, cara de filme antigo"},
};

// Plain text stops Qt from guessing that a label with tag-like characters is rich text.
QLabel* rowLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(sistema(12));
    return label;
}

// Data goes round in a circle: a control computes a new value from the stored one, hands it to the
// editor, and projectChanged brings refresh() to show what the project now holds. The controls are
// therefore views of the project, and the group keeps no colour or background of its own. The
// gallery is the one piece that comes and goes, tracked by galeria_ and popup_ together.
class ImageGroup : public QWidget {
public:
    ImageGroup(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
        setObjectName("grupoImagemECor");
        // Must come before the build steps, which all append to this column; their order is the
        // order on screen.
        column_ = groupColumn(this);
        buildLook();
        buildSliders();
        buildBackground();
        buildEnds();
        // Connected after the build steps because refresh() uses filtro_, lut_, lutNome_ and
        // trocar_ without checking them. The direct call below fills in the first values.
        connect(&ed, &Editor::projectChanged, this, [this] { refresh(); });
        refresh();
    }
    // The gallery goes first, quietly: its closing must not reach a group
    // that is half gone.
    ~ImageGroup() override {
        // popup_ is null when no gallery was opened or the last one is already deleted. Cutting
        // its connections to this group first keeps the closing handler from running during the
        // delete. Left to the QWidget base, child deletion would come after members such as
        // galeria_ were destroyed.
        if (popup_) {
            popup_->disconnect(this);
            delete popup_;
        }
    }

private:
    const Project& project() const { return ed_.project(); }

    // Puts the row in the main column and registers it for refresh(). A row that is placed but not
    // registered would keep showing its first value.
    rows::Row* add(rows::Row* row) {
        column_->addWidget(row);
        rows_.push_back(row);
        return row;
    }

    // --- Building (once) ---

    void buildLook() {
        auto* automatic = new BotaoDoPainel("Cor automática", this);
        automatic->setObjectName("corAutomatica");
        automatic->setToolTip("Mede o vídeo e corrige brilho, contraste, saturação e temperatura");
        connect(automatic, &QAbstractButton::clicked, this, [this] { ed_.agent().autoColor(); });
        column_->addLayout(leadingButtons(automatic));

        // "Filtro" and the current look's name, which opens the gallery.
        auto* look = new QWidget(this);
        look->setToolTip("Ajustes prontos e filtros com cara de cinema, vintage, noir… A galeria mostra cada um no "
                         "seu vídeo.");
        auto* line = new QHBoxLayout(look);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(rowLabel("Filtro", look));
        line->addStretch(1);
        // Starts without text; refresh() gives it the current look's title.
        filtro_ = new Atalho({}, look);
        filtro_->setObjectName("filtro");
        filtro_->setToolTip(look->toolTip());
        connect(filtro_, &QAbstractButton::clicked, this, [this] { openGallery(); });
        line->addWidget(filtro_);
        column_->addWidget(look);

        rows::Slider strength;
        strength.label = "Força do filtro";
        strength.tooltip = "Do vídeo original (à esquerda) ao filtro inteiro (à direita)";
        strength.name = "forcaDoFiltro";
        strength.shown = [this] { return image::hasStrength(project().color); };
        // With no colour, or a colour without an amount, the slider stands at 1, the whole filter;
        // a stored amount of 0.4 reads as 0.4.
        strength.read = [this] { return project().color ? project().color->amount.value_or(1) : 1.0; };
        strength.write = [this](double v) { writeColor(image::withStrength(project().color, v)); };
        add(rows::slider(strength, this));

        // The imported LUT's name and the button that takes it off.
        lut_ = new QWidget(this);
        lut_->setObjectName("linhaLut");
        auto* lutLine = new QHBoxLayout(lut_);
        lutLine->setContentsMargins(0, 0, 0, 0);
        lutLine->setSpacing(8);
        lutNome_ = new rows::LinhaCortada(lut_);
        lutNome_->setObjectName("nomeDaLut");
        lutNome_->setFont(sistema(12));
        // The stretch gives the name all the spare width, while the button beside it keeps its own
        // size.
        lutLine->addWidget(lutNome_, 1);
        auto* tirar = new BotaoDoPainel("Tirar", lut_);
        tirar->setObjectName("tirarLut");
        tirar->setToolTip("Tira a LUT importada");
        connect(tirar, &QAbstractButton::clicked, this, [this] { writeColor(image::withoutLut(project().color)); });
        lutLine->addWidget(tirar);
        column_->addWidget(lut_);

        auto* importar = new BotaoDoPainel("Importar LUT (.cube)…", this);
        importar->setObjectName("importarLut");
        importar->setToolTip("Use um filtro de cor .cube (de outro editor, de um pacote de LUTs ou da sua câmera)");
        connect(importar, &QAbstractButton::clicked, this, [this] { ed_.overlays().chooseLUT(); });
        column_->addLayout(leadingButtons(importar));
    }

    void buildSliders() {
        for (const MainSlider& s : kMainSliders) {
            rows::Slider d;
            d.label = s.label;
            d.tooltip = s.tooltip;
            d.name = s.name;
            d.minimum = s.minimum, d.maximum = s.maximum;
            // The field is copied into the lambda because s is gone after the loop turn, while the
            // row calls this at each refresh.
            d.read = [this, field = s.field] { return image::shown(project().color).*field; };
            d.write = [this, field = s.field](double v) { writeColor(image::withMain(project().color, field, v)); };
            add(rows::slider(d, this));
        }

        // "Mais ajustes" starts closed each time the group is built; its
        // sliders are made when it first opens.
        mais_ = new Abertura("Mais ajustes", this);
        mais_->setObjectName("maisAjustes");
        column_->addWidget(mais_);
        finos_ = new QWidget(this);
        finos_->setObjectName("ajustesFinos");
        auto* finos = new QVBoxLayout(finos_);
        finos->setContentsMargins(10, 0, 0, 0);  // under the disclosure's title
        finos->setSpacing(10);
        // Matches the disclosure's closed state, since toggled is not emitted until the user opens
        // it.
        finos_->setVisible(false);
        column_->addWidget(finos_);
        // Using finos_ as the context ends the connection together with the widget whose layout
        // the lambda holds.
        connect(mais_, &QAbstractButton::toggled, finos_, [this, finos](bool open) {
            // The layout is empty at the first opening, so the sliders are made then and kept for
            // later ones. They are built before the panel becomes visible, so it appears already
            // filled.
            if (open && finos->isEmpty()) buildFinerSliders(finos);
            finos_->setVisible(open);
        });
    }

    void buildFinerSliders(QVBoxLayout* finos) {
        for (const FinerSlider& s : kFinerSliders) {
            rows::Slider d;
            d.label = s.label;
            d.tooltip = s.tooltip;
            d.name = s.name;
            d.minimum = s.minimum, d.maximum = s.maximum;
            d.read = [this, field = s.field] { return (image::shown(project().color).*field).value_or(0); };
            d.write = [this, field = s.field](double v) { writeColor(image::withFiner(project().color, field, v)); };
            // The parent is finos_, so hiding that panel hides the rows with it.
            rows::Row* row = rows::slider(d, finos_);
            finos->addWidget(row);
            // Registered by hand because add() would place the row in the main column instead of
            // the indented one.
            rows_.push_back(row);
            // The group's earlier refreshes ran before this row existed; without this call it
            // would not show the stored value until the next project change.
            row->refresh();
        }
    }

    void buildBackground() {
        rows::IndexPicker kind;
        kind.label = "Fundo atrás da pessoa";
        kind.tooltip = "Troca o fundo atrás de você: desfocado (modo retrato), uma cor ou uma imagem";
        kind.name = "fundoAtras";
        // Position 0 is "Original" and the kinds follow in enum order, so the first kind has index
        // 1. image::backgroundIndex() and image::backgroundChoice() have to count the same way.
        kind.texts << "Original";
        for (Background::Kind k : allCases<Background::Kind>()) kind.texts << qtext(name(k));
        kind.read = [this] { return image::backgroundIndex(project().background); };
        kind.write = [this](int index) { chooseBackground(index); };
        // Kept so that chooseBackground() can put the picker back on the stored kind.
        fundo_ = add(rows::picker(kind, this));

        rows::ColourWell colour;
        colour.label = "Cor do fundo";
        colour.name = "corDoFundoAtras";
        colour.shown = [this] { return project().background && project().background->kind == Background::Kind::color; };
        colour.fallback = image::kBackgroundColour;
        colour.read = [this] { return std::optional(image::backgroundColour(project().background)); };
        // Backgrounds go through processing(), here as in chooseBackground(), and not straight
        // through editProject as colours do.
        colour.write = [this](const std::string& hex) { ed_.processing().setBackground(image::colouredBackground(hex)); };
        add(rows::colourWell(colour, this));

        // A plain widget outside rows_; refresh() shows it while the stored background is an
        // image.
        trocar_ = new QWidget(this);
        auto* trocarImagem = new BotaoDoPainel("Trocar imagem…", trocar_);
        trocarImagem->setObjectName("trocarImagem");
        connect(trocarImagem, &QAbstractButton::clicked, this, [this] { ed_.processing().chooseBackgroundImage(); });
        trocar_->setLayout(leadingButtons(trocarImagem));
        column_->addWidget(trocar_);

        column_->addWidget(groupNote("Fundo atrás da pessoa: você fica e o cenário some. A 1ª vez leva mais ou menos o "
                                     "tempo do vídeo.",
                                     this));
    }

    void buildEnds() {
        rows::Switch fades;
        fades.label = "Entrar e sair do preto (fade)";
        fades.tooltip = "O vídeo começa no preto e termina no preto, com o som junto";
        fades.name = "fade";
        // An absent value counts as off, here and for the progress bar below.
        fades.read = [this] { return project().fades.value_or(false); };
        fades.write = [this](bool on) { ed_.editProject([on](Project& p) { p.fades = stored::trueOrAbsent(on); }); };
        add(oneLine(rows::toggle(fades, this)));

        rows::Switch bar;
        bar.label = "Barra de progresso";
        bar.tooltip = "Barrinha no topo que enche até o fim do vídeo";
        bar.name = "barraDeProgresso";
        bar.read = [this] { return project().progressBar.value_or(false); };
        bar.write = [this](bool on) {
            ed_.editProject([on](Project& p) { p.progressBar = stored::trueOrAbsent(on); });
        };
        add(oneLine(rows::toggle(bar, this)));
    }

    // --- Writing ---

    void writeColor(const image::Color& next) {
        // Skips edits that change nothing, such as a slider step that gives the value already
        // stored.
        if (next == project().color) return;
        // next is captured by reference and is often a temporary of the caller, so this relies on
        // the edit running before editProject returns. A deferred edit would need a copy.
        ed_.editProject([&next](Project& p) { p.color = next; });
    }

    void chooseBackground(int index) {
        // The choice is either a request for a picture, which opens the image panel, or the
        // background to set, which may be empty. One equal to the stored background starts no
        // processing.
        const image::BackgroundChoice choice = image::backgroundChoice(index, project().background);
        if (std::holds_alternative<image::AskPicture>(choice))
            ed_.processing().chooseBackgroundImage();
        else if (const auto& set = std::get<std::optional<Background>>(choice); set != project().background)
            ed_.processing().setBackground(set);
        // The picker shows the stored kind: a cancelled panel or a
        // background still being rendered leaves the old one chosen.
        fundo_->refresh();
    }

    void openGallery() {
        // Both tests matter. After closing, popup_ still points to the gallery until its delayed
        // deletion, but the key is already clear, so a quick second click can open a new one.
        if (galeria_ == kGaleriaFiltro && popup_) return;
        setGaleria(kGaleriaFiltro);
        popup_ = new GaleriaDeFiltros(ed_, image::tileId(image::currentLook(project().color)),
                                      [this](const std::string& id) { pickTile(id); }, this);
        // The key is cleared at once, and the widget is removed through deleteLater() because it
        // is still in the middle of emitting this signal.
        connect(popup_, &GaleriaDeFiltros::fechado, this, [this] {
            setGaleria(std::nullopt);
            if (popup_) popup_->deleteLater();
        });
        // Opened last, once the closing handler is in place, so an immediate close is noticed too.
        popup_->abrirSob(filtro_);
    }

    // The open gallery's key, also shown as the property "galeria" (empty
    // for none) for whoever keeps the inspector's one open gallery.
    void setGaleria(std::optional<std::string> key) {
        galeria_ = std::move(key);
        setProperty("galeria", qtext(galeria_.value_or(std::string())));
    }

    void pickTile(const std::string& id) {
        // Two cases leave the project alone: an id for which pickedTile() returns nothing, and a
        // pick equal to the stored colour.
        if (const auto picked = image::pickedTile(id); picked && *picked != project().color)
            ed_.editProject([&picked](Project& p) { p.color = *picked; });
    }

    // --- Updating in place ---

    void refresh() {
        const Project& p = project();
        const image::Look look = image::currentLook(p.color);
        const QString title = qtext(look.title);
        // This runs at each project change, including each step of a slider drag; comparing first
        // avoids a new layout pass when the title is the same.
        if (filtro_->text() != title) {
            filtro_->setText(title);
            filtro_->updateGeometry();
        }
        // An open gallery follows changes made elsewhere, such as an undo or a main slider.
        if (popup_) popup_->setEscolhido(image::tileId(look));
        // Tests the colour before its LUT, as either may be absent; the dereference below depends
        // on this flag.
        const bool hasLut = p.color && p.color->lut;
        lut_->setVisible(hasLut);
        if (hasLut) lutNome_->setFull(qtext(image::lutLine(*p.color->lut)));
        trocar_->setVisible(p.background && p.background->kind == Background::Kind::image);
        rows::refresh(rows_);
    }

    Editor& ed_;
    QVBoxLayout* column_;
    // Pointers for refreshing, not ownership: the widgets belong to their Qt parents. The finer
    // sliders join after their first opening.
    std::vector<rows::Row*> rows_;
    Atalho* filtro_;
    QWidget* lut_;
    rows::LinhaCortada* lutNome_;
    Abertura* mais_;
    QWidget* finos_;
    rows::Row* fundo_;
    QWidget* trocar_;
    std::optional<std::string> galeria_;
    // Becomes null by itself when the gallery is deleted, which makes the plain checks on it
    // valid.
    QPointer<GaleriaDeFiltros> popup_;
};

}  // namespace

QWidget* makeImageGroup(Editor& ed, QWidget* parent) { return new ImageGroup(ed, parent); }

}  // namespace tovik::ui
