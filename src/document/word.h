#pragma once
// One transcribed word, with the punctuation the transcript attached to it.
// Times are seconds of its file; an absent file is the project's main video.
#include "document/boxed.h"
#include "document/caption_style.h"
#include "document/fields.h"
#include "document/url.h"

#include <optional>
#include <string>

namespace tovik {

struct Word {
    std::string text;
    double start = 0;
    double end = 0;
    std::optional<Url> file;
    std::optional<double> confidence;
    std::optional<bool> emphasis;  // a keyword: zooms and dings fall on it
    std::optional<std::string> emoji;
    // Rules the caption this word begins. Few words carry one and a look is
    // large, so it is boxed: a long transcript stays small in memory.
    Boxed<CaptionLook> look;

    static constexpr auto fields() {
        using R = Word;
        using coding::field;
        return std::tuple{field("text", &R::text),         field("start", &R::start),
                          field("end", &R::end),           field("file", &R::file),
                          field("confidence", &R::confidence), field("emphasis", &R::emphasis),
                          field("emoji", &R::emoji),       field("look", &R::look)};
    }
    friend bool operator==(const Word& a, const Word& b) { return coding::equal(a, b); }
};

}  // namespace tovik
