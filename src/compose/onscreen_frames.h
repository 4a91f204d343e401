#pragma once
// Where a caption, a text or shape overlay or a media window is drawn in the
// frame, for the editor's selection box over the preview: video space (origin top-left, y
// down, render pixels). Measured with the same text layout as the overlay
// tree's text layers, so box and letters agree.
#include "compose/geometry.h"
#include "document/project.h"

#include <optional>

namespace tovik::Composer {

// The rectangle of the caption's text as one run (tiers not taken apart),
// also for a caption that a motion overlay hides.
Rect captionFrame(const Caption& caption, const Project& project);
// The rectangle of a text or shape overlay at timeline time `at` (also
// outside its window); nothing for other kinds.
std::optional<Rect> overlayFrame(const Overlay& overlay, const Project& project, double at);
// The rectangle of a media overlay's own window at `at`: the other video in
// "Janela", sized by `media` (its picture's or movie's upright size, the
// Built's windowMedia), or your window in "React". Nothing for other
// layouts, or for "Janela" without `media`.
std::optional<Rect> mediaWindowFrame(const Overlay& overlay, const Project& project, std::optional<Size> media,
                                     double at);

}  // namespace tovik::Composer
