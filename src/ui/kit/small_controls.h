#pragma once
// Small building blocks several screens share: a wrapping row layout (and
// emptying a layout), a text field that hands over its text only when
// editing ends, the hover and press look of the start screen's project
// cards, and the frame of a small sheet.
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QSize>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace tovik::ui {

// Places its items left to right at their ideal sizes and wraps onto a new
// row when the next one would pass the width. Items are top-aligned in their
// row; an item wider than the width sits alone on its row and overflows it.
class Flow : public QLayout {
    Q_OBJECT
public:
    struct Row {
        std::vector<int> indices;
        std::vector<int> offsets;  // x of each item from the row's left edge
        int y = 0;
        int width = 0;  // left edge to the right edge of its last item
        int height = 0;  // its tallest item
    };
    // The one arrangement behind measuring and placing; no width means one row.
    static std::vector<Row> arrange(const std::vector<QSize>& sizes, int spacing, std::optional<int> width);

    explicit Flow(int spacing, QWidget* parent = nullptr);
    ~Flow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    std::vector<QSize> sizes() const;
    std::vector<QLayoutItem*> items_;
    int gap_;
};

// A one-line field over a value its owner keeps. The field edits a draft;
// the draft goes to `commit` on Return, when the field loses the focus and
// when it leaves the screen, and only when it differs from the value. A new
// value from the owner replaces the draft, dropping an uncommitted edit.
class CommitField : public QLineEdit {
    Q_OBJECT
public:
    CommitField(const QString& label, const QString& value, std::function<void(const QString&)> commit,
                QWidget* parent = nullptr);
    ~CommitField() override;
    void setValue(const QString& value);
    const QString& value() const { return value_; }

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void finish();
    QString value_;
    std::function<void(const QString&)> commit_;
};

// The look of a project card: darker while pressed, brighter while the
// pointer is over it, eased over 0.12 s. The card draws itself; this only
// adjusts the brightness of what it drew.
namespace EstiloCartao {
// The brightness step for a state: pressed wins over hovered.
double brilho(bool pressed, bool hovered);
// Puts the look on `card` (it owns what is installed). A button's own
// pressed state counts (a key press too); any other widget is pressed from a
// left press to its release or the pointer leaving.
void aplicar(QWidget* card);
}  // namespace EstiloCartao

// Every sheet: a dialog on the panel surface. The small sheet is a column
// with 24 px on every side and 12 px between its parts, a fixed width, and a
// footer whose "Fechar" button also answers Return. Content goes into
// `coluna()` before `fecharNoRodape()`. A larger sheet lays itself out.
class Folha : public QDialog {
    Q_OBJECT
public:
    Folha(const QString& titulo, int largura, QWidget* parent = nullptr);
    // A sheet that lays itself out: no column, its own size and keys.
    explicit Folha(QWidget* parent);
    // Null on a sheet that lays itself out.
    QVBoxLayout* coluna() const { return coluna_; }
    // The heading: title-sized and bold.
    void titulo(const QString& texto);
    // A caption line in the secondary colour.
    void nota(const QString& texto);
    void fecharNoRodape();
    // A height of its own, kept when shown (otherwise the column's).
    void alturaFixa(int altura);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* coluna_ = nullptr;
    int altura_ = 0;
};

// Takes every item out of `layout`, hiding and deleting its widgets.
void esvaziar(QLayout* layout);

}  // namespace tovik::ui
