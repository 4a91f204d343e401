/*
 * Formats the numbers of the overlay rows as Portuguese label text.
 */
#include "document/overlay_forms.h"

#include "document/number_text.h"

#include <cmath>

namespace tovik::overlay_forms {

std::string secondsLabel(const std::string& prefix, double seconds) { return prefix + decimal(seconds, 1) + " s"; }

std::string rotationLabel(double degrees) {
    // `lround` gives no meaningful result for NaN or infinity.
    const long whole = std::isfinite(degrees) ? std::lround(degrees) : 0;
    return "Girar " + std::to_string(whole) + "°";
}

}  // namespace tovik::overlay_forms
