// The library panel's frame.
#include "ui/library.h"
#include "editor/timeline.h"

#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/controls.h"
#include "ui/look.h"
#include "ui/marca.h"
#include "ui/row_kit.h"
#include "ui/screens.h"
#include "ui/text.h"
#include "ui/library_sections.h"
#include "ui/transcript_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovik::ui {

namespace biblioteca {


// What each tab says while its section is not in this version.
QString ausente(Aba aba) {
    // There is only a default, so every tab gets the same sentence with its own title put in.
    switch (aba) {
    default: return QString("A seção “%1” ainda não está nesta versão.").arg(qtext(titulo(aba)));
    }
}

QLabel* frase(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("ausente");
    label->setWordWrap(true);
    label->setFont(sistema(12));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto3.name()));
    return label;
}

}  // namespace biblioteca

// The panel is passed twice on purpose: as the library whose editor and shared state the section
// may use, and as the parent that owns the widget.
QWidget* Biblioteca::section(Aba aba) {
    switch (aba) {
    case Aba::midia: return makeMediaSection(*this, this);
    case Aba::modelos: return makeReadyMadeSection(*this, this);
    case Aba::texto: return makeTextSection(*this, this);
    case Aba::audio: return makeAudioSection(*this, this);
    case Aba::efeitos: return makeEffectsSection(*this, this);
    case Aba::filtros: return makeFiltersSection(*this, this);
    case Aba::transicoes: return makeTransitionsSection(*this, this);
    case Aba::elementos: return makeElementsSection(*this, this);
    // The speech, captions and AI tabs are built in `mostrarAba` and do not come through here; any
    // other tab without a case gets the placeholder.
    default: return absentSection(aba, this);
    }
}

QWidget* absentSection(Aba aba, QWidget* parent) {
    auto* scroll = new rows::ScrollColumn("rolagem", "coluna", 16, parent);
    scroll->column()->addWidget(biblioteca::frase(biblioteca::ausente(aba), scroll->widget()));
    // The stretch takes the spare height, which keeps the sentence at the top.
    scroll->column()->addStretch(1);
    return scroll;
}

Biblioteca::Biblioteca(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName("biblioteca");
    setFixedWidth(largura);
    auto* column = new QVBoxLayout(this);
    // The one-pixel right margin keeps the children off the border that `paintEvent` draws there.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(38);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(14, 0, 8, 0);
    titulo_ = new QLabel(header);
    titulo_->setObjectName("titulo");
    titulo_->setFont(sistema(13, QFont::DemiBold));
    titulo_->setStyleSheet(QString("color: %1;").arg(Marca::texto.name()));
    auto* fechar = new BotaoIcone("sidebar.left", "Fechar a biblioteca",
                                  "Fecha a biblioteca (a prévia cresce). Clique numa aba para abrir de novo.", header);
    fechar->setObjectName("fecharBiblioteca");
    // Changes only the editor's open tab; the panel itself reacts through the `abaChanged`
    // connection below.
    connect(fechar, &QAbstractButton::clicked, this, [this] { ed_.setAba(std::nullopt); });
    row->addWidget(titulo_);
    row->addStretch(1);
    row->addWidget(fechar);
    column->addWidget(header);

    corpo_ = new QVBoxLayout;
    corpo_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(corpo_, 1);

    // The panel leaves the screen with no tab open or with the enlarged
    // preview on; what its sections shared goes with it.
    auto fechada = [this] {
        // Either condition is enough. Going from one open tab to another with the enlarged preview
        // off keeps the typed request and the still.
        if (!ed_.aba() || ed_.timeline().bigPreview()) {
            pedido.clear();
            quadro.reset();
        }
    };
    // The shared state is dealt with first, so a section built by `mostrarAba` starts from what is
    // left of it.
    connect(&ed, &Editor::abaChanged, this, [this, fechada] {
        fechada();
        mostrarAba();
    });
    connect(&ed.timeline(), &Timeline::bigPreviewChanged, this, fechada);
    // The connections only report later changes, so the tab already open at construction is shown
    // here.
    mostrarAba();
}

QString Biblioteca::narrador() const {
    const auto& defaults = ed_.services().defaults;
    // No settings store and no saved voice both give an empty string, so a caller cannot tell them
    // apart.
    return defaults ? QString::fromStdString(defaults->text("vozNarracao").value_or("")) : QString();
}

void Biblioteca::setNarrador(const QString& voz) {
    // Without a settings store the choice is not kept anywhere, and `narrador` goes on returning
    // an empty string.
    if (const auto& defaults = ed_.services().defaults) {
        defaults->setText("vozNarracao", voz.toStdString());
        defaults->sync();
    }
}

void Biblioteca::mostrarAba() {
    using namespace biblioteca;
    const std::optional<Aba> aba = ed_.aba();
    if (!aba) {  // the window hides the panel
        // The old section stays alive while no tab is open, but forgetting its tab forces a
        // rebuild. Closing the audio tab and opening it again therefore gives a new section, not
        // the old one with its view state.
        mostrada_.reset();
        return;
    }
    // The same tab again (a caption selected while its tab is open) keeps
    // the panel as it is: its view state and any drag in progress stay.
    if (conteudo_ && aba == mostrada_) return;
    mostrada_ = aba;
    titulo_->setText(qtext(titulo(*aba)));
    // Deleting a widget also takes it out of its layout, so `corpo_` holds one section at a time.
    // The pointer dangles until one of the branches below assigns it; nothing in between may use
    // it.
    delete conteudo_;
    // These three views take the editor directly; the tabs handled by `section` receive the whole
    // panel.
    if (*aba == Aba::fala) {
        conteudo_ = new TranscriptView(ed_, this);
    } else if (*aba == Aba::legendas) {
        conteudo_ = makeCaptionsPanel(ed_, this);
    } else if (*aba == Aba::ia) {
        conteudo_ = makeAiPanel(ed_, this);
    } else {
        conteudo_ = section(*aba);
    }
    corpo_->addWidget(conteudo_);
}

void Biblioteca::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Marca::superficie);
    // Fills the column that the layout's right margin leaves free; the two widths must change
    // together.
    p.fillRect(QRect(width() - 1, 0, 1, height()), Marca::borda);
}

QWidget* makeLibrary(Editor& ed, QWidget* parent) { return new Biblioteca(ed, parent); }

}  // namespace tovik::ui
