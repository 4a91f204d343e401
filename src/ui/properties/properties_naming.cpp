/*
 * Builds the name alert and turns its outcome into one answer. The finished and destroyed signals
 * both end in the same shared reply, so the first to arrive delivers the answer and a later one
 * finds nothing left to call. askTemplateName puts the alert to use: its callback goes through the
 * editor's onAnswer and saves a template when a name came back.
 */
#include "ui/properties/properties_naming.h"

#include "editor/editor.h"
#include "editor/templates.h"
#include "ui/kit/controls.h"
#include "ui/kit/small_controls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace tovik::ui {

QDialog* templateNameAlert(QWidget* anchor, std::function<void(std::optional<std::string>)> answer) {
    // Called exactly once, whichever way the alert ends.
    auto once = std::make_shared<std::function<void(std::optional<std::string>)>>(std::move(answer));
    // The function is moved out and cleared before it runs, so a second reply, even one made from
    // inside the call, stops at the first check. Copies of this lambda share one function through
    // the shared_ptr.
    auto reply = [once](std::optional<std::string> name) {
        if (!*once) return;
        auto call = std::move(*once);
        *once = nullptr;
        call(std::move(name));
    };
    QWidget* window = anchor ? anchor->window() : nullptr;
    auto* alert = new Folha("Salvar como modelo", 380, window);
    alert->setObjectName("salvarModelo");
    // The alert deletes itself on closing, so a caller must not use the returned pointer after
    // that.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->titulo("Salvar como modelo");
    alert->nota("Guarda o visual, a música, a tela final e os títulos, cenas, logo e sons deste vídeo para aplicar "
                "em outros.");
    auto* field = new QLineEdit(alert);
    field->setObjectName("nomeModelo");
    field->setPlaceholderText("Nome do modelo");
    alert->coluna()->addWidget(field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new BotaoDoPainel("Cancelar", alert);
    cancel->setObjectName("cancelarModelo");
    auto* save = new BotaoPrincipal("Salvar", alert);
    save->setObjectName("salvarNomeModelo");
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    alert->coluna()->addLayout(buttons);

    QObject::connect(cancel, &QAbstractButton::clicked, alert, &QDialog::reject);
    QObject::connect(save, &QAbstractButton::clicked, alert, &QDialog::accept);
    QObject::connect(alert, &QDialog::finished, alert, [field, reply](int result) {
        if (result == QDialog::Accepted) return reply(field->text().toStdString());
        reply(std::nullopt);
    });
    // Covers an alert deleted without finishing, for instance along with its parent window. The
    // field may be gone by then, so nothing is read from it.
    QObject::connect(alert, &QObject::destroyed, [reply] { reply(std::nullopt); });
    alert->open();
    field->setFocus();
    return alert;
}

void askTemplateName(Editor& ed, QWidget* anchor) {
    templateNameAlert(anchor, ed.onAnswer<std::optional<std::string>>([](Editor& e, std::optional<std::string> name) {
        // The editor leaves out a name that is empty once trimmed.
        if (name) e.templates().saveTemplate(*name);
    }));
}

}  // namespace tovik::ui
