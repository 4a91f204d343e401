/*
 * Builds the small reusable widgets of the panel: coloured labels, a conversation log, a check-up
 * row and a cut row. Constructors lay out the children and connect the callbacks once; later calls
 * to `mostrar` only refill texts, colours and visibility, so each call must also undo what the
 * previous one showed. Label colours go through a `tom` property that `pintar` sets and the sheet
 * from `folhaDoPainel` matches, so that sheet has to be applied to an ancestor. The log keeps a
 * copy of the entries it shows and compares it with the new list to decide between appending and
 * rewriting.
 */
#include "ui/ai/ai_panel_pieces.h"

#include "document/number_text.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/look.h"
#include "ui/kit/text.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovik::ui {

// Named, not anonymous: the files of a unity batch share their file-local names.
namespace partes_ia {


// These strings tie the sheet's selectors to the property written by `pintar`; both sides take
// them from here, so they cannot drift apart. With no `default`, a compiler that checks switches
// can point out a new tone that was not added.
const char* nomeDoTom(Tom tom) {
    switch (tom) {
    case Tom::texto2: return "texto2";
    case Tom::alerta: return "alerta";
    case Tom::sucesso: return "sucesso";
    case Tom::texto: break;
    }
    return "texto";
}

// At most `lines` lines of the label's font; the rest is cut.
void limitarLinhas(QLabel* label, int lines) {
    // The font is measured now, not later, so call this after the label's final font is set. With
    // a line spacing of 15, two lines give a maximum of 31 pixels.
    label->setMaximumHeight(lines * label->fontMetrics().lineSpacing() + 1);
}

// The cut itself: a borderless button whose label is a column of texts.
class BotaoDeCorte : public QAbstractButton {
public:
    explicit BotaoDeCorte(QWidget* parent) : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Hover makes Qt repaint on enter and leave, which `paintEvent` needs because it reads
        // `underMouse()`.
        setAttribute(Qt::WA_Hover);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // At rest nothing is drawn and the panel shows through. The child labels paint themselves
        // above the wash.
        if (!underMouse() && !isDown()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor wash = Marca::texto;
        wash.setAlphaF(isDown() ? 0.10 : 0.05);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

}  // namespace partes_ia


QString folhaDoPainel() {
    QString sheet = "QTextEdit[conversa=\"true\"] { background: transparent; border: none; padding: 0; }\n";
    for (auto [tom, colour] : {std::pair{Tom::texto, Marca::texto}, std::pair{Tom::texto2, Marca::texto2},
                               std::pair{Tom::alerta, Marca::alerta}, std::pair{Tom::sucesso, Marca::sucesso}})
        sheet += QString("QLabel[tom=\"%1\"] { color: %2; }\n").arg(partes_ia::nomeDoTom(tom), colour.name());
    return sheet;
}

void pintar(QLabel* label, Tom tom) {
    const QString name = partes_ia::nomeDoTom(tom);
    // Refilling a row with the same tone costs no restyle. A new label has no such property, which
    // reads as an empty string, so its first call goes through.
    if (label->property("tom").toString() == name) return;
    label->setProperty("tom", name);
    // A label already styled takes the new rule only when styled again.
    if (label->testAttribute(Qt::WA_WState_Polished)) {
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
}

QLabel* textoSimples(const QString& text, double size, Tom tom, QWidget* parent, QFont::Weight weight) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setFont(sistema(size, weight));
    pintar(label, tom);
    return label;
}

QString aparado(const QString& text, bool quebras) {
    auto branco = [quebras](QChar c) { return c == ' ' || c == '\t' || (quebras && (c == '\n' || c == '\r')); };
    // With `quebras` false, a line break stops the trimming: " a \n" becomes "a \n", while true
    // gives "a". For a text of blanks alone, `start` reaches `end` and the result is empty.
    qsizetype start = 0, end = text.size();
    while (start < end && branco(text[start])) ++start;
    while (end > start && branco(text[end - 1])) --end;
    return text.mid(start, end - start);
}

// --- LinhasDeConversa ---

LinhasDeConversa::LinhasDeConversa(QWidget* parent) : QTextEdit(parent) {
    setProperty("conversa", true);
    setReadOnly(true);
    // Must follow `setReadOnly`, which resets the interaction flags and would drop selection by
    // keyboard.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(sistema(12));
    document()->setDocumentMargin(0);
    // Tied to the layout of the current document: giving the widget another document would need
    // this connection again.
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { ajustarAltura(); });
    hide();
}

void LinhasDeConversa::mostrar(const std::vector<ChatLine>& log) {
    if (log == mostrado_) return;
    // Appending needs the shown entries to be an exact prefix. With [a, b] shown, [a, b, c] adds
    // just c; [a, x, c] or [a] starts over. Appending also leaves the reader's selection in place.
    const bool cresce = log.size() > mostrado_.size() && std::equal(mostrado_.begin(), mostrado_.end(), log.begin());
    if (!cresce) {
        clear();
        // Cleared together with the document, since the loop below starts at this size.
        mostrado_.clear();
    }
    for (std::size_t i = mostrado_.size(); i < log.size(); ++i) acrescentar(log[i]);
    setVisible(!log.empty());
}

void LinhasDeConversa::acrescentar(const ChatLine& line) {
    // A separate cursor, so that inserting does not replace what the user has selected.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block, which the first entry fills; later entries open a
    // new one with a gap above.
    if (!mostrado_.empty() || !document()->isEmpty()) {
        QTextBlockFormat gap;
        gap.setTopMargin(6);
        cursor.insertBlock(gap, QTextCharFormat());
    }
    QTextCharFormat quem;
    quem.setFontWeight(QFont::Bold);
    // insertText never reads markup: the texts go in as they are.
    cursor.insertText(qtext(line.who) + ":", quem);
    // The explicit plain format keeps the text from inheriting the bold of the name.
    cursor.insertText(" " + qtext(line.text), QTextCharFormat());
    mostrado_.push_back(line);
}

void LinhasDeConversa::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    ajustarAltura();
}

