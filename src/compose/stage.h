#pragma once
// The stage: full-frame layers of the video effects that need a layer of
// their own (letterbox bars, strobe, light leak), timed on the clips that
// carry them. It lies over the video and below the overlay tree.
#include "compose/overlay_tree.h"
#include "document/project.h"

namespace tovik::Composer {

OverlayTree stage(const Project& project);

}  // namespace tovik::Composer
