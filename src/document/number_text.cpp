#include "document/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tovik {

std::string pointDecimal(double value, int decimals) {
    // to_chars ignores the C locale; printf would write the desktop's comma.
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                   std::clamp(decimals, 0, 17)).ptr;
    return std::string(buffer, end);
}

std::string pointNumber(double value) {
    char buffer[400];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string decimal(double value, int decimals) {
    std::string text = pointDecimal(value, decimals);
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

std::string shortDecimal(double value) {
    // "%g" as the C locale writes it, then the Brazilian comma.
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
    std::string text(buffer, end);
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
