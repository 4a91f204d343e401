// The contact sheet's arithmetic: three columns of 700 × 150 cells, each
// image shrunk into 680 × 140 (never enlarged) and centred in its cell.
#include "app/contact_sheet.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// Checks where contactSheetLayout puts images of given sizes. Each table row holds the sizes with
// the expected row count and places, and one test walks the table while a second tries a larger
// sheet. A place is the image's top left corner on the whole sheet plus its scale, and cells fill
// from left to right, then downwards.
struct SheetCase {
    const char* name;
    std::vector<SheetImageSize> images;
    int rows;
    std::vector<SheetPlace> places;  // checked when given, in order
};

// For 300 × 100 the margins are (700 - 300) / 2 = 200 and (150 - 100) / 2 = 25.
const SheetCase cases[] = {
    {"no image, no rows", {}, 0, {}},
    {"one small image at its own size, centred in the first cell", {{300, 100}}, 1, {{200, 25, 1}}},
    {"too wide: 680 / 1400 wins over 140 / 200", {{1400, 200}}, 1, {{10, 75 - 200 * (680.0 / 1400) / 2, 680.0 / 1400}}},
    {"too tall: 140 / 280", {{200, 280}}, 1, {{300, 5, 0.5}}},
    {"exactly the room", {{680, 140}}, 1, {{10, 5, 1}}},
    {"three fill a row; the fourth starts the next one",
     {{100, 50}, {100, 50}, {100, 50}, {100, 50}},
     2,
     {{300, 50, 1}, {1000, 50, 1}, {1700, 50, 1}, {300, 200, 1}}},
    {"seven give three rows, the seventh alone on the left",
     std::vector<SheetImageSize>(7, {100, 50}),
     3,
     {{300, 50, 1}, {1000, 50, 1}, {1700, 50, 1}, {300, 200, 1}, {1000, 200, 1}, {1700, 200, 1}, {300, 350, 1}}},
};

TEST(ContactSheet, PlacesEachImageInItsCell) {
    for (const SheetCase& c : cases) {
        SheetLayout layout = contactSheetLayout(c.images);
        EXPECT_EQ(layout.width, 2100) << c.name;
        EXPECT_EQ(layout.rows, c.rows) << c.name;
        EXPECT_EQ(layout.height, c.rows * 150) << c.name;
        // This has to stop the test on a mismatch, or the loop below could index past the end.
        ASSERT_EQ(layout.places.size(), c.images.size()) << c.name;
        for (size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_DOUBLE_EQ(layout.places[i].x, c.places[i].x) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(layout.places[i].y, c.places[i].y) << c.name << " #" << i;
            EXPECT_DOUBLE_EQ(layout.places[i].scale, c.places[i].scale) << c.name << " #" << i;
        }
    }
}

TEST(ContactSheet, TwentyThreeCaptionSamplesTakeEightRows) {
    SheetLayout layout = contactSheetLayout(std::vector<SheetImageSize>(23, {600, 120}));
    EXPECT_EQ(layout.rows, 8);
    EXPECT_EQ(layout.height, 1200);
    // Index 22 is 7 × 3 + 1, so the last image sits in the eighth row, second column, with margins
    // of 50 and 15.
    EXPECT_DOUBLE_EQ(layout.places[22].x, 700 + 50);
    EXPECT_DOUBLE_EQ(layout.places[22].y, 7 * 150 + 15);
}

}  // namespace
}  // namespace tovik
