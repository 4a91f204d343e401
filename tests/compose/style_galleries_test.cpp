/*
 * Checks that the caption and text galleries hold a fixed number of samples in the order of their
 * preset tables, by drawing some presets afresh and comparing pixels.
 */
#include "compose/style_galleries.h"

#include "compose/style_samples.h"
#include "document/caption_style.h"
#include "document/text_presets.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

TEST(StyleGalleries, holdOneSampleOfEachLookInTableOrderAndDrawThemOnce) {
    CaptionGallery::warm();  // workers and the reader share the drawing
    const std::vector<Image>& captions = CaptionGallery::samples();
    ASSERT_EQ(captions.size(), 23u);
    const auto& presets = CaptionStyle::presets();
    // The first, one from the middle and the last: enough to notice a shifted order without
    // drawing all 23 again.
    for (size_t i : {size_t(0), size_t(7), size_t(22)}) {
        ASSERT_FALSE(captions[i].empty()) << presets[i].name;
        EXPECT_TRUE(captions[i].samePixels(Composer::captionSample(presets[i].style, presets[i].font, "Seu estilo aqui")))
            << presets[i].name;
    }
    EXPECT_EQ(&CaptionGallery::samples(), &captions);
    EXPECT_EQ(CaptionGallery::samples()[3].data(), captions[3].data());  // the same pixels, not drawn again

    const std::vector<Image>& texts = TextGallery::samples();
    ASSERT_EQ(texts.size(), 18u);
    for (size_t i : {size_t(0), size_t(17)}) {
        // Made anew on each turn, because apply() writes the preset into the overlay it is given
        // and the look of one must not reach the next.
        Overlay overlay = TextGallery::sampleOverlay();
        TextPreset::all()[i].apply(overlay);
        ASSERT_FALSE(texts[i].empty()) << TextPreset::all()[i].name;
        EXPECT_TRUE(texts[i].samePixels(Composer::textSample(overlay, std::nullopt))) << TextPreset::all()[i].name;
    }
    Overlay sample = TextGallery::sampleOverlay();
    EXPECT_EQ(sample.text, "Seu texto");
    EXPECT_EQ(sample.duration, 1);
    EXPECT_EQ(sample.y, 0.75);
    EXPECT_EQ(sample.scale, 1.25);
}

}  // namespace
}  // namespace tovik
