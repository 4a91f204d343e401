#pragma once
// The tiles of the galleries: a sample over a name.
#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <string>

namespace tovik::ui {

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
    bool event(QEvent* event) override;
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

}  // namespace tovik::ui
