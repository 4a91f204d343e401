#pragma once
// What a build of the editor's projects draws with: the sound lanes and
// voice treatment of the audio engine, object-removed and background-replaced
// copies, keyed and window-shaped media copies
// made by the media tools, and the motion movies of the motion engine, each
// read from its cache (a build never renders one).
#include "compose/services.h"

namespace tovik {

Composer::Services renderServices(const Project& project);

}  // namespace tovik
