#include "platform/encoding/iso8601.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tovik::iso8601 {

namespace {

// The number written by `digits` digits at `at`, or -1.
int number(std::string_view s, std::size_t at, std::size_t digits) {
    if (at + digits > s.size()) return -1;
    int n = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        n = n * 10 + (s[i] - '0');
    }
    return n;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// "YYYY-MM-DDTHH:MM:SS", the year always in four digits (strftime's %Y
// drops the zeros of a year before 1000).
std::string wallText(const std::tm& t, const char* form) {
    char out[64];
    std::snprintf(out, sizeof out, form, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return out;
}

std::tm utcOf(double unix) {
    const std::time_t t = std::time_t(std::floor(unix));
    std::tm utc{};
    gmtime_r(&t, &utc);
    return utc;
}

}  // namespace

std::optional<double> seconds(std::string_view s) {
    const int y = number(s, 0, 4), mo = number(s, 5, 2), d = number(s, 8, 2);
    const int h = number(s, 11, 2), mi = number(s, 14, 2), se = number(s, 17, 2);
    if (s.size() < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || y < 0 ||
        mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59)
        return std::nullopt;
    // A day the month does not have (31 February) is no date.
    if (d > daysIn(y, mo)) return std::nullopt;
    std::size_t i = 19;
    double fraction = 0;
    if (s[i] == '.') {
        double scale = 0.1;
        ++i;
        if (number(s, i, 1) < 0) return std::nullopt;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') fraction += (s[i++] - '0') * scale, scale /= 10;
    }
    int east = 0;  // seconds
    if (i + 1 == s.size() && s[i] == 'Z') {
    } else if (i + 6 == s.size() && (s[i] == '+' || s[i] == '-') && s[i + 3] == ':') {
        const int oh = number(s, i + 1, 2), om = number(s, i + 4, 2);
        if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
        east = (s[i] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    // The wall time is `east` ahead of UTC. An instant whose UTC year has
    // no four digits (an offset past 9999-12-31) could not be written back.
    constexpr double firstSecond = -62167219200.0;  // 0000-01-01T00:00:00Z
    constexpr double pastLast = 253402300800.0;     // 10000-01-01T00:00:00Z
    const double unix = double(timegm(&tm)) + fraction - east;
    if (unix < firstSecond || unix >= pastLast) return std::nullopt;
    return unix;
}

std::string text(double unix, int offsetMinutes) {
    const std::tm wall = utcOf(std::floor(unix) + offsetMinutes * 60.0);
    char out[40];
    std::string written = wallText(wall, "%04d-%02d-%02dT%02d:%02d:%02d");
    if (offsetMinutes == 0) return written + "Z";
    const int m = std::abs(offsetMinutes);
    std::snprintf(out, sizeof out, "%c%02d:%02d", offsetMinutes > 0 ? '+' : '-', m / 60, m % 60);
    return written + out;
}

std::string compactText(double unix) {
    return wallText(utcOf(unix), "%04d-%02d-%02dT%02d%02d%02dZ");
}

}  // namespace tovik::iso8601