void LinhasDeConversa::ajustarAltura() {
    // The width comes first because the height depends on where lines wrap at it.
    document()->setTextWidth(viewport()->width());
    const int height = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    // `setFixedHeight` causes a resize, which calls this method again; the comparison ends that
    // loop.
    if (height != this->height()) setFixedHeight(height);
}

// --- LinhaDeChecagem ---

LinhaDeChecagem::LinhaDeChecagem(QWidget* parent, std::function<void()> resolver) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    simbolo_ = new QLabel(this);
    simbolo_->setObjectName("simbolo");
    titulo_ = textoSimples({}, 12.5, Tom::texto, this);
    titulo_->setObjectName("tituloChecagem");
    // Aligned to the top so the symbol stays beside the first line when the title wraps.
    head->addWidget(simbolo_, 0, Qt::AlignTop);
    head->addWidget(titulo_, 1);
    column->addLayout(head);
    dica_ = textoSimples({}, 11, Tom::texto2, this);
    dica_->setObjectName("dicaChecagem");
    column->addWidget(dica_);
    resolver_ = new BotaoDoPainel("Resolver", this);
    resolver_->setObjectName("resolver");
    resolver_->setToolTip("O app arruma este item para você (Ctrl+Z desfaz)");
    // `resolver` must hold a callable: an empty `std::function` throws when the button is clicked.
    connect(resolver_, &QAbstractButton::clicked, this, std::move(resolver));
    auto* fix = new QHBoxLayout;
    fix->addWidget(resolver_);
    fix->addStretch(1);
    column->addLayout(fix);
}

void LinhaDeChecagem::mostrar(const Project::Check& check, bool ai) {
    using Fix = Project::Check::Fix;
    const QColor colour = check.ok ? Marca::sucesso : Marca::alerta;
    const std::string_view symbol = check.ok ? "checkmark.circle.fill" : "exclamationmark.circle";
    // Rendered for the pixel ratio at the time of this call; a move to another screen shows only
    // after the next refill.
    simbolo_->setPixmap(Icons::pixmap(symbol, 14, colour, devicePixelRatioF()));
    simbolo_->setProperty("simbolo", qtext(symbol));
    titulo_->setText(qtext(check.title));
    pintar(titulo_, check.ok ? Tom::sucesso : Tom::alerta);
    dica_->setText(qtext(check.tip));
    dica_->setVisible(!check.ok);
    const bool asksAi = check.fix == Fix::title || check.fix == Fix::cta;
    // The title and cta fixes need the AI: with `ai` false their button stays hidden, while
    // another fix on a failing check still shows it. A check without a fix never does.
    resolver_->setVisible(!check.ok && check.fix && (!asksAi || ai));
}

