#pragma once
// The project file: its text is the project's JSON with this program's format
// version first; reading brings a file of an older version up to the current
// format, one version at a time, before decoding it.
#include "document/json_fwd.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tovik {

struct Project;

// The text written to a project file.
std::string projectFileText(const Project& p);

// The project of a file's text. Throws DecodeError as decode<Project>, and
// TovikError when the text or the project passes a bound of
// document/project_limits.h.
Project readProjectFile(std::string_view text);

// Step v turns a file of version v into one of version v + 1.
using ProjectUpgrades = std::map<int, std::function<void(Json&)>>;

// This program's steps, for every version that changed the format.
const ProjectUpgrades& projectUpgrades();

// Runs the steps from the file's version up to Project::currentVersion and
// stamps that version. A file with no version, a non-integer one or one of a
// newer program is left as it is.
void upgradeProject(Json& file, const ProjectUpgrades& steps = projectUpgrades());

}  // namespace tovik
