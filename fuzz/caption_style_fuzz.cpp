// A caption style as stored JSON (a project's, a look's or a word's own),
// read leniently; a style that was read saves and reads back the same.
#include "harnesses.h"

#include "document/caption_style.h"
#include "document/json_coding.h"
#include "document/tovik_error.h"

namespace tovik::fuzz {

int fuzzCaptionStyle(const uint8_t* data, size_t size) {
    CaptionStyle style;
    try {
        style = decode<CaptionStyle>(text(data, size));
    } catch (const TovikError&) {
        return 0;
    }
    require(decode<CaptionStyle>(encode(style)) == style, "a saved caption style reads back the same");
    return 0;
}

}  // namespace tovik::fuzz
