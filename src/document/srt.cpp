#include "document/project.h"
#include "document/subrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovik {

std::string subRipStamp(double seconds) {
    // Whole milliseconds first, so that 59.9996 s carries into the minute.
    // Beyond about 30,000 years the stamp stops growing instead of overflowing.
    double rounded = seconds > 0 ? std::round(std::min(seconds, 1e12) * 1000) : 0;
    auto ms = static_cast<long long>(rounded);
    long long hours = ms / 3'600'000;
    long long minutes = ms / 60'000 - hours * 60;
    long long secs = ms / 1'000 - (ms / 60'000) * 60;
    char text[80];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", hours, minutes, secs, ms % 1'000);
    return text;
}

std::string Project::srt() const {
    std::string out;
    int number = 0;
    for (const Caption& c : captions(std::nullopt, 0.6)) {
        if (number > 0) out += '\n';
        out += std::to_string(++number);
        out += '\n';
        out += subRipStamp(c.start);
        out += " --> ";
        out += subRipStamp(c.end);
        out += '\n';
        out += c.text;
        out += '\n';
    }
    return out;
}

}  // namespace tovik