// --- LinhaDeCorte ---

LinhaDeCorte::LinhaDeCorte(QWidget* parent, std::function<void()> marcar, std::function<void()> exportar)
    : QWidget(parent) {
    setObjectName("corte");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    corte_ = new partes_ia::BotaoDeCorte(this);
    corte_->setObjectName("marcarCorte");
    auto* column = new QVBoxLayout(corte_);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    nota_ = textoSimples({}, 11, Tom::texto2, corte_, QFont::Bold);
    nota_->setObjectName("notaCorte");
    titulo_ = textoSimples({}, 12.5, Tom::texto, corte_);
    titulo_->setObjectName("tituloCorte");
    partes_ia::limitarLinhas(titulo_, 2);
    trecho_ = textoSimples({}, 11, Tom::texto2, corte_);
    trecho_->setObjectName("trechoCorte");
    // One line each: no wrapping to measure.
    nota_->setWordWrap(false);
    trecho_->setWordWrap(false);
    gancho_ = textoSimples({}, 11, Tom::texto2, corte_);
    gancho_->setObjectName("ganchoCorte");
    QFont italic = gancho_->font();
    italic.setItalic(true);
    // The italic font is set before the height limit, which measures it.
    gancho_->setFont(italic);
    partes_ia::limitarLinhas(gancho_, 2);
    for (QLabel* l : {nota_, titulo_, trecho_, gancho_}) {
        // The labels cover the button, so they let the mouse through to it.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(l);
    }
    connect(corte_, &QAbstractButton::clicked, this, std::move(marcar));
    auto* export_ =
        new BotaoIcone("square.and.arrow.up", "Exportar corte", "Exporta só este corte como um vídeo", this);
    export_->setObjectName("exportarCorte");
    connect(export_, &QAbstractButton::clicked, this, std::move(exportar));
    row->addWidget(corte_, 1);
    row->addWidget(export_, 0, Qt::AlignTop);
}

void LinhaDeCorte::mostrar(const AI::Cut& cut) {
    if (cut.score) {
        // 85 itself counts: 84 gives "★ 84" in the secondary tone, 85 gives "★ 85 · Melhor
        // momento" in the alert tone.
        const bool melhor = *cut.score >= 85;
        nota_->setText("★ " + QString::number(*cut.score) + (melhor ? " · Melhor momento" : ""));
        pintar(nota_, melhor ? Tom::alerta : Tom::texto2);
    }
    nota_->setVisible(cut.score.has_value());
    titulo_->setText(qtext(cut.title));
    const double length = cut.end - cut.start;
    // Whole seconds, cut and not rounded: 10.5 to 40.25 lasts 29.75 and shows 29. Infinity or NaN
    // shows 0, since converting them to an integer is undefined.
    const long long seconds = std::isfinite(length) ? static_cast<long long>(std::trunc(length)) : 0;
    trecho_->setText(qtext(tovik::clock(cut.start)) + " – " + qtext(tovik::clock(cut.end)) + " · " +
                     QString::number(seconds) + " s");
    // The AI's answers carry every field; an empty one counts as absent.
    auto given = [](const std::optional<std::string>& text) { return text && !text->empty(); };
    gancho_->setText(given(cut.hook) ? QString("“") + qtext(*cut.hook) + "”" : QString());
    gancho_->setVisible(given(cut.hook));
    // Joining a list puts the blank line between summary and reason only when both are given.
    QStringList tip;
    if (given(cut.summary)) tip << qtext(*cut.summary);
    if (given(cut.reason)) tip << qtext(*cut.reason);
    corte_->setToolTip(plainTip(tip.join("\n\n")));
}

}  // namespace tovik::ui
