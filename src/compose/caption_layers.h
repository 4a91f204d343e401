#pragma once
// Captions drawn in two tiers: a small lead-in line above a large punch
// line. The punch line holds the last three words (the last two of three or
// four), or starts at an emphasised word in the second half and then wears
// the badge look: dark navy letters on a white rounded box. It comes up when
// its first word is spoken, and shrinks to fit 140 pixels inside the frame.
// The lead-in sits on the punch line's drawn box however many lines it
// wraps to; a pair too tall for its room shrinks, the lead-in first.
#include "compose/caption_fit.h"
#include "compose/layer.h"
#include "compose/text_layer.h"
#include "document/caption_style.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::Composer {

// Adds the layers of one tiered caption shown from `from` to `to` to
// `root`; `y` is the punch line's wanted centre (fraction from the bottom),
// moved so that both tiers stay in `room`. A lead-in word wider than the
// column breaks where `language` allows.
void tiered(const std::vector<TextWord>& words, double from, double to, const CaptionStyle& style,
            const std::optional<std::string>& family, double y, const TextRoom& room, std::string_view language,
            Layer& root);

// Where the punch line starts among `words`: 0 (everything) below three
// words, else the first emphasised word at or after the middle, else the
// last three words (the last two of three or four).
std::size_t punchStart(const std::vector<TextWord>& words);

}  // namespace tovik::Composer
