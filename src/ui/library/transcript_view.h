#pragma once
// Editing the video through the text of its speech: the spoken pieces of all
// captions flow as words; a click moves the playhead to a word, Shift-click
// stretches a selection, and the selection can be cut out of the video or,
// when it is one word, corrected in place. Every action is one Editor call;
// the selection lives in the Editor, so it outlasts the tab.
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace tovik {
class Editor;
struct Caption;
}

namespace tovik::ui {

class BotaoDoPainel;

// The words, painted as chips in a wrapping flow. Geometry is worked out
// from the Editor's captions whenever they or the width change.
class PalavrasDaFala : public QWidget {
    Q_OBJECT
public:
    static constexpr int margem = 8;  // around the flow
    static constexpr int entre = 4;  // between chips and between rows

    explicit PalavrasDaFala(Editor& ed, QWidget* parent = nullptr);
    // Where the chip of piece `index` sits; empty when there is none.
    QRect chip(int index) const;
    // The chip's fill: the selection wins over the word being spoken.
    QColor preenchimento(int index) const;
    // The piece being spoken at the playhead; -1 for none.
    int falada() const { return falada_; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor preenchimento(int index, const Caption* piece) const;
    std::vector<QRect> dispor(int width) const;
    int sob(const QPoint& point) const;
    void tempoMudou();
    Editor& ed_;
    std::vector<QRect> chips_;
    int falada_ = -1;  // the piece under the playhead
    int sobMouse_ = -1;
};

class TranscriptView : public QWidget {
    Q_OBJECT
public:
    explicit TranscriptView(Editor& ed, QWidget* parent = nullptr);
    // The correction being typed for the selected word.
    QString fix() const;

private:
    void mostrar();
    void selecaoMudou(bool nova);
    void corrigir();
    Editor& ed_;
    QLabel* vazio_;
    QScrollArea* rolagem_;
    PalavrasDaFala* palavras_;
    QWidget* linha_;
    QWidget* acoes_;
    BotaoDoPainel* cortar_;
    BotaoDoPainel* limpar_;
    QWidget* correcao_;
    QLineEdit* campo_;
    QLabel* dica_;
};

}  // namespace tovik::ui
