// ISO 8601 date-times of the scheduling service and the cloud box, with the
// sign of their time-zone offsets.
#include "platform/encoding/iso8601.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// 2025-03-01T10:00:00Z
constexpr double kTenUtc = 1740823200;

TEST(Iso8601, anOffsetIsTheZonesDistanceEastOfUtc) {
    struct Case {
        const char* text;
        double unix;
        int offsetMinutes;
    };
    const Case cases[] = {
        {"2025-03-01T10:00:00Z", kTenUtc, 0},
        {"2025-03-01T10:00:00+03:00", kTenUtc - 3 * 3600, 180},  // three hours earlier in UTC
        {"2025-03-01T10:00:00-03:00", kTenUtc + 3 * 3600, -180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(iso8601::seconds(c.text), c.unix);
        EXPECT_EQ(iso8601::text(c.unix, c.offsetMinutes), c.text);
    }
    EXPECT_EQ(iso8601::text(kTenUtc, 330), "2025-03-01T15:30:00+05:30");
    EXPECT_EQ(iso8601::seconds("2025-03-01T15:30:00+05:30"), kTenUtc);
}

TEST(Iso8601, fractionsAreKeptAndTheCompactFormNamesFiles) {
    EXPECT_DOUBLE_EQ(*iso8601::seconds("2025-03-01T10:00:00.25Z"), kTenUtc + 0.25);
    EXPECT_DOUBLE_EQ(*iso8601::seconds("2025-03-01T10:00:00.123456+00:00"), kTenUtc + 0.123456);
    EXPECT_EQ(iso8601::text(kTenUtc + 0.9), "2025-03-01T10:00:00Z");
    EXPECT_EQ(iso8601::compactText(kTenUtc + 59), "2025-03-01T100059Z");
}

TEST(Iso8601, otherTextsAreRefused) {
    for (const char* text : {"", "2025-03-01", "2025-03-01T10:00:00", "2025-03-01 10:00:00Z", "2025-03-01T10:00:00.Z",
                             "2025-03-01T10:00:00+0300", "2025-03-01T10:00:00+03", "2025-13-01T10:00:00Z",
                             "2025-03-01T24:00:00Z", "2025-03-01T10:00:00+3:00", "2025-03-01T10: 0:00Z",
                             "2025-03-01T10:00:00ZZ", "2025-03-01T10:00:00+03:60", "2025-02-29T10:00:00Z",
                             "2024-04-31T10:00:00Z", "2025-03-01T10:00:60Z",
                             // in UTC past the last year of four digits, or before the first
                             "9999-12-31T23:59:53.5-00:30", "0000-01-01T00:10:00+01:00"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(iso8601::seconds(text), std::nullopt);
    }
}

// Any date read writes back as itself: leap days, and years before 1000,
// whose zeros strftime would drop.
TEST(Iso8601, aDateReadWritesBackToItsSecond) {
    for (const char* text : {"2024-02-29T10:00:00Z", "2000-02-29T00:00:00Z", "0089-03-01T10:00:00Z",
                             "0001-01-01T00:00:00Z", "9999-12-31T23:59:59Z"}) {
        SCOPED_TRACE(text);
        auto read = iso8601::seconds(text);
        ASSERT_TRUE(read);
        EXPECT_EQ(iso8601::text(*read), text);
    }
    EXPECT_EQ(iso8601::compactText(*iso8601::seconds("0089-03-01T10:00:05Z")), "0089-03-01T100005Z");
}

}  // namespace
}  // namespace tovik
