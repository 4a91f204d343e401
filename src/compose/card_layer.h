#pragma once
// Cards: rounded translucent panels with a few lines of large outlined text
// that enter one after another and leave together with the card's exit.
// Sizes are given for a frame 1080 wide and scaled with the render width.
#include "compose/layer.h"
#include "document/overlay.h"
#include "platform/draw/color.h"

#include <optional>
#include <string>
#include <vector>

namespace tovik::Composer {

// The step texts of a counting number card: eight texts ending on `text`
// as typed, or none when the text is no number above 1 (it is then shown
// still). A step beyond the range of whole numbers shows the text as typed.
std::vector<std::string> countSteps(const std::string& text);

// When entry `i` of a list card shown from `from` to `to` starts.
double listEntryStart(std::size_t i, double from, double to);

// Adds the layers of `overlay`'s card, shown from `from` to `to`, to `root`
// (whose size is the frame).
void addCard(const Overlay& overlay, double from, double to, draw::Color accent,
             const std::optional<std::string>& family, Layer& root);

}  // namespace tovik::Composer
