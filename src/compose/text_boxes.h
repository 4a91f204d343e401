#pragma once
// Where the texts of the frame lie over time: captions, text overlays and
// cards, each one box (video space, origin top-left, y down) over the
// stretch it shows, measured with the layout the overlay tree draws. Texts
// that automatic steps add are moved off the others with it; captions and
// cards keep their places.
#include "compose/geometry.h"
#include "document/project.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tovik::Composer {

struct TextBox {
    Rect box;
    double start = 0;
    double end = 0;
    std::optional<std::size_t> overlay;  // its index in the project's overlays; absent: a caption
};

// Every caption, text overlay and card of the project that some clip plays.
std::vector<TextBox> textBoxes(const Project& project);
// Whether two boxes share any area and any time.
bool covers(const TextBox& a, const TextBox& b);

// A height (the overlay's `y`, from the bottom) at which text overlay
// `index` covers no other text while it shows: its own when clear, else the
// nearest clear one within 0.08 to 0.92. Nothing when none is clear or the
// overlay is no text that moves (keyframed, or not played).
std::optional<double> clearHeight(const Project& project, std::size_t index);

}  // namespace tovik::Composer
