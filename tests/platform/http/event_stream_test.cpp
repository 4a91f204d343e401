/*
 * Feeds literal text to the event-stream parser and to the content-type check. The parser takes
 * the whole stream at once and returns its events in order.
 */
#include "platform/http/event_stream.h"

#include <gtest/gtest.h>

namespace tovik::http {
namespace {

TEST(EventStream, EventsKeepTheirNamesAndJoinTheirDataLines) {
    // Line ends are mixed on purpose, CRLF first and LF later. Of the four blocks, the ping
    // carries no data, so three events come out.
    const std::string stream =
        ": keep-alive\r\n"
        "event: message_start\r\n"
        "data: {\"a\":1}\r\n"
        "\r\n"
        "data: um\n"
        "data:dois\n"
        "id: 7\n"
        "\n"
        "event: ping\n"
        "\n"
        "event: fim\n"
        "data: [DONE]";
    const std::vector<Event> got = events(stream);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, "message_start");
    EXPECT_EQ(got[0].data, "{\"a\":1}");
    // A block without an event field gets the name "message".
    EXPECT_EQ(got[1].name, "message");
    EXPECT_EQ(got[1].data, "um\ndois");
    // An event with no data is no event; the last one needs no blank line.
    EXPECT_EQ(got[2].name, "fim");
    EXPECT_EQ(got[2].data, "[DONE]");
    EXPECT_TRUE(events("").empty());
}

TEST(EventStream, ContentTypesAreToldByTheirKindAlone) {
    EXPECT_TRUE(isEventStream("text/event-stream"));
    EXPECT_TRUE(isEventStream("Text/Event-Stream; charset=utf-8"));
    EXPECT_FALSE(isEventStream("application/json"));
    // It begins with the accepted type, so a bare prefix match would wrongly take it.
    EXPECT_FALSE(isEventStream("text/event-streaming"));
    EXPECT_FALSE(isEventStream(""));
}

}  // namespace
}  // namespace tovik::http
