#pragma once
// A server-sent event stream ("text/event-stream") read whole: the events a
// peer streamed so that its first bytes come early, each with its name and
// its data (several "data:" lines joined by newlines). Comments, ids and
// retry lines are skipped; a last event without its blank line still counts.
#include <string>
#include <string_view>
#include <vector>

namespace tovik::http {

struct Event {
    std::string name;  // "message" when the stream gave none
    std::string data;
};

std::vector<Event> events(std::string_view stream);

// Whether a response's content type is an event stream.
bool isEventStream(std::string_view contentType);

}  // namespace tovik::http
