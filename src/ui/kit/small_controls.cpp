/*
 * Lays widgets out in wrapping rows, commits a text field's draft when editing ends, tints a card
 * on hover and press, and frames dialogs. In Flow, the size queries and `setGeometry` feed the
 * same item sizes to `arrange`, so measured and placed rows agree. CommitField sends Return, focus
 * loss, hiding and destruction through `finish`, which compares the draft with the owner's value.
 * For cards, an event filter turns pointer and press changes into a target step, and a graphics
 * effect applies that step while painting. A sheet with a column is filled first and measured when
 * shown, unless it was given a height.
 */
#include "ui/kit/small_controls.h"

#include "ui/kit/brand.h"
#include "ui/kit/controls.h"
#include "ui/kit/look.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace tovik::ui {

// --- Flow ---

std::vector<Flow::Row> Flow::arrange(const std::vector<QSize>& sizes, int spacing, std::optional<int> width) {
    std::vector<Row> rows;
    Row row;
    int x = 0, y = 0, height = 0;
    auto close = [&] {
        row.y = y;
        // `x` already counts the gap after the last item, so that gap is taken off again.
        row.width = x - spacing;
        row.height = height;
        rows.push_back(std::move(row));
        row = {};
    };
    for (int i = 0; i < static_cast<int>(sizes.size()); ++i) {
        const QSize size = sizes[std::size_t(i)];
        // With `x > 0` the first item of a row stays however wide it is, so no row closes empty.
        // Widths 50, 40 and 30 with spacing 10 in a width of 100: the second starts at 60 and ends
        // at exactly 100, so it fits; the third would start at 110 and wraps.
        if (x > 0 && width && x + size.width() > *width) {
            close();
            y += height + spacing;
            x = 0;
            height = 0;
        }
        row.indices.push_back(i);
        row.offsets.push_back(x);
        height = std::max(height, size.height());
        x += size.width() + spacing;
    }
    if (!row.indices.empty()) close();
    return rows;
}

// The measuring and placing below add no margins, so the layout's own are set to zero.
Flow::Flow(int spacing, QWidget* parent) : QLayout(parent), gap_(spacing) { setContentsMargins(0, 0, 0, 0); }

Flow::~Flow() {
    // The layout owns its items but not the widgets inside them, which belong to their parent.
    for (QLayoutItem* item : items_) delete item;
}

void Flow::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* Flow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

// Ownership of the item passes to the caller. The null past the end is what stops the loop in
// `esvaziar`.
QLayoutItem* Flow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

// One entry per item, empty ones as 0 by 0, so the indices from `arrange` also index `items_`.
std::vector<QSize> Flow::sizes() const {
    std::vector<QSize> out;
    for (QLayoutItem* item : items_) out.push_back(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return out;
}

QSize Flow::sizeHint() const {
    int width = 0, height = 0;
    for (const Row& row : arrange(sizes(), gap_, std::nullopt)) {
        width = std::max(width, row.width);
        height = row.y + row.height;
    }
    return {width, height};
}

// The widest item sets the narrowest width, and the height is what wrapping takes at that width.
QSize Flow::minimumSize() const {
    int width = 0;
    for (const QSize& s : sizes()) width = std::max(width, s.width());
    return {width, heightForWidth(width)};
}

int Flow::heightForWidth(int width) const {
    auto rows = arrange(sizes(), gap_, width);
    return rows.empty() ? 0 : rows.back().y + rows.back().height;
}

void Flow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const std::vector<QSize> all = sizes();
    for (const Row& row : arrange(all, gap_, rect.width()))
        for (std::size_t k = 0; k < row.indices.size(); ++k) {
            const int i = row.indices[k];
            items_[std::size_t(i)]->setGeometry(
                QRect(QPoint(rect.left() + row.offsets[k], rect.top() + row.y), all[std::size_t(i)]));
        }
}

// --- CommitField ---

CommitField::CommitField(const QString& label, const QString& value, std::function<void(const QString&)> commit,
                         QWidget* parent)
    : QLineEdit(value, parent), value_(value), commit_(std::move(commit)) {
    setPlaceholderText(label);
    setAccessibleName(label);
    connect(this, &QLineEdit::returnPressed, this, &CommitField::finish);
}

// Runs `commit_` while the field is being destroyed, so whatever the callback captured has to
// outlive the field.
CommitField::~CommitField() {
    // Leaving the screen with the panel still hands over the edit.
    finish();
}

void CommitField::setValue(const QString& value) {
    value_ = value;
    // Setting an equal text would still move the cursor to the end and clear the undo history.
    if (text() != value) setText(value);
}

// `value_` is not moved forward here: that is the owner's part, through `setValue`. Until then
// each further trigger hands over the same draft again.
void CommitField::finish() {
    if (text() != value_ && commit_) commit_(text());
}

void CommitField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    finish();
}

void CommitField::hideEvent(QHideEvent* event) {
    QLineEdit::hideEvent(event);
    finish();
}

// --- EstiloCartao ---

