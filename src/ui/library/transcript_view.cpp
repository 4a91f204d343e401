/*
 * Lays the spoken text out as clickable words and offers cutting the selected words, clearing the
 * selection or correcting a single word. One widget draws and hit-tests the words, and the view
 * around it holds the scroll area, the buttons and the correction field. Both keep the captions
 * and the selection in the editor: clicks become editor calls, and the editor's signals bring the
 * result back to be laid out and painted. A word is known throughout by its position in the flat
 * list of caption pieces, so chips, selection and corrections must count the same list. The chip
 * rectangles are a cache, laid out again whenever the captions or the width change.
 */
#include "ui/library/transcript_view.h"
#include "editor/caption_editing.h"

#include "editor/editor.h"
#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"
#include "ui/kit/small_controls.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace tovik::ui {

namespace {

// The pieces of all captions in order, as `Editor::spoken` lists them,
// without copying them.
std::vector<const Caption*> pecas(const Editor& ed) {
    // The pointers reach into the editor's own captions, so callers use the list at once and build
    // a new one next time; a kept list would dangle after an edit.
    std::vector<const Caption*> out;
    for (const Caption& c : ed.captions())
        for (const Caption& part : c.parts) out.push_back(&part);
    return out;
}

QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

QFont fonteDaFala() { return sistema(14); }

// A chip is its text padded 3 px on the sides and 1 px above and below.
constexpr int kPadX = 3;
constexpr int kPadY = 1;
constexpr double kRaio = 3;

// The one word the field may correct: a selection of a single piece.
std::optional<int> palavraUnica(const Editor& ed) {
    const auto& sel = ed.wordSel();
    if (!sel || sel->first != sel->second || sel->first < 0) return std::nullopt;
    // A position past the last piece counts as no word, so callers can index the pieces with the
    // result unchecked.
    if (sel->first >= static_cast<int>(pecas(ed).size())) return std::nullopt;
    return sel->first;
}

// Position of the piece being said at the playhead, or -1 in a pause. The end is exclusive: with
// pieces at 1.0 to 1.4 and 1.4 to 1.9, time 1.4 gives the second. Where pieces overlap, the
// earlier in the list wins.
int faladaEm(const Editor& ed) {
    const double t = ed.time();
    int i = 0;
    for (const Caption* piece : pecas(ed)) {
        if (piece->start <= t && t < piece->end) return i;
        ++i;
    }
    return -1;
}

// The hairline between the text and its controls.
class Divisoria : public QWidget {
public:
    explicit Divisoria(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Marca::borda); }
};

QLabel* rotulo(const QString& text, double size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(sistema(size));
    label->setStyleSheet(QString("color: %1;").arg(Marca::texto2.name()));
    return label;
}

}  // namespace

// --- The words ---

PalavrasDaFala::PalavrasDaFala(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName("palavras");
    setFont(fonteDaFala());
    // Without tracking, move events come only while a button is held, and the hover fill would not
    // follow the mouse.
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The scroll area asks for a height at its own width only when the policy says so; the wrapped
    // words need that to scroll.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&ed, &Editor::captionsChanged, this, [this] {
        // Positions may now mean other words, so the chips, the hover and the spoken word are all
        // renewed before the repaint. The new text may also wrap to another height, hence the
        // geometry update.
        chips_ = dispor(width());
        sobMouse_ = -1;
        falada_ = faladaEm(ed_);
        updateGeometry();
        update();
    });
    // A selection changes colours but no sizes, so a repaint is enough.
    connect(&ed, &Editor::wordSelChanged, this, qOverload<>(&QWidget::update));
    connect(&ed, &Editor::timeChanged, this, &PalavrasDaFala::tempoMudou);
    falada_ = faladaEm(ed_);
}

