// The library panel's frame.
#include "ui/library/library.h"
#include "editor/timeline.h"

#include "editor/editor.h"
#include "platform/defaults/defaults.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/row_kit.h"
#include "ui/kit/text.h"
#include "ui/library/library_sections.h"
#include "ui/library/transcript_view.h"
#include "ui/screens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tovik::ui {

// Builds the widget for a tab, with this panel as its parent. Without a default case, a compiler
// that checks switches over enums can point out a tab added later and not handled here.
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
    // This view and the two panels below need only the editor; the sections above also receive the
    // library, through which they reach its shared state.
    case Aba::fala: return new TranscriptView(ed_, this);
    case Aba::legendas: return makeCaptionsPanel(ed_, this);
    case Aba::ia: return makeAiPanel(ed_, this);
    }
    return new QWidget(this);  // not a tab: an out-of-range value stored by hand
}

Biblioteca::Biblioteca(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName("biblioteca");
    setFixedWidth(largura);
    auto* column = new QVBoxLayout(this);
    // Leaves the last pixel column uncovered for the border painted by `paintEvent`.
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
    // The button does not touch the panel. It clears the editor's tab, and the `abaChanged`
    // handler does the rest, as it does for a tab closed elsewhere.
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
        // Runs on tab changes and on preview changes, so it checks the current state, not the
        // signal that came. Leaving the enlarged preview with a tab open clears nothing.
        if (!ed_.aba() || ed_.timeline().bigPreview()) {
            pedido.clear();
            quadro.reset();
        }
    };
    // Clearing comes before the new section is built, so that section cannot pick up state left
    // from before the panel closed.
    connect(&ed, &Editor::abaChanged, this, [this, fechada] {
        fechada();
        mostrarAba();
    });
    connect(&ed.timeline(), &Timeline::bigPreviewChanged, this, fechada);
    // No signal has arrived yet at this point, so the first section is built by a direct call.
    mostrarAba();
}

QString Biblioteca::narrador() const {
    const auto& defaults = ed_.services().defaults;
    // Falls back to an empty string both when the settings store is missing and when no voice was
    // saved.
    return defaults ? QString::fromStdString(defaults->text("vozNarracao").value_or("")) : QString();
}

void Biblioteca::setNarrador(const QString& voz) {
    // A missing settings store makes this a no-op; otherwise the voice is written and then synced
    // at once.
    if (const auto& defaults = ed_.services().defaults) {
        defaults->setText("vozNarracao", voz.toStdString());
        defaults->sync();
    }
}

void Biblioteca::mostrarAba() {
    const std::optional<Aba> aba = ed_.aba();
    if (!aba) {  // the window hides the panel
        // Only the record of the tab is dropped; `conteudo_` lives on until the next tab opens.
        // Since an empty record matches no tab, even the same tab is then built afresh.
        mostrada_.reset();
        return;
    }
    // The same tab again (a caption selected while its tab is open) keeps
    // the panel as it is: its view state and any drag in progress stay.
    if (conteudo_ && aba == mostrada_) return;
    mostrada_ = aba;
    titulo_->setText(qtext(titulo(*aba)));
    // The old section goes before its successor is made, so two sections never exist together. Its
    // destructor also removes it from `corpo_`. The next line must reassign the pointer before
    // anything reads it.
    delete conteudo_;
    conteudo_ = section(*aba);
    corpo_->addWidget(conteudo_);
}

void Biblioteca::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Marca::superficie);
    // One pixel at the right edge, drawn over the background fill and therefore after it.
    p.fillRect(QRect(width() - 1, 0, 1, height()), Marca::borda);
}

QWidget* makeLibrary(Editor& ed, QWidget* parent) { return new Biblioteca(ed, parent); }

}  // namespace tovik::ui
