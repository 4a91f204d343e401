/*
 * Divides by 1,000 until the rounded number fits its unit, and writes it with that unit.
 */
#include "editor/byte_count.h"

#include "document/number_text.h"

#include <cmath>

namespace tovik {

std::string byteCount(std::uint64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1000;
    for (size_t unit = 0;; ++unit) {
        const int decimals = unit == 0 ? 0 : 1;
        const double scale = decimals ? 10 : 1;
        const double shown = std::round(value * scale) / scale;
        // 999,600 bytes round to 1000 KB, so the loop moves on and shows 1 MB. EB ends it
        // regardless.
        if (shown < 1000 || unit + 1 == std::size(units)) return decimal(shown, decimals) + " " + units[unit];
        value /= 1000;
    }
}

}  // namespace tovik
