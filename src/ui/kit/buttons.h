#pragma once
// The text and symbol buttons of panels and sheets. Each paints itself from
// the palette only and reports clicks through Qt's `clicked`; none holds
// editing logic. Hover and pressed states switch at once.
#include <QAbstractButton>
#include <QColor>
#include <QStringList>

#include <string>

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

}  // namespace tovik::ui
