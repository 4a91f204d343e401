#pragma once
// How a laid-out text sits in its parent, shared by the text layers and the
// caption tiers: a 320-high layout box centred on y · H, moved sideways so
// that the middle of the used text lands on x · W pulled 30 pixels inside
// the edges, and image layers cut around glyph ranges with a margin (8, or
// the shadow's blur + 14).
#include "compose/layer.h"
#include "compose/text_contents.h"
#include "platform/draw/text_layout.h"

#include <memory>

namespace tovik::Composer {

class TextPlacement {
public:
    TextPlacement(draw::StyledText styled, Size parent, double x, double y);

    const draw::TextLayout& layout() const { return layout_; }
    const std::shared_ptr<const TextSource>& source() const { return source_; }
    // The frame, in the parent, of the image of bytes [from, to).
    Rect frame(std::size_t from, std::size_t to) const;
    // A layer with that frame showing those glyphs of `source` (this text,
    // or a recoloured copy of it: the geometry is this layout's).
    Layer image(std::size_t from, std::size_t to, std::shared_ptr<const TextSource> source = nullptr) const;

private:
    draw::TextLayout layout_;
    std::shared_ptr<const TextSource> source_;
    Rect box_;        // the layout box in the parent, after the sideways move
    double v_ = 0;    // from the box's top down to the text block
    double margin_ = 8;
};

}  // namespace tovik::Composer
