// The saved reference analyses, and one analysis in detail with the three
// ways of using it. Both sheets read the store or the analysis and call the
// Editor's reference commands; the work happens there.
#include "document/number_text.h"
#include "editor/editor.h"
#include "editor/templates.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"
#include "ui/screens.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace tovik::ui {

namespace referencias {

// The colour is written as #rrggbb, so an alpha value in it has no effect.
QLabel* rotulo(const QString& text, double size, QFont::Weight weight, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(sistema(size, weight));
    label->setStyleSheet(QString("color: %1;").arg(colour.name()));
    return label;
}

// For texts of unknown length: they wrap to the width of the sheet, and the user can select and
// copy them with the mouse.
QLabel* selecionavel(const QString& text, double size, const QColor& colour, QWidget* parent) {
    QLabel* label = rotulo(text, size, QFont::Normal, colour, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// "1:05,3 · 12 cortes · 14 de dez. de 2026"
QString linhaDeDetalhe(const Referencia& r) {
    // criada counts seconds from the start of 2001 in UTC; adding 978307200 moves it to the Unix
    // epoch, so 0 becomes 2001-01-01 00:00 UTC. The result is in local time, so the date shown is
    // the user's own day.
    const QDateTime criada = QDateTime::fromMSecsSinceEpoch(qint64((r.criada + 978307200.0) * 1000));
    // A fixed locale keeps the date in Brazilian form, like the rest of the text, whatever the
    // system's language is.
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return QString::fromStdString(clock(r.duracao)) + " · " + QString::number(r.cortes.size()) + " cortes · " +
           brasil.toString(criada.date(), QLocale::ShortFormat);
}

// The list: read from the store when built and after each forget.
class Lista : public Folha {
public:
    // The order matters at the end: ler() uses both vazia_ and linhas_, so it can run only once
    // they exist.
    Lista(Editor& ed, QWidget* parent) : Folha("Referências", 520, parent), ed_(ed) {
        setObjectName("referencias");
        coluna()->setContentsMargins(22, 22, 22, 22);
        coluna()->setSpacing(10);
        auto* cabeca = new QHBoxLayout;
        cabeca->addWidget(rotulo("Referências", 17, QFont::Bold, Marca::texto, this));
        cabeca->addStretch(1);
        auto* outra = new BotaoDoPainel("Analisar outra…", this);
        outra->setObjectName("analisarOutra");
        auto* fechar = new BotaoPrincipal("Fechar", this);
        fechar->setObjectName("fechar");
        cabeca->addWidget(outra);
        cabeca->addWidget(fechar);
        coluna()->addLayout(cabeca);
        vazia_ = selecionavel("Nenhuma ainda. Analise um vídeo que deu certo para fazer o seu do mesmo jeito.", 13,
                              Marca::texto2, this);
        vazia_->setObjectName("vazia");
        coluna()->addWidget(vazia_);

        auto* scroll = new QScrollArea(this);
        scroll->setObjectName("lista");
        // Makes the list follow the width of the scroll area; without it the widget would keep its
        // own size.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(QString("QScrollArea#lista { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                  .arg(Marca::fundo.name(), Marca::borda.name()));
        linhas_ = new QWidget;
        linhas_->setObjectName("referenciasLista");
        // The selector names this one widget, so the background is not passed on to the rows and
        // buttons inside it.
        linhas_->setStyleSheet(QString("QWidget#referenciasLista { background: %1; }").arg(Marca::fundo.name()));
        // The layout installs itself on linhas_, and ler() fetches it from there with a
        // static_cast, so it must remain a QVBoxLayout.
        new QVBoxLayout(linhas_);
        // The scroll area takes ownership here, which is why linhas_ was created without a parent.
        scroll->setWidget(linhas_);
        coluna()->addWidget(scroll, 1);
        setFixedHeight(420);

        connect(fechar, &QAbstractButton::clicked, this, &QDialog::accept);
        connect(outra, &QAbstractButton::clicked, this, [this] {
            // Closing may end the sheet's life, so the editor is fetched first and no member is
            // touched after accept().
            Editor& ed = ed_;
            accept();
            ed.templates().analyzeReference();
        });
        ler();
    }

protected:
    // Calls QDialog directly, so a showEvent in Folha, if it has one, is passed over for this
    // sheet.
    void showEvent(QShowEvent* event) override { QDialog::showEvent(event); }

private:
    // Rebuilds the whole list instead of patching it: the old rows are destroyed at once and new
    // ones are made from what the store holds now. It must therefore not run inside a signal sent
    // by one of those rows.
    void ler() {
        auto* rows = static_cast<QVBoxLayout*>(linhas_->layout());
        while (QLayoutItem* item = rows->takeAt(0)) {
            // The closing stretch is an item too, with no widget; deleting its null pointer does
            // nothing.
            delete item->widget();
            delete item;
        }
        rows->setContentsMargins(12, 6, 8, 6);
        rows->setSpacing(4);
        const std::vector<Referencia> lista = ed_.templates().referencias();
        // Follows each new reading, so the sentence comes back when the last reference is
        // forgotten.
        vazia_->setVisible(lista.empty());
        for (const Referencia& r : lista) {
            auto* row = new QWidget(linhas_);
            row->setObjectName("referencia");
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 4, 0, 4);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(rotulo(QString::fromStdString(r.nome), 13, QFont::DemiBold, Marca::texto, row));
            QLabel* detalhe = rotulo(linhaDeDetalhe(r), 11, QFont::Normal, Marca::texto2, row);
            detalhe->setObjectName("detalhe");
            texts->addWidget(detalhe);
            line->addLayout(texts);
            line->addStretch(1);
            auto* abrir = new BotaoDoPainel("Abrir", row);
            abrir->setObjectName("abrir");
            auto* esquecer = new BotaoIcone("trash", "Esquecer", "Esquece esta referência (o vídeo não é apagado)", row);
            esquecer->setObjectName("esquecer");
            line->addWidget(abrir);
            line->addWidget(esquecer);
            rows->addWidget(row);
            // Each button keeps a copy of its reference, because the list read above is gone once
            // ler() returns.
            connect(abrir, &QAbstractButton::clicked, this, [this, r] {
                Editor& ed = ed_;
                accept();
                // The editor gets a shared object made from the row's copy, so what it holds does
                // not depend on this list or its buttons.
                ed.templates().setReferencia(std::make_shared<const Referencia>(r));
            });
            // The id is enough to forget a reference, so only that is kept.
            connect(esquecer, &QAbstractButton::clicked, this, [this, id = r.id] {
                ed_.templates().forgetReferencia(id);
                // ler() deletes the very button whose click is being handled, so it waits until
                // control is back in the event loop. With the sheet as context, the call is
                // dropped if the sheet has gone by then.
                QMetaObject::invokeMethod(this, [this] { ler(); }, Qt::QueuedConnection);
            });
        }
        // Keeps a short list at the top instead of spreading its rows over the height. It is added
        // each time because the loop above removes it with the rows.
        rows->addStretch(1);
    }

    Editor& ed_;
    QLabel* vazia_ = nullptr;
    QWidget* linhas_ = nullptr;
};

// One analysis: its summary, the AI's reading, the speech, and the actions.
class Detalhe : public Folha {
public:
    // The title is read from r before it is moved, as the base class is initialised ahead of r_.
    // From then on r is empty and only r_ may be used. The analysis must not be null;
    // makeReferenceSheet() checks that.
    Detalhe(Editor& ed, std::shared_ptr<const Referencia> r, QWidget* parent)
        : Folha(QString::fromStdString(r->nome), 560, parent), ed_(ed), r_(std::move(r)) {
        setObjectName("referencia");
        coluna()->setContentsMargins(22, 22, 22, 22);
        coluna()->setSpacing(12);
        auto* cabeca = new QHBoxLayout;
        auto* simbolo = new AmostraDeIcone("sparkle.magnifyingglass", Marca::cor, this);
        cabeca->addWidget(simbolo);
        QLabel* nome = rotulo(QString::fromStdString(r_->nome), 17, QFont::Bold, Marca::texto, this);
        nome->setObjectName("nome");
        cabeca->addWidget(nome);
        cabeca->addStretch(1);
        auto* fechar = new BotaoPrincipal("Fechar", this);
        fechar->setObjectName("fechar");
        cabeca->addWidget(fechar);
        coluna()->addLayout(cabeca);
        connect(fechar, &QAbstractButton::clicked, this, &QDialog::accept);

        auto* scroll = new QScrollArea(this);
        scroll->setObjectName("conteudo");
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        page->setObjectName("pagina");
        page->setStyleSheet(QString("QWidget#pagina { background: transparent; }"));
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(0, 0, 8, 0);
        col->setSpacing(12);
        auto* grade = new QGridLayout;
        grade->setHorizontalSpacing(14);
        grade->setVerticalSpacing(6);
        int row = 0;
        // One grid row for each label and value pair, in the order in which resumo() gives them.
        for (const auto& [label, value] : r_->resumo()) {
            // Aligned to the top so that the label stays beside the first line when its value
            // wraps over several.
            grade->addWidget(rotulo(QString::fromStdString(label), 13, QFont::Normal, Marca::texto2, page), row, 0,
                             Qt::AlignTop);
            grade->addWidget(selecionavel(QString::fromStdString(value), 13, Marca::texto, page), row, 1);
            ++row;
        }
        // The values take the spare width, which leaves the label column only as wide as its
        // longest label.
        grade->setColumnStretch(1, 1);
        col->addLayout(grade);
        // The reading may be missing, in which case neither the heading nor the text is made.
        if (r_->porque) {
            col->addWidget(rotulo("Por que prende", 13, QFont::DemiBold, Marca::texto, page));
            QLabel* porque = selecionavel(QString::fromStdString(*r_->porque), 13, Marca::texto, page);
            porque->setObjectName("porque");
            col->addWidget(porque);
        }
        // The list can be absent or present but empty; both are skipped, so the heading never
        // stands without lines under it.
        if (r_->partes && !r_->partes->empty()) {
            col->addWidget(rotulo("Estrutura", 13, QFont::DemiBold, Marca::texto, page));
            for (const std::string& parte : *r_->partes)
                col->addWidget(selecionavel("• " + QString::fromStdString(parte), 13, Marca::texto, page));
        }
        // The speech is fetched once and kept for the length of this block; with no speech there
        // is no button either.
        if (const std::string fala = r_->fala(); !fala.empty()) {
            auto* abrir = new QToolButton(page);
            abrir->setObjectName("fala");
            abrir->setText("A fala (" + QString::number(r_->palavras.size()) + " palavras)");
            abrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            abrir->setArrowType(Qt::RightArrow);
            abrir->setCheckable(true);
            abrir->setAutoRaise(true);
            abrir->setFont(sistema(13));
            abrir->setStyleSheet(QString("QToolButton { color: %1; border: none; }").arg(Marca::texto.name()));
            QLabel* texto = selecionavel(QString::fromStdString(fala), 12, Marca::texto2, page);
            texto->setObjectName("textoDaFala");
            // Starts folded, in step with the unchecked button and its right arrow; a long speech
            // would otherwise push the page far down.
            texto->setVisible(false);
            // Both pointers belong to children of the same page, and the label is the context, so
            // the handler ends with it.
            connect(abrir, &QToolButton::toggled, texto, [abrir, texto](bool on) {
                abrir->setArrowType(on ? Qt::DownArrow : Qt::RightArrow);
                texto->setVisible(on);
            });
            col->addWidget(abrir);
            col->addWidget(texto);
        }
        col->addStretch(1);
        scroll->setWidget(page);
        coluna()->addWidget(scroll, 1);

        auto* divisor = new QWidget(this);
        divisor->setFixedHeight(1);
        divisor->setStyleSheet(QString("background: %1;").arg(Marca::borda.name()));
        coluna()->addWidget(divisor);

        auto* acoes = new QHBoxLayout;
        auto* editar = new BotaoPrincipal("Editar um vídeo meu assim…", this);
        editar->setObjectName("editarAssim");
        editar->setToolTip("Escolha o seu vídeo: o Automático corta no ritmo da referência e põe a legenda, o zoom e "
                           "a cor dela");
        acoes->addWidget(editar);
        // This action does not close the sheet itself, unlike the one for the open project below.
        connect(editar, &QAbstractButton::clicked, this, [this] { ed_.templates().editLike(*r_); });
        // Decided once, when the sheet is built: without a source in the project there is nothing
        // to apply the reference to, so the button is not made at all.
        if (ed_.project().source) {
            auto* aplicar = new BotaoDoPainel("Aplicar no projeto aberto", this);
            aplicar->setObjectName("aplicar");
            aplicar->setToolTip("Formato, jeito da legenda, zoom nos cortes e cor parecida, sem mexer nos cortes");
            acoes->addWidget(aplicar);
            connect(aplicar, &QAbstractButton::clicked, this, [this] {
                Editor& ed = ed_;
                // A second owner for the analysis: if closing destroys the sheet and r_ with it,
                // the object still lives until applyReference() returns.
                std::shared_ptr<const Referencia> r = r_;
                accept();
                ed.templates().applyReference(*r);
            });
        }
        acoes->addStretch(1);
        coluna()->addLayout(acoes);

        auto* roteiro = new QHBoxLayout;
        auto* assunto = new QLineEdit(this);
        assunto->setObjectName("assunto");
        assunto->setAccessibleName("Assunto do seu vídeo");
        assunto->setPlaceholderText("Ex.: 3 erros de quem vende pelo Instagram");
        auto* escrever = new BotaoDoPainel("Roteiro no mesmo formato", this);
        escrever->setObjectName("roteiro");
        escrever->setToolTip("A IA escreve um roteiro com o jeito de falar e a estrutura da referência e abre o "
                             "teleprompter");
        // The field starts empty and textChanged comes only with an edit, so the first state has
        // to be set by hand.
        escrever->setEnabled(false);
        connect(assunto, &QLineEdit::textChanged, escrever, [escrever](const QString& text) {
            // Spaces and tabs at both ends are taken off a copy, only to judge whether anything is
            // left: three spaces keep the button disabled, and " a " enables it.
            QString trimmed = text;
            while (!trimmed.isEmpty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove(0, 1);
            while (!trimmed.isEmpty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.chop(1);
            escrever->setEnabled(!trimmed.isEmpty());
        });
        // Sends the text as it stands in the field, with any outer spaces, since the trimming
        // above worked on a copy.
        connect(escrever, &QAbstractButton::clicked, this,
                [this, assunto] { ed_.templates().scriptLike(*r_, assunto->text().toStdString()); });
        roteiro->addWidget(assunto, 1);
        roteiro->addWidget(escrever);
        coluna()->addLayout(roteiro);
        // The height is fixed, and the scrolling page is the part that gives way, so the actions
        // and the subject line stay in view however long the analysis is.
        setFixedHeight(560);
    }

protected:
    // As in Lista, this goes to QDialog without passing through Folha.
    void showEvent(QShowEvent* event) override { QDialog::showEvent(event); }

private:
    Editor& ed_;
    // Shared ownership keeps this analysis alive while the sheet is open, even if the editor moves
    // on to another one; const, because the sheet only reads it.
    std::shared_ptr<const Referencia> r_;
};

// What the detail sheet shows when no analysis is open: its title and one sentence.
QDialog* nenhuma(QWidget* parent) {
    // Gives makeReferenceSheet() a dialog to return in this case too, so its caller need not deal
    // with a null pointer.
    auto* sheet = new QDialog(parent);
    sheet->setWindowTitle("Vídeo de referência");
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel("Vídeo de referência", sheet);
    heading->setFont(sistema(15, QFont::DemiBold));
    auto* text = new QLabel("Nenhuma referência aberta.", sheet);
    text->setWordWrap(true);
    text->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    auto* ok = new BotaoPrincipal("OK", sheet);
    QObject::connect(ok, &QAbstractButton::clicked, sheet, &QDialog::accept);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignRight);
    sheet->setMinimumWidth(380);
    return sheet;
}

}  // namespace referencias

// The sheet belongs to the parent when there is one.
QDialog* makeReferencesSheet(Editor& ed, QWidget* parent) { return new referencias::Lista(ed, parent); }

QDialog* makeReferenceSheet(Editor& ed, QWidget* parent) {
    // Detalhe reads the analysis already in its first initialiser, for the title, so an empty
    // pointer has to be turned away before it is built.
    if (!ed.templates().referencia()) return referencias::nenhuma(parent);
    return new referencias::Detalhe(ed, ed.templates().referencia(), parent);
}

}  // namespace tovik::ui
