#pragma once
// The project-wide presentation of a video, reusable on another one: caption
// style and font, colour, progress bar, logo, format, switches and the
// creator's handle, name and role. Each field copies the project field of the
// same name, absent included, so applying a look can also clear a field.
#include "document/caption_style.h"
#include "document/color_adjust.h"
#include "document/enums.h"
#include "document/fields.h"
#include "document/url.h"

#include <optional>
#include <string>

namespace tovik {

struct Project;

struct Look {
    std::optional<CaptionStyle> captionStyle;
    std::optional<std::string> font;
    std::optional<ColorAdjust> color;
    std::optional<bool> progressBar;
    std::optional<Url> logo;
    std::optional<Format> format;
    std::optional<bool> blur;
    std::optional<bool> sfx;
    std::optional<bool> voice;
    std::optional<std::string> handle;
    std::optional<bool> showHandle;
    std::optional<std::string> name;
    std::optional<std::string> role;
    std::optional<bool> fades;

    Look() = default;
    // The look of `project`, its absent fields absent.
    explicit Look(const Project& project);

    static constexpr auto fields() {
        using R = Look;
        using coding::field;
        return std::tuple{field("captionStyle", &R::captionStyle), field("font", &R::font),
                          field("color", &R::color),               field("progressBar", &R::progressBar),
                          field("logo", &R::logo),                 field("format", &R::format),
                          field("blur", &R::blur),                 field("sfx", &R::sfx),
                          field("voice", &R::voice),               field("handle", &R::handle),
                          field("showHandle", &R::showHandle),     field("name", &R::name),
                          field("role", &R::role),                 field("fades", &R::fades)};
    }
    friend bool operator==(const Look& a, const Look& b) { return coding::equal(a, b); }

    // Sets the 14 project fields to the look's values, absent ones removed;
    // clips, words, overlays, music and the rest stay.
    void apply(Project& project) const;
};

}  // namespace tovik
