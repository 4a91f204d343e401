// The captions tab: while the project has no words, the language of its
// speech and the button that writes the captions; once it has words, the
// settings of all captions (words per screen, the language, removing them).
// The style, colour, animation and place controls are not in this version,
// and the panel says so.
#include "document/languages.h"
#include "editor/auto_edit.h"
#include "editor/caption_editing.h"
#include "editor/editor.h"
#include "ui/controls.h"
#include "ui/look.h"
#include "ui/marca.h"
#include "ui/screens.h"
#include "ui/sound_controls.h"
#include "ui/text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tovik::ui {

namespace {

// Wrapping is on by default here, so a title that shares a row with a control turns it off again.
// QColor::name() gives "#rrggbb", so an alpha in the colour is dropped.
QLabel* captionsLine(const QString& text, double size, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(sistema(size));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

// The "Idioma da fala" picker: the project's language, one undo step per choice.
class SpeechLanguagePicker : public QWidget {
public:
    // The picker does not read the project by itself: the panel pushes the language in through
    // showLanguage, and a choice goes out through the editor. The editor is held by reference and
    // must outlive the picker.
    SpeechLanguagePicker(Editor& ed, const char* name, QWidget* parent) : QWidget(parent), ed_(ed) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* title = captionsLine("Idioma da fala", 12, Marca::texto, this);
        title->setWordWrap(false);
        combo_ = new QComboBox(this);
        combo_->setObjectName(name);
        combo_->setFont(sistema(12));
        // Each item shows the name and carries the code as its data; findData and the choice
        // handler work with the code.
        for (const LanguageName& language : projectLanguages)
            combo_->addItem(qtext(language.name), qtext(language.code));
        row->addWidget(title);
        row->addStretch(1);
        row->addWidget(combo_);
        // activated comes from a choice by the user, not from setCurrentIndex, so showLanguage can
        // follow the project without writing back to it.
        connect(combo_, &QComboBox::activated, this, [this](int index) {
            ed_.automatic().setSpeechLanguage(combo_->itemData(index).toString().toStdString());
        });
    }

    void showLanguage(const std::string& code) {
        int index = combo_->findData(QString::fromStdString(code));
        // A language stored outside the list shows as itself.
        if (index < 0) {
            // The added entry stays in the list, so the next call with this code finds it and adds
            // no duplicate. With ten entries before, the count becomes eleven and the new index is
            // 10.
            combo_->addItem(QString::fromStdString(code), QString::fromStdString(code));
            index = combo_->count() - 1;
        }
        combo_->setCurrentIndex(index);
    }

private:
    Editor& ed_;
    QComboBox* combo_;
};

// Both sections are built once and live as long as the panel; refresh() shows one or the other by
// whether the project has words. The controls hand their choices to the editor, and the switch
// between sections follows from projectChanged.
class CaptionsPanel : public QScrollArea {
public:
    CaptionsPanel(Editor& ed, QWidget* parent) : QScrollArea(parent), ed_(ed) {
        setObjectName("painelLegendas");
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        auto* column = new QWidget;
        column->setObjectName("colunaLegendas");
        // The selector names the column, so the transparent ground does not spread to the controls
        // inside it.
        column->setStyleSheet("QWidget#colunaLegendas { background: transparent; }");
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(14, 8, 14, 14);
        layout->setSpacing(14);

        // No words yet.
        vazio_ = new Secao({}, column);
        vazio_->setObjectName("semLegenda");
        auto* title = captionsLine("Ainda não há legenda", 15, Marca::texto, vazio_);
        title->setFont(sistema(15, QFont::DemiBold));
        vazio_->corpo()->addWidget(title);
        vazio_->legenda("O app escuta a fala do vídeo e escreve a legenda, cada palavra no tempo em que foi dita.");
        idiomaVazio_ = new SpeechLanguagePicker(ed, "idiomaDaFala", vazio_);
        vazio_->corpo()->addWidget(idiomaVazio_);
        naoOuve_ = captionsLine({}, 11, Marca::alerta, vazio_);
        naoOuve_->setObjectName("naoReconhece");
        naoOuve_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        vazio_->corpo()->addWidget(naoOuve_);
        auto* gerar = new BotaoPrincipal("Gerar legendas", vazio_);
        gerar->setObjectName("gerarLegendas");
        gerar->setToolTip("Reconhece a fala e escreve a legenda");
        // The click does not touch the sections: refresh() swaps them when projectChanged arrives
        // and the project has words.
        connect(gerar, &QAbstractButton::clicked, this, [this] { ed_.automatic().autoCaptions(); });
        auto* gerarLine = new QHBoxLayout;
        gerarLine->addWidget(gerar);
        gerarLine->addStretch(1);
        vazio_->corpo()->addLayout(gerarLine);
        layout->addWidget(vazio_);

        // Words: the settings of all captions.
        todas_ = new Secao("Todas as legendas", column);
        todas_->setObjectName("todasAsLegendas");
        auto* wordsLine = new QHBoxLayout;
        auto* wordsTitle = captionsLine("Palavras por tela", 12, Marca::texto, todas_);
        wordsTitle->setWordWrap(false);
        wordsTitle->setToolTip("Quantas palavras aparecem de cada vez (vale para todas)");
        palavras_ = new QSpinBox(todas_);
        palavras_->setObjectName("palavrasPorTela");
        // This moves the box from its initial 0 to 1 and emits valueChanged. The handler is
        // connected further down, so that 1 does not reach the project.
        palavras_->setRange(1, 6);
        palavras_->setFont(sistema(12));
        palavras_->setToolTip(wordsTitle->toolTip());
        wordsLine->addWidget(wordsTitle);
        wordsLine->addStretch(1);
        wordsLine->addWidget(palavras_);
        todas_->corpo()->addLayout(wordsLine);
        idiomaTodas_ = new SpeechLanguagePicker(ed, "idiomaDasLegendas", todas_);
        todas_->corpo()->addWidget(idiomaTodas_);
        auto* tirar = new BotaoDoPainel("Tirar legendas", todas_);
        tirar->setObjectName("tirarLegendas");
        tirar->setDestrutivo(true);
        tirar->setToolTip("Apaga todas as legendas (Ctrl+Z desfaz)");
        connect(tirar, &QAbstractButton::clicked, this, [this] { ed_.captionEditing().clearCaptions(); });
        auto* tirarLine = new QHBoxLayout;
        tirarLine->addWidget(tirar);
        tirarLine->addStretch(1);
        todas_->corpo()->addLayout(tirarLine);
        layout->addWidget(todas_);
        estilo_ = captionsLine("O estilo, as cores, a animação e o lugar de cada legenda ainda não estão neste painel "
                               "nesta versão. Na prévia, arraste a legenda para mudar o lugar.",
                               11, Marca::texto3, column);
        estilo_->setObjectName("estiloAusente");
        layout->addWidget(estilo_);
        layout->addStretch(1);
        // The column was made without a parent; the scroll area takes ownership of it here, with
        // its layout already filled.
        setWidget(column);

        connect(palavras_, &QSpinBox::valueChanged, this, [this](int n) {
            // A value the project already has makes no change in the editor.
            if (n == ed_.project().style().words) return;
            // The whole style is copied, one field changed and the copy stored, so the other
            // settings keep their values.
            ed_.change([n](Project& p) {
                CaptionStyle style = p.style();
                style.words = n;
                p.captionStyle = style;
            });
        });
        connect(&ed, &Editor::projectChanged, this, [this] { refresh(); });
        // The first fill, since projectChanged may not come before the panel is shown.
        refresh();
    }

private:
    // Brings the controls in line with the project. It only reads from the editor, so it can run
    // on each projectChanged without causing another one.
    void refresh() {
        const bool none = ed_.project().words.empty();
        vazio_->setVisible(none);
        todas_->setVisible(!none);
        estilo_->setVisible(!none);
        const std::string language = ed_.automatic().speechLanguage();
        // Both pickers are set, the hidden one too, so neither shows an old language when the
        // sections swap.
        idiomaVazio_->showLanguage(language);
        idiomaTodas_->showLanguage(language);
        const auto unheard = none ? ed_.automatic().speechUnheard() : std::nullopt;
        // The language code never breaks at its hyphen ("pt-" / "BR"): a
        // non-breaking hyphen, which the interface font has.
        QString said = unheard ? QString::fromStdString(*unheard) : QString();
        // For "pt-BR" each "pt-BR" in the message gets U+2011 in place of its hyphen; a code
        // without a hyphen is replaced by itself.
        const QString code = QString::fromStdString(language);
        said.replace(code, QString(code).replace('-', QChar(0x2011)));
        naoOuve_->setText(said);
        naoOuve_->setVisible(unheard.has_value());
        // Keeps setValue from running the change handler. The box clamps to 1..6, so a project
        // with 8 words per screen shows 6 here, and without the blocker that 6 would be written
        // over the 8.
        QSignalBlocker quiet(palavras_);
        palavras_->setValue(ed_.project().style().words);
    }

    Editor& ed_;
    Secao* vazio_;
    Secao* todas_;
    QLabel* estilo_;
    SpeechLanguagePicker* idiomaVazio_;
    SpeechLanguagePicker* idiomaTodas_;
    QLabel* naoOuve_;
    QSpinBox* palavras_;
};

}  // namespace

// The class is local to this unit, so callers see a plain QWidget. A given parent owns it.
QWidget* makeCaptionsPanel(Editor& ed, QWidget* parent) { return new CaptionsPanel(ed, parent); }

}  // namespace tovik::ui
