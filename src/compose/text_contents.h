#pragma once
// Layer contents that are a range of a laid-out text. The image is drawn on
// first use at the scale asked for and kept in one cache for the whole
// program, keyed by the text, its look, the range, the rectangle and the
// scale: a rebuilt tree finds the images of unchanged texts already drawn,
// and frames only place them.
#include "compose/layer.h"
#include "platform/draw/text_layout.h"

#include <cstddef>
#include <memory>
#include <string>

namespace tovik::Composer {

// One text with its look, shared by the layers that show parts of it.
struct TextSource {
    draw::StyledText styled;
    std::string key;  // styled.key(), made once

    static std::shared_ptr<const TextSource> make(draw::StyledText styled);
};

class TextContents : public Contents {
public:
    // The glyphs of bytes [from, to) of `source`, cut to `rect` (layout coordinates).
    TextContents(std::shared_ptr<const TextSource> source, std::size_t from, std::size_t to, const draw::Box& rect);
    Image image(double scale) const override;

    const draw::StyledText& styled() const { return source_->styled; }
    std::size_t from() const { return from_; }
    std::size_t to() const { return to_; }
    const draw::Box& rect() const { return rect_; }

private:
    std::shared_ptr<const TextSource> source_;
    std::size_t from_, to_;
    draw::Box rect_;
    std::string key_;
};

// Drops every cached text image (tests and memory pressure).
void clearTextImages();
// How many text images have been drawn since the start (cache misses).
std::size_t textImagesDrawn();

}  // namespace tovik::Composer
