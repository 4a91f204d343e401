#include "document/project.h"
#include "document/subrip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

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

namespace {

bool blankLine(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// A caption's text as one cue's lines: no blank line (it would end the cue)
// and no "-->" (a line with it could read as a timing line), so a typed
// word can never forge a cue. The arrow keeps its look with a zero-width
// space between "--" and ">".
std::string cueText(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (blankLine(line)) continue;
        if (!out.empty()) out += '\n';
        for (std::size_t arrow; (arrow = line.find("-->")) != std::string_view::npos; line.remove_prefix(arrow + 3))
            out.append(line.substr(0, arrow)).append("--\u200B>");
        out.append(line);
    }
    return out;
}

}  // namespace

std::string Project::srt() const {
    std::string out;
    int number = 0;
    for (const Caption& c : captions(std::nullopt, 0.6)) {
        const std::string text = cueText(c.text);
        if (text.empty()) continue;  // a cue without text would read as the next cue's end
        if (number > 0) out += '\n';
        out += std::to_string(++number);
        out += '\n';
        out += subRipStamp(c.start);
        out += " --> ";
        out += subRipStamp(c.end);
        out += '\n';
        out += text;
        out += '\n';
    }
    return out;
}

}  // namespace tovik
