#pragma once
// What the "Visual", "Formato e enquadramento" and "Legendas" groups show,
// worked out from plain values: the speed choices and the speed all clips
// share, the notes, the button titles and when a switch can be used. The
// group widgets only place these; tests read them without a window.
#include "document/project.h"
#include "editor/timeline.h"
#include "ui/properties/properties_groups.h"
#include "ui/kit/row_kit.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::ui::look {

// The twelve speed factors of "Velocidade do vídeo", slowest first.
const std::vector<double>& speeds();
// "Normal" for 1, else the factor as "%g×" with a decimal comma ("0,25×").
QString speedLabel(double speed);
// One entry per speed, then "Variada" (-1), last.
std::vector<rows::Choice<double>> speedChoices();
// The one speed every clip plays at (absent counts as 1); -1 when they
// differ or there are no clips.
double sharedSpeed(const std::vector<Clip>& clips);

// "Tirar zoom alternado" once a clip has a zoom, else "Zoom alternado nos cortes".
QString zoomTitle(const std::vector<Clip>& clips);

// The blurred fill can do nothing for a video that already fills the frame;
// a switch that is on stays usable so it can be switched off.
bool blurUsable(const Project& p, VideoFlags flags);
QString blurNote(const Project& p, VideoFlags flags);
// The two-person layout needs a video lying down (or is already on).
bool podcastUsable(const Project& p, VideoFlags flags);

// "Estilo: <preset>. …" with words (`preset` absent: "próprio"), else the
// hint to make captions.
QString captionsNote(bool hasWords, const std::optional<std::string>& preset);
// The name of the caption preset the project's look matches, positions aside.
std::optional<std::string> projectPreset(const Project& p);

// "Clássico: legenda Destaque, zoom alternado. Limpo: … ." from the table.
QString looksSummary(const std::vector<Timeline::Visual>& visuals);
// "Escolher…" (-1), then each look by name at its position.
std::vector<rows::Choice<int>> visualChoices(const std::vector<Timeline::Visual>& visuals);

// Each template file under its name without the extension, standing for its path.
std::vector<rows::Choice<std::string>> templateChoices(const std::vector<std::filesystem::path>& files);
// Whether `folder` holds a template file; reads directory entries only and
// stops at the first one. A missing or unreadable folder holds none.
bool anyTemplate(const std::filesystem::path& folder);

// A guide line in rich text: "**word**" in bold, the rest escaped.
QString boldMarks(const QString& line);

}  // namespace tovik::ui::look
