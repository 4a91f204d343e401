/*
 * Splits a complete event stream into lines, gathers fields into one pending event and emits it at
 * a blank line or at the end of the input. The input is only viewed, while the events returned own
 * their text.
 */
#include "platform/http/event_stream.h"

namespace tovik::http {

std::vector<Event> events(std::string_view stream) {
    std::vector<Event> out;
    Event current;
    bool hasData = false;
    // An event with no data line is dropped, and its name is cleared so that it cannot pass to the
    // next one.
    auto dispatch = [&] {
        if (hasData) {
            if (current.name.empty()) current.name = "message";
            out.push_back(std::move(current));
        }
        current = {};
        hasData = false;
    };
    while (!stream.empty()) {
        std::size_t end = stream.find('\n');
        std::string_view line = stream.substr(0, end);
        stream.remove_prefix(end == std::string_view::npos ? stream.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) {
            dispatch();
            continue;
        }
        if (line.front() == ':') continue;  // a comment, often a keep-alive
        // A line without a colon is a field with an empty value, so a bare "data" still counts as
        // data.
        const std::size_t colon = line.find(':');
        std::string_view field = line.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
        // Just one space goes: "data:  x" keeps the second.
        if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (field == "event") {
            current.name = value;
        } else if (field == "data") {
            if (hasData) current.data += '\n';
            current.data += value;
            hasData = true;
        }
    }
    dispatch();
    return out;
}

bool isEventStream(std::string_view contentType) {
    const std::string_view kind = "text/event-stream";
    if (contentType.size() < kind.size()) return false;
    for (std::size_t i = 0; i < kind.size(); ++i) {
        const char c = contentType[i] >= 'A' && contentType[i] <= 'Z' ? char(contentType[i] - 'A' + 'a') : contentType[i];
        if (c != kind[i]) return false;
    }
    // The type must end here: "Text/Event-Stream; charset=utf-8" passes, "text/event-streams" does
    // not.
    return contentType.size() == kind.size() || contentType[kind.size()] == ';' || contentType[kind.size()] == ' ';
}

}  // namespace tovik::http
