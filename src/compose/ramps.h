#pragma once
// A value set along composition time: points that hold until the next
// setting, and ramps that move linearly over their range and then hold their
// end value. Before the first setting the owner's default applies. A setting
// at the same start as an earlier one replaces it.
#include "compose/geometry.h"
#include "compose/time_base.h"

#include <algorithm>
#include <vector>

namespace tovik::Composer {

template <class T>
class Ramps {
public:
    struct Entry {
        Ticks start = 0;
        Ticks end = 0;  // == start for a point
        T from{};
        T to{};
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    void set(const T& value, Ticks at) { put({at, at, value, value}); }
    void ramp(const T& from, const T& to, TimeRange range) {
        put({range.start, std::max(range.start, range.end()), from, to});
    }

    // The value at `t` (ticks, fractional for audio samples), or `before`
    // ahead of every setting.
    T at(double t, const T& before) const {
        auto it = std::upper_bound(entries_.begin(), entries_.end(), t,
                                   [](double time, const Entry& e) { return time < double(e.start); });
        if (it == entries_.begin()) return before;
        const Entry& e = *(it - 1);
        if (t >= double(e.end)) return e.to;
        return lerp(e.from, e.to, (t - double(e.start)) / double(e.end - e.start));
    }

    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    void put(const Entry& entry) {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), entry.start,
                                   [](const Entry& e, Ticks time) { return e.start < time; });
        if (it != entries_.end() && it->start == entry.start)
            *it = entry;
        else
            entries_.insert(it, entry);
    }

    std::vector<Entry> entries_;
};

}  // namespace tovik::Composer
