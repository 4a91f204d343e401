#include "document/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovik {

std::string decimal(double value, int decimals) {
    decimals = std::clamp(decimals, 0, 17);
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    // printf writes "." in the C locale we run in; only that character changes.
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string shortDecimal(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    std::string text(buffer);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string factorText(double value) { return shortDecimal(value) + "×"; }

std::string clock(double seconds) {
    if (!(seconds > 0)) seconds = 0;  // negative and NaN
    // Beyond this no caller has a meaningful time; keep the text bounded.
    constexpr double limit = 1e15;
    if (seconds > limit) seconds = limit;
    auto whole = static_cast<long long>(seconds);
    long long minutes = whole / 60;
    // Decide the padding and the carry on the printed text, so a remainder that
    // prints as 10,0 or 60,0 is judged by what the user reads.
    std::string rest = decimal(std::fmod(seconds, 60.0), 1);
    if (rest == "60,0") {
        minutes += 1;
        rest = "0,0";
    }
    if (rest.size() < 4) rest = "0" + rest;
    return std::to_string(minutes) + ":" + rest;
}

}  // namespace tovik
