#pragma once
// A ready-made edit as a card: a picture of what the edit does to a frame of
// the user's own video (its colour look and effect, its caption style in its
// highlight colour, cinema bars and the progress bar), its name and a
// one-line summary. Without a frame (the start screen, or before one
// arrives) the picture is the plain surface with the caption sample in its
// middle. The filtered frame renders on a worker, 300 pixels wide, at most
// one render in flight per picture; a render that ends after its picture is
// gone is dropped.
#include "compose/filters.h"
#include "editor/templates.h"
#include "platform/image/image.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tovik::ui {

class AmostraDaEdicao : public QWidget {
    Q_OBJECT
public:
    // The width the filtered frame is rendered at, whatever the card's size.
    static constexpr int larguraDoQuadro = 300;

    AmostraDaEdicao(EdicaoPronta m, std::optional<Image> base, QWidget* parent = nullptr);
    // Another frame of the video: a frame that is not the one already drawn
    // renders again; none keeps the picture drawn so far.
    void setBase(std::optional<Image> base);
    void setBorda(QColor borda);

    const QImage& quadro() const { return quadro_; }
    bool renderizando() const { return emCurso_; }
    // Renders started by this picture.
    int renders() const { return renders_; }

    // Colour look, then the effect at full strength, for a frame of `size`.
    static std::vector<Composer::Filter> filtros(const EdicaoPronta& m, Size size);
    // The caption style name followed by the highlight colour.
    static std::string chaveDaLegenda(const EdicaoPronta& m);
    // "Assim que fica" in the edit's caption style and highlight, at two
    // pixels per point, from the process-wide cache (drawn on first use);
    // null when no preset has the style's name.
    static QImage legenda(const EdicaoPronta& m);
    // The shared samples; entries are only ever added. Main thread only.
    static std::map<std::string, QImage>& legendas();
    // The progress bar: the highlight, else the preset's colour, else yellow.
    static QColor corDaBarra(const EdicaoPronta& m);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void comecar();
    void renderizar();

    EdicaoPronta m_;
    std::optional<Image> base_;
    QImage quadro_;
    QColor borda_;
    // The frame the picture was last asked to render (its pixels' address),
    // so the same frame never renders twice.
    const void* pedido_ = nullptr;
    int larguraPedida_ = 0;
    bool emCurso_ = false;
    bool pendente_ = false;
    int renders_ = 0;
};

// The card: the picture at `proporcao` (width over height), the name and the
// summary; the whole card takes the click.
class CartaoDeModelo : public QAbstractButton {
    Q_OBJECT
public:
    CartaoDeModelo(EdicaoPronta m, std::optional<Image> base, double proporcao, std::function<void()> acao,
                   QWidget* parent = nullptr);
    void setBase(std::optional<Image> base) { amostra_->setBase(std::move(base)); }
    AmostraDaEdicao* amostra() const { return amostra_; }
    const EdicaoPronta& edicao() const { return m_; }

    // Rhythm, "zoom", the colour look unless "Normal", "barra", the effect,
    // joined by " · ".
    static QString resumo(const EdicaoPronta& m);
    // The description with the caption style, rhythm and effect; the summary
    // when there is no description.
    static QString dica(const EdicaoPronta& m);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int alturaDaAmostra(int width) const;
    int alturaDoResumo(int width) const;
    EdicaoPronta m_;
    double proporcao_;
    AmostraDaEdicao* amostra_;
};

// Our image of a picture: its pixels copied, premultiplied BGRA.
Image imageOf(const QImage& picture);

}  // namespace tovik::ui