// One rectangle per piece, in piece order, wrapped to the given width. Sizes round up so that no
// text is clipped: an advance of 30.2 px becomes 31, plus 6 of padding, 37. It leaves the cached
// chips alone, so heights can be tried for other widths.
std::vector<QRect> PalavrasDaFala::dispor(int width) const {
    const QFontMetricsF metrics(font());
    const int altura = static_cast<int>(std::ceil(metrics.height())) + 2 * kPadY;
    std::vector<QSize> sizes;
    for (const Caption* piece : pecas(ed_))
        sizes.emplace_back(static_cast<int>(std::ceil(metrics.horizontalAdvance(qs(piece->text)))) + 2 * kPadX, altura);
    std::vector<QRect> rects(sizes.size());
    for (const Flow::Row& row : Flow::arrange(sizes, entre, std::max(0, width - 2 * margem)))
        for (size_t k = 0; k < row.indices.size(); ++k) {
            const int i = row.indices[k];
            // The flow gives offsets inside the margins, so the margin is added back here; the
            // row's indices lead each rectangle to its piece's slot.
            rects[size_t(i)] = QRect(QPoint(margem + row.offsets[k], margem + row.y), sizes[size_t(i)]);
        }
    return rects;
}

int PalavrasDaFala::heightForWidth(int width) const {
    int bottom = 0;
    // QRect's bottom() is the last row inside the rectangle, one less than top plus height: a chip
    // at top 4 and 19 px high gives 22, so 1 is added to reach 23.
    for (const QRect& r : dispor(width)) bottom = std::max(bottom, r.bottom() + 1);
    return bottom + margem;
}

QSize PalavrasDaFala::sizeHint() const { return {200, heightForWidth(200)}; }

// An empty rectangle for -1 or a stale position, so callers can pass "no word" without checking.
QRect PalavrasDaFala::chip(int index) const {
    return index >= 0 && index < static_cast<int>(chips_.size()) ? chips_[size_t(index)] : QRect();
}

QColor PalavrasDaFala::preenchimento(int index) const {
    const auto all = pecas(ed_);
    return preenchimento(index, index >= 0 && index < static_cast<int>(all.size()) ? all[size_t(index)] : nullptr);
}

// The selection wins over the spoken word, so a selected word keeps its colour as playback passes
// it. Painting uses this overload with the piece in hand; the other one gathers the whole list on
// each call.
QColor PalavrasDaFala::preenchimento(int index, const Caption* piece) const {
    const auto& sel = ed_.wordSel();
    if (sel && sel->first <= index && index <= sel->second) {
        QColor c = Marca::cor;
        c.setAlphaF(0.6);
        return c;
    }
    if (piece && piece->start <= ed_.time() && ed_.time() < piece->end) {
        QColor c = Marca::marcador;
        c.setAlphaF(0.35);
        return c;
    }
    return Qt::transparent;
}

void PalavrasDaFala::tempoMudou() {
    const int agora = faladaEm(ed_);
    // Time changes far more often than the word does; most ticks end here, and the rest repaint
    // just the old and the new chip.
    if (agora == falada_) return;
    // One extra pixel on each side covers the antialiased edge of the rounded fill.
    update(chip(falada_).adjusted(-1, -1, 1, 1));
    update(chip(agora).adjusted(-1, -1, 1, 1));
    falada_ = agora;
}

int PalavrasDaFala::sob(const QPoint& point) const {
    for (size_t i = 0; i < chips_.size(); ++i)
        if (chips_[i].contains(point)) return static_cast<int>(i);
    return -1;
}

void PalavrasDaFala::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(font());
    const auto all = pecas(ed_);
    // The chips may lag behind the pieces, as before the first resize; only positions present in
    // both are drawn.
    const size_t n = std::min(all.size(), chips_.size());
    // A selection reads as one band per row, as selected text does: the
    // chips of a row and the gaps between them in one shape.
    const auto& sel = ed_.wordSel();
    if (sel) {
        // With nothing to draw, this is -1 and the loop below does not run.
        const int last = std::min(sel->second, static_cast<int>(n) - 1);
        for (int i = std::max(0, sel->first); i <= last;) {
            QRect band = chips_[size_t(i)];
            int j = i + 1;
            // Chips share one height, so an equal top means the same row. For a selection of 2 to
            // 6 that wraps after 4, the first band joins 2, 3 and 4, and the next starts at 5.
            for (; j <= last && chips_[size_t(j)].top() == band.top(); ++j) band = band.united(chips_[size_t(j)]);
            p.setPen(Qt::NoPen);
            p.setBrush(preenchimento(i, all[size_t(i)]));
            p.drawRoundedRect(QRectF(band), kRaio, kRaio);
            i = j;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        const QRect& r = chips_[i];
        if (!r.intersects(event->rect())) continue;
        const bool escolhida = sel && sel->first <= static_cast<int>(i) && static_cast<int>(i) <= sel->second;
        // The band already coloured the selected chips. Filling them again would stack two 0.6
        // layers into an opacity of 0.84 and show each chip inside the band.
        QColor fill = escolhida ? QColor(Qt::transparent) : preenchimento(static_cast<int>(i), all[i]);
        // Hover shows only on a chip with no other fill, so it never hides the spoken word.
        if (!escolhida && fill.alpha() == 0 && static_cast<int>(i) == sobMouse_) fill = Marca::campo;
        if (fill.alpha() > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(QRectF(r), kRaio, kRaio);
        }
        p.setPen(Marca::texto);
        p.drawText(r.adjusted(kPadX, kPadY, -kPadX, -kPadY), Qt::AlignLeft | Qt::AlignVCenter, qs(all[i]->text));
    }
}

