#pragma once
// Where the texts and graphics of the frame lie over time: captions, text,
// shape and card overlays and motions, each one box (video space, origin
// top-left, y down) over the stretch it shows, measured with the layout the
// overlay tree draws (a motion page fills the frame). Texts and shapes that
// automatic steps add move off the others in height; cards and motions, whose
// places are fixed in the frame, move in time; captions never move.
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

// Every caption, text, shape and card overlay and frame-filling motion of
// the project that some clip plays.
std::vector<TextBox> textBoxes(const Project& project);
// Whether two boxes share any area and any time.
bool covers(const TextBox& a, const TextBox& b);

// A height (the overlay's `y`, from the bottom) at which text or shape
// overlay `index` covers no other box while it shows: its own when clear,
// else the nearest clear one within 0.08 to 0.92. Nothing when none is
// clear or the overlay is none that moves (keyframed, or not played).
std::optional<double> clearHeight(const Project& project, std::size_t index);

// The end card's held frame over its stretch, as a box filling the frame.
std::optional<TextBox> endCardBox(const Project& project);
// A timeline start at which card or motion overlay `index`, kept whole
// inside the video, covers none of `others` nor the end card: its own when
// clear, else the nearest in steps of 0.1 s. Nothing when none is clear or
// the overlay is no card or frame-filling motion that some clip plays.
std::optional<double> clearStart(const Project& project, std::size_t index, const std::vector<TextBox>& others);

}  // namespace tovik::Composer
