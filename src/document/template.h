#pragma once
// A reusable edit: a look, the music, whether the video ends on an end card,
// and the overlays, each anchored to the start or the end of the timeline so
// that it lands in the same place on a video of another length.
#include "document/fields.h"
#include "document/look.h"
#include "document/overlay.h"
#include "document/records.h"

#include <optional>
#include <vector>

namespace tovik {

struct Project;

struct Template {
    struct Item {
        Overlay overlay;  // a full copy of the source overlay
        bool fromEnd = false;
        double offset = 0;  // seconds from the timeline's start, or back from its end

        static constexpr auto fields() {
            using R = Item;
            return std::tuple{coding::field("overlay", &R::overlay), coding::field("fromEnd", &R::fromEnd),
                              coding::field("offset", &R::offset)};
        }
        friend bool operator==(const Item& a, const Item& b) { return coding::equal(a, b); }
    };

    Look look;
    std::optional<Music> music;
    std::optional<bool> endCard;  // true or absent, never false
    std::vector<Item> items;

    Template() = default;
    // The template of `project`. Zooms and overlays that play nowhere are
    // left out; an overlay starting after the middle is anchored to the end.
    explicit Template(const Project& project);

    static constexpr auto fields() {
        using R = Template;
        return std::tuple{coding::field("look", &R::look), coding::field("music", &R::music),
                          coding::field("endCard", &R::endCard), coding::field("items", &R::items)};
    }
    friend bool operator==(const Template& a, const Template& b) { return coding::equal(a, b); }

    // Applies the look, the music (when there is one) and the end card (added
    // once, never removed), then appends a fresh copy of each overlay at its
    // anchored time, clamped into the timeline; an item that lands where
    // nothing plays is skipped.
    void apply(Project& project) const;
};

}  // namespace tovik
