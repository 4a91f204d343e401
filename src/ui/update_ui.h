#pragma once
// The updater on screen: the start screen's banner for a newer version, and
// the hand-over of this running application (its installation, its process,
// quitting through the application's command) that both the banner and the
// settings window pass to `Atualizacao::instalar`.
#include <QWidget>

#include <functional>
#include <memory>

namespace tovik::online {
class Atualizacao;
struct Entrega;
}  // namespace tovik::online

namespace tovik::ui {

// This application's hand-over: where it is installed, its process id, and
// a quit asked on the main thread.
online::Entrega appHandOver();
// Tests replace the hand-over (a fake installation, a fake quit); an empty
// function brings the real one back.
void setAppHandOver(std::function<online::Entrega()> handOver);

// Calls `changed` on the main thread after the updater changed, for as long
// as `owner` lives.
void ouvirAtualizacao(online::Atualizacao* atualizacao, QObject* owner, std::function<void()> changed);

// The progress text of a running installation, with the share downloaded
// when known ("Baixando a versão 2.0… 40%").
QString textoDoAndamento(const online::Atualizacao& atualizacao);

// A small turning arc, while shown.
QWidget* makeGirando(QWidget* parent);

// The banner of the start screen: shown while a newer version is on offer,
// with its notes, the last installation error, and "Atualizar" or the
// progress. Nothing without an updater.
QWidget* makeUpdateBanner(std::shared_ptr<online::Atualizacao> atualizacao, QWidget* parent);
// Reads the manifest off the main thread, unless it was read in the last 30
// minutes; silent whatever happens.
void conferirSemPressa(const std::shared_ptr<online::Atualizacao>& atualizacao);

}  // namespace tovik::ui
