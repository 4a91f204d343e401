#pragma once
// The library panel between the tab rail and the preview: a header with the
// open tab's title and a close button over that tab's section. It holds the
// little state its sections share while it is on screen; closing the panel
// (no tab open, or the enlarged preview on) starts that state afresh.
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace tovik {
class Editor;
enum class Aba;
}

namespace tovik::ui {

class Biblioteca : public QWidget {
    Q_OBJECT
public:
    // The panel's fixed width.
    static constexpr int largura = 288;
    // The sections' grids: columns at least 10 px wide, 8 px apart.
    static constexpr int colunasTres = 3;
    static constexpr int colunasDuas = 2;
    static constexpr int colunaMinima = 10;
    static constexpr int entreColunas = 8;

    Biblioteca(Editor& ed, QWidget* parent = nullptr);

    Editor& ed() const { return ed_; }
    // The request typed for an AI-made edit template.
    QString pedido;
    // A still of the user's video for the ready-made edit cards.
    std::optional<QImage> quadro;
    // The narration voice, kept in the user's settings ("vozNarracao").
    QString narrador() const;
    void setNarrador(const QString& voz);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void mostrarAba();
    QWidget* section(Aba aba);
    Editor& ed_;
    QLabel* titulo_;
    QVBoxLayout* corpo_;
    QWidget* conteudo_ = nullptr;
    std::optional<Aba> mostrada_;  // the tab `conteudo_` shows
};

}  // namespace tovik::ui