namespace EstiloCartao {

namespace {

// Adds the step to each colour channel of what the card drew.
class Brilho : public QGraphicsEffect {
public:
    explicit Brilho(QObject* parent) : QGraphicsEffect(parent) {}
    void setPasso(double passo) {
        passo_ = passo;
        update();
    }
    double passo() const { return passo_; }

protected:
    void draw(QPainter* painter) override {
        // A step near zero, as at rest, paints the source directly and spares the copy through an
        // image.
        if (std::abs(passo_) < 1e-4) return drawSource(painter);
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                const int a = qAlpha(c);
                // Channels are premultiplied, so the step is scaled by alpha and the result kept
                // between 0 and alpha. A step of 0.06 adds 15 to an opaque pixel (0.06 × 255 =
                // 15.3) and 8 at alpha 128; a fully transparent pixel stays as it is.
                const int step = static_cast<int>(std::lround(passo_ * a));
                auto channel = [&](int v) { return std::clamp(v + step, 0, a); };
                line[x] = qRgba(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)), a);
            }
        }
        painter->save();
        // The pixmap and `offset` are in device coordinates, so the painter's transform must not
        // apply a second time.
        painter->setWorldTransform(QTransform());
        painter->drawImage(offset, image);
        painter->restore();
    }

private:
    double passo_ = 0;
};

// Follows the card's pointer and press and moves the step.
class Seguidor : public QObject {
public:
    Seguidor(QWidget* card, Brilho* efeito) : QObject(card), botao_(qobject_cast<QAbstractButton*>(card)), efeito_(efeito) {
        animacao_ = new QVariantAnimation(this);
        animacao_->setDuration(120);
        animacao_->setEasingCurve(QEasingCurve::OutCubic);
        connect(animacao_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { efeito_->setPasso(v.toDouble()); });
        if (botao_) {
            // `isDown` has already changed when these signals arrive, so `mostrar` reads the new
            // state.
            connect(botao_, &QAbstractButton::pressed, this, [this] { mostrar(false); });
            connect(botao_, &QAbstractButton::released, this, [this] { mostrar(false); });
        }
        card->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            em_ = event->type() == QEvent::Enter;
            if (!em_) apertado_ = false;
            mostrar(true);
        }
        if (!botao_ && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            apertado_ = event->type() == QEvent::MouseButtonPress;
            mostrar(false);
        }
        // False lets the card handle the event as well.
        return false;
    }

private:
    void mostrar(bool animado) {
        const double alvo = brilho(botao_ ? botao_->isDown() : apertado_, em_);
        // Stopping first keeps a running ease from overwriting a step set at once. A new ease
        // starts from the current step: leaving when the brightening has reached 0.03 runs from
        // 0.03 to 0.
        animacao_->stop();
        if (!animado) return efeito_->setPasso(alvo);
        animacao_->setStartValue(efeito_->passo());
        animacao_->setEndValue(alvo);
        animacao_->start();
    }
    QAbstractButton* botao_;
    Brilho* efeito_;
    QVariantAnimation* animacao_;
    bool em_ = false;
    // Used only when the card is not a button; a button is asked through `isDown`.
    bool apertado_ = false;
};

}  // namespace

double brilho(bool pressed, bool hovered) { return pressed ? -0.05 : hovered ? 0.06 : 0.0; }

void aplicar(QWidget* card) {
    auto* efeito = new Brilho(card);
    // The card takes ownership of the effect. The follower keeps a plain pointer to it, so the
    // card must not be given another graphics effect later, which would delete this one.
    card->setGraphicsEffect(efeito);
    new Seguidor(card, efeito);
}

}  // namespace EstiloCartao

// --- Folha ---

Folha::Folha(const QString& titulo, int largura, QWidget* parent) : QDialog(parent) {
    setWindowTitle(titulo);
    setFixedWidth(largura);
    coluna_ = new QVBoxLayout(this);
    coluna_->setContentsMargins(24, 24, 24, 24);
    coluna_->setSpacing(12);
}

// Leaves `coluna_` null, so `titulo`, `nota` and `fecharNoRodape`, which add to the column, must
// not be called on such a sheet.
Folha::Folha(QWidget* parent) : QDialog(parent) {}

void Folha::titulo(const QString& texto) {
    auto* label = new QLabel(texto, this);
    label->setFont(sistema(17, QFont::Bold));
    coluna_->addWidget(label);
}

void Folha::nota(const QString& texto) {
    auto* label = new TextoQuebrado(texto, this);
    label->setFont(sistema(11));
    tom(label, "texto2");
    coluna_->addWidget(label);
}

void Folha::fecharNoRodape() {
    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(0, 4, 0, 0);
    rodape->addStretch(1);
    auto* fechar = new BotaoPrincipal("Fechar", this);
    fechar->setObjectName("fechar");
    connect(fechar, &QAbstractButton::clicked, this, &QDialog::accept);
    rodape->addWidget(fechar);
    coluna_->addLayout(rodape);
}

void Folha::alturaFixa(int altura) {
    altura_ = altura;
    setFixedHeight(altura);
}

void Folha::showEvent(QShowEvent* event) {
    if (!coluna_ || altura_ > 0) return QDialog::showEvent(event);
    // A fixed width, and the height the wrapped texts need at that width.
    const int height = coluna_->hasHeightForWidth() ? coluna_->totalHeightForWidth(width()) : coluna_->totalSizeHint().height();
    // Measured at each show rather than in the constructor, because the content is added in
    // between.
    setFixedHeight(height);
    QDialog::showEvent(event);
}

void Folha::keyPressEvent(QKeyEvent* event) {
    // "Fechar" is the default action.
    if (coluna_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Folha::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Marca::superficie);
}

void esvaziar(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // `deleteLater` acts only once control is back in the event loop; without hiding, the
            // old widget would stay visible until then.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace tovik::ui
