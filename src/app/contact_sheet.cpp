/*
 * Computes the sheet's size and each image's place from the image sizes alone, filling rows from
 * left to right.
 */
#include "app/contact_sheet.h"

#include <algorithm>

namespace tovik {

namespace {
constexpr int kColumns = 3;
constexpr int kCellWidth = 700;
constexpr int kCellHeight = 150;
constexpr double kRoomWidth = 680;
constexpr double kRoomHeight = 140;
}  // namespace

SheetLayout contactSheetLayout(const std::vector<SheetImageSize>& images) {
    SheetLayout layout;
    const int n = int(images.size());
    // Rounds up: 4 images take 2 rows, and none take 0.
    layout.rows = (n + kColumns - 1) / kColumns;
    layout.width = kColumns * kCellWidth;
    layout.height = layout.rows * kCellHeight;
    for (int i = 0; i < n; ++i) {
        const double w = images[size_t(i)].width, h = images[size_t(i)].height;
        // A 1360 × 140 image gets scale 0.5, so it lands 10 across and 40 down in its cell. A zero
        // size skips the divisions.
        const double scale = w > 0 && h > 0 ? std::min({kRoomHeight / h, kRoomWidth / w, 1.0}) : 1.0;
        const int column = i % kColumns, row = i / kColumns;
        layout.places.push_back({column * kCellWidth + (kCellWidth - scale * w) / 2,
                                 row * kCellHeight + (kCellHeight - scale * h) / 2, scale});
    }
    return layout;
}

}  // namespace tovik
