#pragma once
// The project file: its text is the project's JSON with this program's format
// version first; reading brings a file of an older version up to the current
// format, one version at a time, before decoding it.
#include "document/json_fwd.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tovik {

struct Project;

// The text written to the project file at `file`. Media in the file's
// folder or below it is stored by its path from that folder, so the folder
// can be renamed or moved whole; any other file (every one, without an
// absolute `file`) keeps its absolute URL.
std::string projectFileText(const Project& p, const std::filesystem::path& file = {});

// The project of a file's text, its relative media references read from the
// folder of `file` (the project file it belongs to; a snapshot's is the
// project's own). Throws DecodeError as decode<Project>, and TovikError when
// the text or the project passes a bound of document/project_limits.h.
// Without an absolute `file` relative references stay as they are (and the
// check for local media refuses them).
Project readProjectFile(std::string_view text, const std::filesystem::path& file = {});

// Every file URL of `p` under `folder` as a reference relative to it.
void relativeMedia(Project& p, const std::filesystem::path& folder);
// Every relative reference of `p` as the file URL it names from `folder`;
// none is changed when `folder` is not absolute.
void resolveMedia(Project& p, const std::filesystem::path& folder);

// Step v turns a file of version v into one of version v + 1.
using ProjectUpgrades = std::map<int, std::function<void(Json&)>>;

// This program's steps, for every version that changed the format.
const ProjectUpgrades& projectUpgrades();

// Runs the steps from the file's version up to Project::currentVersion and
// stamps that version. A file with no version, a non-integer one or one of a
// newer program is left as it is.
void upgradeProject(Json& file, const ProjectUpgrades& steps = projectUpgrades());

}  // namespace tovik
