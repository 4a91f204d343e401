#pragma once
// The composition build: a project in, a Built out. Blocking; fails with
// TovikError ("Abra um vídeo", "<file> não tem vídeo", a media error …) and
// returns nothing of a failed build.
#include "compose/built.h"
#include "compose/services.h"
#include "document/project.h"

#include <optional>
#include <utility>
#include <vector>

namespace tovik::Composer {

Built build(const Project& project, const Services& services = Services::standard());

// The source seconds [from, to] of `file` that the project's clips play;
// nothing when no clip plays it.
std::optional<std::pair<double, double>> usedSpan(const Project& project, const Url& file);

// The timeline cut into instructions at the edges of behind and react media
// overlays. Each stacks the layers top first: the main video over the media
// lanes over the person cut-outs while a react overlay is on screen (the
// speaker's box over the media), the reverse otherwise.
std::vector<Instruction> order(const Project& project, Ticks duration, const std::vector<int>& main,
                               const std::vector<int>& lanes, const std::vector<int>& people);

}  // namespace tovik::Composer
