#pragma once
// The export sheet: a cover preview and the video's facts (format, length,
// size), the small-file switch, saving to a file, the cloud box, Instagram
// scheduling and a menu of the other exports. It holds no export logic:
// every action closes the sheet first and then calls one editor command, so
// the export runs in the editor's queue while the user goes on editing.
#include "document/enums.h"
#include "ui/kit/small_controls.h"

#include <QDialog>
#include <QImage>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;

namespace tovik {
class Editor;
}

namespace tovik::ui {

class BotaoDoPainel;
class BotaoPrincipal;

class ExportarView : public Folha {
    Q_OBJECT
public:
    ExportarView(Editor& ed, QWidget* parent = nullptr);

    // Render width and height of a project format (absent reads as 9:16).
    static QSize tamanho(std::optional<Format> format);

    // The parts, for tests.
    QWidget* capaBox() const { return capaBox_; }
    const QImage& capa() const { return capa_; }
    QLabel* nome() const { return nome_; }
    QString dado(const QString& rotulo) const;
    QAbstractButton* arquivoMenor() const { return arquivoMenor_; }
    QAbstractButton* altaQualidade() const { return altaQualidade_; }
    BotaoPrincipal* salvar() const { return salvar_; }
    BotaoDoPainel* box() const { return box_; }
    BotaoDoPainel* instagram() const { return instagram_; }
    QAbstractButton* outros() const { return outros_; }
    QMenu* menuOutros() const { return menuOutros_; }
    BotaoDoPainel* cancelar() const { return cancelar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void atualizar();
    // Closes the sheet, then runs `action` on the editor.
    void fecharE(void (*action)(Editor&));

    Editor& ed_;
    QImage capa_;
    bool capaPedida_ = false;
    QWidget* capaBox_ = nullptr;
    QLabel* nome_ = nullptr;
    std::vector<QWidget*> dados_;
    QAbstractButton* arquivoMenor_ = nullptr;
    QAbstractButton* altaQualidade_ = nullptr;
    BotaoPrincipal* salvar_ = nullptr;
    BotaoDoPainel* box_ = nullptr;
    BotaoDoPainel* instagram_ = nullptr;
    QAbstractButton* outros_ = nullptr;
    QMenu* menuOutros_ = nullptr;
    BotaoDoPainel* cancelar_ = nullptr;
};

}  // namespace tovik::ui
