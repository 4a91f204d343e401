// A cube LUT file's bytes as the editor checks them before copying. A file
// that passes holds a whole 3D table of 2–128 points a side.
#include "harnesses.h"

#include "document/color_adjust.h"
#include "document/tovik_error.h"
#include "editor/lut_files.h"

namespace tovik::fuzz {

int fuzzCubeLut(const uint8_t* data, size_t size) {
    std::string_view bytes = text(data, size);
    try {
        lut::checkCube(bytes, "fuzz.cube");
    } catch (const TovikError&) {
        return 0;
    }
    auto cube = ColorAdjust::parseCube(bytes);
    require(cube.has_value(), "a checked cube parses");
    require(cube->size >= 2 && cube->size <= 128, "a cube has 2 to 128 points a side");
    require(cube->rgb.size() == size_t(3) * cube->size * cube->size * cube->size, "a cube's table is whole");
    return 0;
}

}  // namespace tovik::fuzz
