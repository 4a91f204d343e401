#pragma once
// How large, and how high, captions and their translated lines are drawn so
// that every letter stays inside the frame and a caption never touches the
// line under it. A word wider than the column breaks where the language's
// hyphenation dictionary allows; a caption too large for the room left
// shrinks, and one too low moves up. The translated line sits under the
// drawn box of the captions it shows with.
#include "compose/geometry.h"
#include "compose/text_layer.h"
#include "document/project.h"

#include <string_view>
#include <vector>

namespace tovik::Composer {

// A text as drawn: its words (long ones with soft hyphens), its font size,
// and the half height of its drawn box (the text's container, grown by its
// pop).
struct FittedText {
    std::vector<TextWord> words;
    double size = 0;
    double half = 0;
};

// Pixels kept free between any text and the frame's edges, and between a
// caption's box and the line under it, in a frame `height` pixels high.
double edgeMargin(double height);
double lineGap(double height);

// `words` set in `font` (at its wanted size) in the column W − 120 of
// `frame`: hyphenated in `language` where one alone is wider than the
// column, and made smaller until no word is cut between letters and the
// drawn box is at most `room` high (in a few steps; the last try when none
// fits). `kern` is the letter spacing as a fraction of the size; `margin`
// the image margin the layer adds around its glyphs.
FittedText fitText(const std::vector<TextWord>& words, draw::Font font, double kern, double margin, bool pop,
                   Size frame, double room, std::string_view language);

// A translated line over one stretch of the timeline.
struct LineRun {
    FittedText fit;
    double from = 0;
    double to = 0;
};

// The project's translated lines, each run it plays; only those that show
// during [from, to) when asked.
std::vector<LineRun> lineRuns(const Project& project, double from = -1e300, double to = 1e300);

// The band a caption may take, in pixels from the frame's bottom: inside the
// frame's margins and above the translated lines that show with it.
struct TextRoom {
    double floor = 0;
    double ceiling = 0;
};

// A caption as drawn: its words and size, and its centre (fraction of the
// height from the bottom), kept within its room. Tiered captions keep their
// wanted size and height here: their two tiers are laid out in the room as
// they are drawn.
struct CaptionPlace {
    FittedText fit;
    double y = 0;
    bool tiers = false;
    TextRoom room;
};
CaptionPlace placeCaption(const Caption& caption, const Project& project, const std::vector<LineRun>& lines);

// Whether a caption lasts long enough to be drawn: a caption shorter than a
// frame at 60 fps is never seen, and leaving it out bounds the captions laid
// out to 60 a second of video however many words it holds.
bool drawnCaption(const Caption& caption);

// The centre (from the bottom, pixels) of a line of half height `half`
// under captions whose lowest drawn edge is `captionsBottom` (none: at
// `wanted`), kept inside a frame `height` high.
double lineCentre(double half, std::optional<double> captionsBottom, double wanted, double height);

}  // namespace tovik::Composer
