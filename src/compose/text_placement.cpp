/*
 * Lays the text out once, fixes its place in the parent, then cuts image layers from that one
 * layout, so separately drawn words line up with the whole text.
 */
#include "compose/text_placement.h"

#include <algorithm>

namespace tovik::Composer {

TextPlacement::TextPlacement(draw::StyledText styled, Size parent, double x, double y)
    : layout_(styled), source_(TextSource::make(std::move(styled))) {
    const double W = parent.width, H = parent.height;
    const double wc = layout_.styled().width;
    const draw::Box used = layout_.used();
    box_ = {(W - wc) / 2, y * H - 160, wc, 320};
    // With W = 1080 and 400 used, half is 230, so x = 0.1 moves from 108 to 230. Text too wide for
    // both margins keeps the right one.
    const double half = used.width / 2 + 30;
    const double cx = std::min(W - half, std::max(x * W, half));
    box_.x += cx - (box_.minX() + used.midX());
    v_ = (320 - used.height) / 2;
    if (const auto& shadow = layout_.styled().shadow) margin_ = shadow->blur + 14;
}

Rect TextPlacement::frame(std::size_t from, std::size_t to) const {
    draw::Box r = layout_.bounds(from, to).grownBy(margin_, margin_);
    // Glyph bounds run down from the block's top while the parent's y runs up, hence the
    // subtraction.
    return {box_.minX() + r.minX(), box_.maxY() - v_ - r.maxY(), r.width, r.height};
}

Layer TextPlacement::image(std::size_t from, std::size_t to, std::shared_ptr<const TextSource> source) const {
    draw::Box r = layout_.bounds(from, to).grownBy(margin_, margin_);
    Layer layer = Layer::withFrame({box_.minX() + r.minX(), box_.maxY() - v_ - r.maxY(), r.width, r.height});
    layer.contents = std::make_shared<TextContents>(source ? std::move(source) : source_, from, to, r);
    return layer;
}

}  // namespace tovik::Composer
