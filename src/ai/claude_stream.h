#pragma once
// A streamed Messages answer put back together: the events of one reply
// (message_start, content blocks with their deltas, message_delta,
// message_stop, or an error event) become the status and JSON body the
// same reply would have had whole, so one reader serves both forms.
#include <string>
#include <string_view>

namespace tovik::claude_stream {

struct Whole {
    long status = 200;
    std::string body;
};

// An error event gives the status of its kind (overloaded 529, rate limit
// 429, …) and its own body. A stream cut before message_stop, or an event
// that is not JSON, throws Claude::Failure with the format sentence.
Whole whole(std::string_view stream);

}  // namespace tovik::claude_stream
