#pragma once
// Where the sample images of a contact sheet go: three columns of 700 × 150
// cells, each image shrunk to fit 680 × 140 (never enlarged) and centred in
// its cell. Coordinates are pixels from the top-left corner.
#include <vector>

namespace tovik {

struct SheetPlace {
    double x = 0;
    double y = 0;
    double scale = 1;
    friend bool operator==(const SheetPlace&, const SheetPlace&) = default;
};

struct SheetLayout {
    int width = 0;
    int height = 0;
    int rows = 0;
    std::vector<SheetPlace> places;  // one per image, in order
};

struct SheetImageSize {
    int width = 0;
    int height = 0;
};

SheetLayout contactSheetLayout(const std::vector<SheetImageSize>& images);

}  // namespace tovik
