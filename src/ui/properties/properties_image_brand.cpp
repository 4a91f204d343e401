// The "Sua marca" and "Exportação" groups: the creator's logo, name, role
// and handle, the discreet handle and the end screen; the smaller-file
// setting with a note on where exporting starts.
//
// Built once when the group opens and updated in place on the Editor's
// signals. Texts are written on every edit through `editProject` (the
// editor's pause makes a burst of typing one undo step); an empty text is
// stored as absent. The smaller file is the user's setting, kept by the
// export queue, so a window opened later starts with it.
#include "document/stored_form.h"
#include "editor/editor.h"
#include "editor/exports.h"
#include "editor/overlays.h"
#include "editor/timeline.h"
#include "ui/properties/properties_binding.h"
#include "ui/properties/properties_groups.h"
#include "ui/properties/properties_image_pieces.h"
#include "ui/kit/controls.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"

#include <QVBoxLayout>

#include <algorithm>

namespace tovik::ui {

namespace {

class BrandGroup : public QWidget {
public:
    BrandGroup(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
        setObjectName("grupoSuaMarca");
        auto* column = groupColumn(this);

        logo_ = new BotaoDoPainel("Escolher logo…", this);
        logo_->setObjectName("escolherLogo");
        logo_->setToolTip("Logo no canto de cima, à direita, o vídeo todo");
        connect(logo_, &QAbstractButton::clicked, this, [this] { ed_.overlays().chooseLogo(); });
        tirarLogo_ = new BotaoDoPainel("Tirar logo", this);
        tirarLogo_->setObjectName("tirarLogo");
        connect(tirarLogo_, &QAbstractButton::clicked, this, [this] {
            if (ed_.project().logo) ed_.editProject([](Project& p) { p.logo.reset(); });
        });
        column->addLayout(leadingButtons(logo_, tirarLogo_));

        column->addWidget(text("Seu nome", "seuNome",
                               "Aparece na cena Nome e cargo (aba Elementos › Cenas ou edição avançada)",
                               &Project::name));
        column->addWidget(text("Seu cargo", "seuCargo", {}, &Project::role));
        column->addWidget(
            text("Seu @", "seuArroba", "Vai na tela final e, se quiser, discreto embaixo durante o vídeo", &Project::handle));

        rows::Switch handle;
        handle.label = "@ discreto no vídeo";
        handle.name = "arrobaDiscreto";
        handle.read = [this] { return ed_.project().showHandle.value_or(false); };
        handle.write = [this](bool on) {
            ed_.editProject([on](Project& p) { p.showHandle = stored::trueOrAbsent(on); });
        };
        rows_.push_back(oneLine(rows::toggle(handle, this)));
        column->addWidget(rows_.back());

        telaFinal_ = new BotaoDoPainel("Pôr tela final (logo e @)", this);
        telaFinal_->setObjectName("telaFinal");
        telaFinal_->setToolTip("Último quadro parado e escurecido, com o logo, o @ e \"Siga para mais\"");
        connect(telaFinal_, &QAbstractButton::clicked, this, [this] { ed_.timeline().toggleEndCard(); });
        column->addLayout(leadingButtons(telaFinal_));

        connect(&ed, &Editor::projectChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    // A text field over an optional text of the project: absent reads
    // empty, empty stores absent, anything else (blanks too) as typed.
    rows::Row* text(const char* placeholder, const char* name, const QString& tooltip,
                    std::optional<std::string> Project::*field) {
        rows::TextField d;
        d.placeholder = placeholder;
        d.name = name;
        d.tooltip = tooltip;
        d.read = [this, field] { return qtext(textOf(ed_.project().*field)); };
        d.write = [this, field](const QString& typed) {
            const std::optional<std::string> next = storedText(typed.toStdString());
            if (next != ed_.project().*field) ed_.editProject([&](Project& p) { p.*field = next; });
        };
        rows_.push_back(rows::textField(d, this));
        return rows_.back();
    }

    void refresh() {
        const Project& p = ed_.project();
        setTitle(logo_, p.logo ? "Trocar logo…" : "Escolher logo…");
        tirarLogo_->setVisible(p.logo.has_value());
        const bool card = std::any_of(p.clips.begin(), p.clips.end(), [](const Clip& c) { return c.card.value_or(false); });
        setTitle(telaFinal_, card ? "Tirar a tela final" : "Pôr tela final (logo e @)");
        rows::refresh(rows_);
    }

    static void setTitle(QAbstractButton* button, const QString& title) {
        if (button->text() == title) return;
        button->setText(title);
        button->updateGeometry();
    }

    Editor& ed_;
    BotaoDoPainel* logo_;
    BotaoDoPainel* tirarLogo_;
    BotaoDoPainel* telaFinal_;
    std::vector<rows::Row*> rows_;
};

constexpr const char* kHighQualityTip =
    "Guarda todo o detalhe e o grão da câmera, num arquivo várias vezes maior; para guardar ou editar de novo";

class ExportGroup : public QWidget {
public:
    ExportGroup(Editor& ed, QWidget* parent) : QWidget(parent) {
        setObjectName("grupoExportacao");
        auto* column = groupColumn(this);
        rows::Switch small;
        small.label = "Arquivo menor (HEVC, 30 qps)";
        small.tooltip = "Arquivo bem menor e com a mesma cara; bom para mandar pelo WhatsApp";
        small.name = "arquivoMenor";
        small.read = [&ed] { return ed.exports().smallFile(); };
        small.write = [&ed](bool on) { ed.exports().setSmallFile(on); };
        rows::Row* row = oneLine(rows::toggle(small, this));
        column->addWidget(row);
        rows::Switch high;
        high.label = "Alta qualidade";
        high.tooltip = kHighQualityTip;
        high.name = "altaQualidade";
        high.read = [&ed] { return ed.exports().highQuality(); };
        high.write = [&ed](bool on) { ed.exports().setHighQuality(on); };
        rows::Row* highRow = oneLine(rows::toggle(high, this));
        column->addWidget(highRow);
        column->addWidget(groupNote("Exportar fica em cima, à direita (ou Ctrl+E). A exportação roda por trás: dá para "
                                    "continuar editando.",
                                    this));
        // Each switch turns the other off.
        for (rows::Row* r : {row, highRow}) {
            connect(&ed.exports(), &Exports::smallFileChanged, r, &rows::Row::refresh);
            connect(&ed.exports(), &Exports::highQualityChanged, r, &rows::Row::refresh);
            r->refresh();
        }
    }
};

}  // namespace

QWidget* makeBrandGroup(Editor& ed, QWidget* parent) { return new BrandGroup(ed, parent); }
QWidget* makeExportGroup(Editor& ed, QWidget* parent) { return new ExportGroup(ed, parent); }

}  // namespace tovik::ui
