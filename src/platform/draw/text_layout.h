#pragma once
// Attributed text laid out in a column (Pango, shaped by HarfBuzz, emoji in
// colour through fontconfig's fallback) and drawn into images.
//
// A StyledText is the whole input as one value: what is shown, in which font
// and look. Its text is always plain text: "<b>" is drawn as written, never
// read as markup. Positions inside the text are byte offsets of its UTF-8.
// Layout coordinates have their origin at the top-left of the column, y
// growing downwards, in pixels (one pixel per point of the font size).
#include "platform/draw/box.h"
#include "platform/draw/color.h"
#include "platform/draw/fonts.h"
#include "platform/image/image.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::draw {

enum class Align { left, center, right };

// A shadow cast once by the letters (or by their outline, when they have
// one). The offset is in the usual y-up sense: dy −6 falls 6 pixels below.
// The blur radius is about twice the standard deviation of the blur.
struct Shadow {
    Color color;
    double blur = 0;
    double dx = 0;
    double dy = 0;
    friend bool operator==(const Shadow&, const Shadow&) = default;
};

// A fill from `top` at the top of the glyphs to `bottom` at their bottom.
struct Gradient {
    Color top;
    Color bottom;
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

struct StyledText {
    // A byte range [from, to) of `text` drawn in its own colour. `solid`
    // keeps that colour under a gradient fill. Later runs win.
    struct Run {
        std::size_t from = 0;
        std::size_t to = 0;
        Color color;
        bool solid = false;
        friend bool operator==(const Run&, const Run&) = default;
    };

    std::string text;
    Font font;
    Color color = Color::white();
    double kern = 0;        // extra space after each character, pixels
    Align align = Align::center;
    double width = 0;       // column width; 0 or less: one unbounded line per paragraph
    // The most height the lines of a column take; 0 or less: all of them. The
    // lines past it are left out and the last one kept ends in "…".
    double height = 0;
    double outline = 0;     // width of the outline outside the letters; 0 or less: none
    Color outlineColor = Color::black();
    std::optional<Shadow> shadow;
    std::optional<Gradient> gradient;  // replaces the letters' colours, except in solid runs
    std::vector<Run> runs;

    // Everything above as text, for keying caches of drawn images.
    std::string key() const;
    friend bool operator==(const StyledText&, const StyledText&) = default;
};

// One laid-out StyledText. Layout and drawing use this thread's own font map,
// so a TextLayout belongs to the thread that made it.
class TextLayout {
public:
    explicit TextLayout(StyledText styled);
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    const StyledText& styled() const { return styled_; }

    // The rectangle taken by the laid-out lines (x includes the alignment
    // offset inside the column).
    Box used() const;
    // The glyphs of the byte range [from, to): the union, line by line, of
    // their advance across the line's height. Empty for an empty range.
    Box bounds(std::size_t from, std::size_t to) const;
    // Whether some line ends inside a word where the text allows no break
    // (a word wider than the column, cut between two letters).
    bool cutsWords() const;

    // The glyphs of [from, to) drawn where they lie, cut to `rect` (layout
    // coordinates): an image of ceil(rect × scale) pixels whose top-left
    // pixel is rect's top-left corner. Outline first (it alone casts the
    // shadow), then the fill: the gradient with solid runs drawn over it, or
    // each run in its colour. Empty when no bitmap can be made (empty,
    // non-finite or huge rectangle).
    Image image(std::size_t from, std::size_t to, const Box& rect, double scale = 1) const;

private:
    struct Pango;
    StyledText styled_;
    std::unique_ptr<Pango> pango_;
};

// The width of `text` set on one line in `font`, without kerning.
double lineWidth(std::string_view text, const Font& font);

// The most combining marks kept on one letter: more than any script stacks.
inline constexpr std::size_t kMostMarks = 16;

// `text` with invalid UTF-8 replaced by U+FFFD, NUL and the other control
// characters (C0 but tab and line breaks, DEL, C1) dropped and marks past
// kMostMarks in a row left out, so that every byte offset
// computed from it holds inside the layout.
std::string validText(std::string_view text);

}  // namespace tovik::draw
