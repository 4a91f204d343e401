#pragma once
// The small text editor that a selection box opens over the preview: a field
// of one to four lines that takes the keyboard at once, "Cancelar" (Escape)
// and "OK" (Return). OK and Return hand the text to `done` and close; Cancel
// and a click outside only close. The card deletes itself when it closes.
#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace tovik::ui {

class InlineText : public QWidget {
    Q_OBJECT
public:
    // A popup card in `anchor`'s window, laid under `anchor`'s rectangle
    // `bounds` (in `anchor`'s coordinates), starting with `text`.
    InlineText(const QString& text, std::function<void(const QString&)> done, QWidget* anchor, QRectF bounds);

    QPlainTextEdit* field() const { return field_; }
    // What "OK" does: `done` with the text, then close.
    void accept();
    // What "Cancelar" and Escape do: `cancelled`, then close.
    void cancel();

signals:
    // "Cancelar" or Escape; a click outside only closes.
    void cancelled();
    // The card closed, by any way.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fitLines();

    QPlainTextEdit* field_;
    std::function<void(const QString&)> done_;
};

}  // namespace tovik::ui