void PalavrasDaFala::resizeEvent(QResizeEvent*) { chips_ = dispor(width()); }

void PalavrasDaFala::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // A click in a gap or margin finds no chip and leaves the selection as it is.
    const int i = sob(event->position().toPoint());
    // The Shift key as it is at this click.
    if (i >= 0) ed_.tapWord(i, event->modifiers().testFlag(Qt::ShiftModifier));
}

void PalavrasDaFala::mouseMoveEvent(QMouseEvent* event) {
    const int i = sob(event->position().toPoint());
    // Movement inside the same chip costs no repaint.
    if (i == sobMouse_) return;
    update(chip(sobMouse_));
    update(chip(i));
    sobMouse_ = i;
    setCursor(i >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PalavrasDaFala::leaveEvent(QEvent*) {
    update(chip(sobMouse_));
    sobMouse_ = -1;
}

// --- The view ---

TranscriptView::TranscriptView(Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName("transcricao");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    vazio_ = rotulo("Aqui você edita o vídeo pelo texto da fala, como num documento. Primeiro gere as legendas "
                    "(Legendar, em cima da timeline).",
                    12, this);
    vazio_->setObjectName("vazio");
    vazio_->setContentsMargins(14, 8, 14, 8);
    stack->addWidget(vazio_);

    rolagem_ = new QScrollArea(this);
    rolagem_->setObjectName("rolagemDaFala");
    rolagem_->setFrameShape(QFrame::NoFrame);
    rolagem_->setWidgetResizable(true);
    rolagem_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rolagem_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rolagem_->viewport()->setAutoFillBackground(false);
    palavras_ = new PalavrasDaFala(ed, rolagem_);
    rolagem_->setWidget(palavras_);
    // Must come after setWidget, which turns the widget's background fill on.
    palavras_->setAutoFillBackground(false);  // the panel's surface shows through
    stack->addWidget(rolagem_, 1);
    linha_ = new Divisoria(this);
    stack->addWidget(linha_);

    acoes_ = new QWidget(this);
    acoes_->setObjectName("acoesDaFala");
    auto* row = new QHBoxLayout(acoes_);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(8);
    cortar_ = new BotaoDoPainel("Cortar seleção", acoes_);
    cortar_->setObjectName("cortarSelecao");
    cortar_->setSimbolo("scissors");
    cortar_->setToolTip("Tira do vídeo o pedaço em que essas palavras são ditas");
    connect(cortar_, &QAbstractButton::clicked, this, [this] { ed_.captionEditing().cutSelectedWords(); });
    limpar_ = new BotaoDoPainel("Limpar", acoes_);
    limpar_->setObjectName("limparSelecao");
    limpar_->setToolTip("Desfaz a seleção das palavras");
    connect(limpar_, &QAbstractButton::clicked, this, [this] { ed_.setWordSel(std::nullopt); });
    row->addWidget(cortar_);
    row->addWidget(limpar_);
    row->addStretch(1);
    stack->addWidget(acoes_);

    correcao_ = new QWidget(this);
    correcao_->setObjectName("correcao");
    auto* fixRow = new QHBoxLayout(correcao_);
    fixRow->setContentsMargins(8, 0, 8, 0);
    fixRow->setSpacing(8);
    campo_ = new QLineEdit(correcao_);
    campo_->setObjectName("palavra");
    campo_->setPlaceholderText("Palavra");
    campo_->setFont(sistema(13));
    campo_->setFixedHeight(28);
    connect(campo_, &QLineEdit::returnPressed, this, &TranscriptView::corrigir);
    // This local hides the method of the same name in the rest of the constructor, so the
    // connections spell out the class.
    auto* corrigir = new BotaoDoPainel("Corrigir", correcao_);
    corrigir->setObjectName("corrigir");
    corrigir->setToolTip("Troca a palavra na legenda, no mesmo tempo");
    connect(corrigir, &QAbstractButton::clicked, this, &TranscriptView::corrigir);
    fixRow->addWidget(campo_, 1);
    fixRow->addWidget(corrigir);
    stack->addWidget(correcao_);

    dica_ = rotulo("Clique numa palavra para ir até ela; com Shift, selecione um trecho e corte do vídeo.", 11, this);
    dica_->setObjectName("dica");
    dica_->setContentsMargins(8, 0, 8, 8);
    stack->addWidget(dica_);

    // Under the message of an empty transcript.
    stack->addStretch(0);

    // The words widget connected to this signal when it was built above, and Qt calls slots in
    // connection order, so its chips are already renewed when the view reacts.
    connect(&ed, &Editor::captionsChanged, this, &TranscriptView::mostrar);
    connect(&ed, &Editor::wordSelChanged, this, [this] { selecaoMudou(true); });
    mostrar();
}

QString TranscriptView::fix() const { return campo_->text(); }

void TranscriptView::mostrar() {
    const bool vazia = pecas(ed_).empty();
    vazio_->setVisible(vazia);
    // The correction row is left out because its visibility depends on the selection, which is
    // settled at the end.
    for (QWidget* w : {static_cast<QWidget*>(rolagem_), linha_, acoes_, static_cast<QWidget*>(dica_)})
        w->setVisible(!vazia);
    // The stretch under the message takes the room only while it is alone.
    auto* stack = static_cast<QVBoxLayout*>(layout());
    // Finds the stretch as the layout's last item; anything added after it in the constructor
    // would take the stretch instead.
    stack->setStretch(stack->count() - 1, vazia ? 1 : 0);
    selecaoMudou(false);
}

// Brings the buttons and the correction row in line with the selection. `nova` is true when the
// selection itself changed and false after a caption refresh, when text being typed must survive.
void TranscriptView::selecaoMudou(bool nova) {
    const bool vazia = pecas(ed_).empty();
    const bool algo = ed_.wordSel().has_value();
    cortar_->setEnabled(algo);
    limpar_->setVisible(algo);
    const std::optional<int> unica = vazia ? std::nullopt : palavraUnica(ed_);
    // The field is filled as its row comes on screen and on each new
    // selection, never under the user's typing otherwise.
    if (unica && (nova || correcao_->isHidden())) campo_->setText(qs(pecas(ed_)[size_t(*unica)]->text));
    // Read before the row is shown, or it would always be false. isHidden looks at the row's own
    // flag, so a hidden panel around it does not count as the row being hidden.
    const bool aparece = unica && correcao_->isHidden();
    correcao_->setVisible(unica.has_value());
    // The row takes height from the words: keep the word being corrected
    // in view once the layout has settled.
    if (aparece)
        QMetaObject::invokeMethod(
            this,
            [this, i = *unica] {
                // The captions may have changed by the time this queued call runs; a position that
                // is gone gives an empty rectangle and no scrolling. The vertical margin of one
                // chip height keeps the whole word in view.
                const QRect r = palavras_->chip(i);
                if (!r.isEmpty()) rolagem_->ensureVisible(r.center().x(), r.center().y(), 0, r.height());
            },
            Qt::QueuedConnection);
}

void TranscriptView::corrigir() {
    // Enter and the button both end here. The selection is read afresh, so the position fits the
    // current pieces, and without a single selected word nothing happens.
    if (const std::optional<int> unica = palavraUnica(ed_)) ed_.captionEditing().fixWord(*unica, campo_->text().toStdString());
}

}  // namespace tovik::ui
