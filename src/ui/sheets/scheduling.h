#pragma once
// The rules of the Instagram scheduling sheet that need no window: the
// default moment, the caption made from an AI post, the caption's length,
// the owner of the accounts and the moment a client request asks for.
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace tovik {
struct Project;
namespace AI {
struct Post;
}
namespace online {
struct Estado;
}
}  // namespace tovik

namespace tovik::ui::agendar {

// Instagram's caption limit, in user-perceived characters.
inline constexpr int kLimiteLegenda = 2200;
// A scheduled moment must lie this far ahead for the button; the picker
// offers moments from `kAntecedenciaDoSeletor` on.
inline constexpr int kAntecedenciaMinima = 120;
inline constexpr int kAntecedenciaDoSeletor = 300;

// An hour from `agora`, moved on to the next full hour unless its minute is
// already 0 (then kept, seconds and all), in `agora`'s time zone.
QDateTime proximaHora(const QDateTime& agora);
// Title, caption and "#a #b", the empty ones dropped, joined by blank lines.
std::string textoDoPost(const AI::Post& post);
// User-perceived characters (an emoji counts once).
int caracteres(const QString& texto);
// The client whose accounts the sheet works on: the request's client, unless
// the request is the signed-in account's own or there is no request.
std::optional<std::string> cliente(const Project& project, const std::optional<online::Estado>& estado);
// The request's "agendar_para" when it parses and lies more than 300
// seconds after `agora`.
std::optional<QDateTime> dataDoPedido(const std::string& iso, const QDateTime& agora);

}  // namespace tovik::ui::agendar
