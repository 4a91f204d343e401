// The motion template thumbnails (stills of the real motion page) and the
// frame gallery of looks, on the offscreen platform.
#include "ui/kit/controls.h"
#include "ui/library/motion_thumb.h"
#include "ui_fixture.h"

#include <QHBoxLayout>

namespace tovik::testing {
namespace {

// Checks the template thumbnails and the gallery of looks as bare widgets, with guiApp() as the
// only setup and no editor window. Their pictures can arrive after construction, so the tests spin
// the event loop until hasStill() or hasThumbnail() is true. Thumbnails share a static cache,
// while the gallery takes its frame from one callback and reports the pick through another.
class MotionViews : public ::testing::Test {
protected:
    void SetUp() override { guiApp(); }
};

// A frame with colour: a red to blue ramp.
Image rampFrame() {
    Image frame(320, 180);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            std::uint8_t* p = frame.row(y) + x * 4;
            // Byte 0 climbs from 0 to 255 across the 320 columns as byte 2 falls from 255 to 0.
            // They add up to 255, an odd number, so they differ at each pixel, which the
            // saturation check below relies on.
            p[0] = std::uint8_t(255 * x / 319);
            p[1] = std::uint8_t(80);
            p[2] = std::uint8_t(255 - 255 * x / 319);
            p[3] = 255;
        }
    return frame;
}

TEST_F(MotionViews, EveryTemplateThumbShowsItsStillAndASecondThumbFindsItCached) {
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    std::vector<ui::MotionThumb*> thumbs;
    for (const auto& c : enumCases<MotionTemplate>) {
        thumbs.push_back(new ui::MotionThumb(c.value, MotionTheme::night));
        layout->addWidget(thumbs.back());
    }
    row.resize(6 * 70, 110);
    row.show();
    ASSERT_TRUE(spinUntil([&] {
        return std::all_of(thumbs.begin(), thumbs.end(), [](auto* t) { return t->hasStill(); });
    }, 120000));
    // The key joins template and theme, so a still made for one theme does not serve another.
    EXPECT_EQ(ui::MotionThumb::cache().count("quote-night"), 1u);
    EXPECT_EQ(ui::MotionThumb::cache().at("title-night").width(), 180);
    EXPECT_EQ(ui::MotionThumb::moment(MotionTemplate::quote), 5.2);
    snapshot(&row, "motion_thumbs");

    ui::MotionThumb again(MotionTemplate::list, MotionTheme::night);
    EXPECT_TRUE(again.hasStill());  // at once, from the cache
    ui::MotionThumb light(MotionTemplate::list, MotionTheme::light);
    // No event loop has run since construction, so a still here could only have come from the
    // cache, which holds the night one.
    EXPECT_FALSE(light.hasStill());
    EXPECT_TRUE(spinUntil([&] { return light.hasStill(); }, 60000));
}

TEST_F(MotionViews, TheGalleryShowsEachLookOnTheFrameAndReportsThePick) {
    Composer::Filter grey;
    grey.kind = Composer::FilterKind::colorControls;
    grey.set("inputSaturation", 0);
    std::vector<ui::GaleriaQuadro::Grupo> grupos = {
        {"Filtros", {{"nenhum", "Nenhum", std::nullopt}, {"pb", "P&B", std::nullopt, [grey](int, int) {
                                                              return std::vector<Composer::Filter>{grey};
                                                          }}}},
        {"", {{"vhs", "VHS", std::string("sparkles")}}},
    };
    std::string picked;
    ui::GaleriaQuadro gallery(grupos, "pb", [] { return std::optional<Image>(rampFrame()); }, true,
                              [&](const std::string& id) { picked = id; });
    gallery.resize(330, 300);
    gallery.show();
    // Waits for the last look of the groups; the two before it must be ready by then, as they get
    // no wait of their own.
    ASSERT_TRUE(spinUntil([&] { return gallery.hasThumbnail("vhs"); }, 20000));
    EXPECT_TRUE(gallery.hasThumbnail("nenhum"));
    EXPECT_TRUE(gallery.hasThumbnail("pb"));
    snapshot(&gallery, "galeria_quadro");

    auto tiles = gallery.findChildren<ui::CartaoDeGaleria*>();
    ASSERT_EQ(tiles.size(), 3);
    // Tiles follow the order of the groups: 0 is "nenhum", 1 is "pb", the initial choice, and 2 is
    // "vhs".
    EXPECT_TRUE(tiles[1]->escolhido());
    QTest::mouseClick(tiles[2], Qt::LeftButton);
    EXPECT_EQ(picked, "vhs");

    // The look of a tile is the frame's centre square through its filters.
    Image plain = ui::GaleriaQuadro::amostra(rampFrame(), {}, 152);
    Image greyed = ui::GaleriaQuadro::amostra(rampFrame(), {grey}, 152);
    EXPECT_EQ(plain.width(), 152);
    // The centre square of 320x180 starts at column 70, so x = 20 of 152 samples about column 94,
    // where the ramp holds 75 and 180, far enough apart to survive scaling.
    std::uint32_t px = greyed.pixel(20, 76);
    EXPECT_EQ((px >> 16) & 255, px & 255);  // red equals blue: no colour left
    EXPECT_NE((plain.pixel(20, 76) >> 16) & 255, plain.pixel(20, 76) & 255);

    ui::GaleriaQuadro empty(grupos, "", [] { return std::optional<Image>(); }, false, nullptr);
    empty.show();
    // The condition is never true, so this runs the event loop for the full 200 ms and gives a
    // wrong thumbnail time to appear.
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(empty.hasThumbnail("nenhum"));
    snapshot(&empty, "galeria_quadro_sem_quadro");
}

}  // namespace
}  // namespace tovik::testing
