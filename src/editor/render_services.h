#pragma once
// What a build of the editor's projects draws with: the sound lanes and
// voice treatment of the audio engine, object-removed and background-replaced
// copies, keyed and window-shaped media copies made by the media tools, the
// motion movies of the motion engine and the reversed copies of reversed
// clips. Each derived movie is read from its cache and made there first when
// missing (a fresh machine, a cleared cache, a project made elsewhere); its
// making is told through `progress` as a step of its own ("Desenhando o
// motion…" and the fraction done). A movie that cannot be made fails the
// build with the engine's sentence.
#include "compose/services.h"
#include "document/progress.h"

#include <functional>
#include <string>

namespace tovik {

Composer::Services renderServices(const Project& project, ProgressFn progress = {});

// A progress that shows each step with its whole percentage ("Desenhando o
// motion… 40%") through `show` (an Editor's `showStep()`).
ProgressFn shownSteps(std::function<void(std::string)> show);

}  // namespace tovik
