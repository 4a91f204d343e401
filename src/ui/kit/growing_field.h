#pragma once
// A text field that grows with its lines and sends on Return: the AI tab's
// request fields and the inspector's text boxes.
#include <QPlainTextEdit>

#include <functional>

class QKeyEvent;
class QResizeEvent;

namespace tovik::ui {

// A text field that grows downward as its lines grow (up to eight) and
// calls `aoEnviar` on Return; Shift+Return starts a new line.
class CampoCrescente : public QPlainTextEdit {
public:
    CampoCrescente(const QString& placeholder, QWidget* parent);
    std::function<void()> aoEnviar;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ajustarAltura();
};

}  // namespace tovik::ui
