#pragma once
// The updater on screen: the start screen's banner for a newer version, and
// the hand-over of this running application (its installation, its process,
// quitting through the application's command) that both the banner and the
// settings window pass to the updater.
#include <QWidget>

#include <functional>
#include <memory>

namespace tovik {
class AccountLink;
namespace online {
struct Entrega;
}
}  // namespace tovik

namespace tovik::ui {

// Installs the version on offer; once it is in place this application quits
// through the application's command, on the main thread.
void installUpdate(AccountLink& link);
// Tests replace the hand-over (a fake installation, a fake quit); an empty
// function brings the real one back.
void setAppHandOver(std::function<online::Entrega()> handOver);

// The progress text of a running installation, with the share downloaded
// when known ("Baixando a versão 2.0… 40%").
QString textoDoAndamento(const AccountLink& link);

// A small turning arc, while shown.
QWidget* makeGirando(QWidget* parent);

// The banner of the start screen: shown while a newer version is on offer,
// with its notes, the last installation error, and "Atualizar" or the
// progress. Nothing without an updater.
QWidget* makeUpdateBanner(std::shared_ptr<AccountLink> link, QWidget* parent);
// Reads the manifest off the main thread, unless it was read in the last 30
// minutes; silent whatever happens.
void conferirSemPressa(AccountLink& link);

}  // namespace tovik::ui
