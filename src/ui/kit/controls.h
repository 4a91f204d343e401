#pragma once
// The few controls the panels and sheets are built from. Each paints itself
// from the palette only and reports clicks through Qt's `clicked`; none
// holds editing logic. Hover and pressed states switch at once.
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace tovik::ui {

// A button look: the primary action (white), the ordinary panel button, or
// a small chip (`Atalho`) that shows a chosen value.
class BotaoDeTexto : public QAbstractButton {
    Q_OBJECT
public:
    enum class Estilo { principal, painel, atalho };
    BotaoDeTexto(Estilo estilo, const QString& text, QWidget* parent = nullptr);
    // An optional symbol before the title.
    void setSimbolo(std::string simbolo);
    // Full available width (primary and panel looks).
    void setCheio(bool cheio);
    // The chip's chosen state.
    void setAtivo(bool ativo);
    // A colour for the panel look's title, symbol and wash (a red stop
    // button); invalid for the ordinary look.
    void setTinta(QColor tinta);
    bool ativo() const { return ativo_; }
    // A button that deletes something: its title in the danger colour.
    void setDestrutivo(bool destrutivo);
    // One line wide; as tall as the lines of its title at its current width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Whether the title shows only in part (a word wider than the button).
    bool cortado() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The title's lines at `largura`: one while it fits, else broken between
    // words (the chip look keeps one line).
    QStringList linhas(int largura) const;
    // The lines drawn at the current size.
    QStringList mostradas() const;
    // The title's room at `largura`, beside the margins and the symbol.
    double espaco(int largura) const;

    Estilo estilo_;
    std::string simbolo_;
    bool cheio_ = false;
    bool ativo_ = false;
    bool destrutivo_ = false;
    QColor tinta_;
};

// The primary action of a sheet or screen.
class BotaoPrincipal : public BotaoDeTexto {
    Q_OBJECT
public:
    explicit BotaoPrincipal(const QString& text, QWidget* parent = nullptr)
        : BotaoDeTexto(Estilo::principal, text, parent) {}
};

// The ordinary panel button.
class BotaoDoPainel : public BotaoDeTexto {
    Q_OBJECT
public:
    explicit BotaoDoPainel(const QString& text, QWidget* parent = nullptr)
        : BotaoDeTexto(Estilo::painel, text, parent) {}
};

// A small chip, such as a choice of the speed panel.
class Atalho : public BotaoDeTexto {
    Q_OBJECT
public:
    explicit Atalho(const QString& text, QWidget* parent = nullptr) : BotaoDeTexto(Estilo::atalho, text, parent) {}
};

// A symbol button with a tooltip: 28 × 26, white when active or hovered.
class BotaoIcone : public QAbstractButton {
    Q_OBJECT
public:
    BotaoIcone(std::string icone, const QString& nome, const QString& dica, QWidget* parent = nullptr);
    void setAtivo(bool ativo);
    bool ativo() const { return ativo_; }
    void setIcone(std::string icone);
    bool sobre() const { return underMouse(); }
    QSize sizeHint() const override { return {28, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string icone_;
    bool ativo_ = false;
};

// The heading of a group of controls: upper case, small, tertiary colour.
class RotuloDeSecao : public QLabel {
    Q_OBJECT
public:
    explicit RotuloDeSecao(const QString& texto, QWidget* parent = nullptr);
};

// A word-wrapped label that shapes its plain text once. QLabel lays the text
// out again for each size hint (up to five widths), for each height asked
// for a width and for each paint; this label keeps one shaped layout, breaks
// it into lines per width and remembers the sizes, with the same measures
// and pixels as QLabel. Rich text, a disabled label and the rarer settings
// (tabs, right alignment, a buddy) take QLabel's own path.
class TextoQuebrado : public QLabel {
    Q_OBJECT
public:
    explicit TextoQuebrado(const QString& texto = {}, QWidget* parent = nullptr);
    explicit TextoQuebrado(QWidget* parent) : TextoQuebrado(QString(), parent) {}
    ~TextoQuebrado() override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Forma;
    Forma& forma() const;  // brought up to the label's text, font and settings
    QRect areaDoTexto() const;
    void pintarRico(Forma& f);
    mutable std::unique_ptr<Forma> forma_;
};

// A sample of a symbol on the raised surface, for gallery tiles.
class AmostraDeIcone : public QWidget {
    Q_OBJECT
public:
    AmostraDeIcone(std::string icone, QColor cor, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string icone_;
    QColor cor_;
};

// One tile of a gallery: a sample view held to `proporcao` over its name.
class CartaoDeGaleria : public QAbstractButton {
    Q_OBJECT
public:
    CartaoDeGaleria(const QString& nome, double proporcao, QWidget* amostra, QWidget* parent = nullptr);
    void setEscolhido(bool escolhido);
    bool escolhido() const { return escolhido_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF sampleRect() const;
    int nameLines(int width) const;
    QString nome_;
    double proporcao_;
    QWidget* amostra_;
    bool escolhido_ = false;
};

// An on/off switch, the accent track when on, with its label (if any) to
// the right.
class Interruptor : public QAbstractButton {
    Q_OBJECT
public:
    explicit Interruptor(QWidget* parent = nullptr, const QString& texto = {}, QSize trilho = {36, 20});
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize trilho_;
};

// A turning arc: work in progress. It turns only while shown.
class Girando : public QWidget {
    Q_OBJECT
public:
    Girando(QWidget* parent, int lado, QColor cor, double traco, int arco = 270);
    // A full ring under the arc.
    void setFundo(QColor fundo) { fundo_ = fundo; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    QColor cor_;
    QColor fundo_;
    double traco_;
    int arco_;
    int angulo_ = 0;
};

// A segmented picker: a rounded track holding mutually exclusive segments
// side by side.
class Segmentos : public QWidget {
    Q_OBJECT
public:
    explicit Segmentos(QWidget* parent, int altura = 22);
    // A new segment at the end, checkable and exclusive with the others.
    QAbstractButton* adicionar(const QString& texto);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int altura_;
};

// One line of text as QFontMetricsF::horizontalAdvance measures it and
// QPainter::drawText(rect, flags, text) draws it (with the painter's pen),
// shaped once per text and font in the process: a panel's buttons and
// headers measure and draw their titles again on every build and paint.
qreal larguraDaLinha(const QString& texto, const QFont& fonte);
void desenharLinha(QPainter& painter, const QRectF& rect, int flags, const QString& texto, const QFont& fonte);

// Takes every item out of `layout`, hiding and deleting its widgets.
void esvaziar(QLayout* layout);

}  // namespace tovik::ui
