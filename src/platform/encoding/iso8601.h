#pragma once
// ISO 8601 date-times as outside services write them, and Unix seconds.
// An offset is the zone's distance east of UTC: "10:00+03:00" is 07:00 UTC,
// "10:00-03:00" is 13:00 UTC.
#include <optional>
#include <string>
#include <string_view>

namespace tovik::iso8601 {

// "YYYY-MM-DDTHH:MM:SS[.fff](Z|±HH:MM)" as Unix seconds; nullopt for any
// other text or a field out of its range.
std::optional<double> seconds(std::string_view text);

// The whole second of `unix` as the wall time of the zone `offsetMinutes`
// east of UTC: "2025-03-01T10:00:00Z" for 0, "2025-03-01T13:00:00+03:00"
// for 180.
std::string text(double unix, int offsetMinutes = 0);

// UTC without the time's colons ("2025-03-01T100000Z"), for names of
// stored files.
std::string compactText(double unix);

}  // namespace tovik::iso8601
