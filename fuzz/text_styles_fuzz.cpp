// The user's saved text styles, read from their settings value. Reading
// never fails (a damaged value is an empty list); a list that was read saves
// and reads back the same.
#include "harnesses.h"

#include "document/text_presets.h"

#include <string>

namespace tovik::fuzz {

int fuzzTextStyles(const uint8_t* data, size_t size) {
    auto styles = SavedTextStyle::load(std::string(text(data, size)));
    auto saved = SavedTextStyle::save(styles);
    require(saved.has_value(), "styles that were read can be saved");
    require(SavedTextStyle::load(saved) == styles, "saved styles read back the same");
    return 0;
}

}  // namespace tovik::fuzz
