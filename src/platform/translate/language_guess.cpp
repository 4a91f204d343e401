#include "platform/translate/translate.h"

#include "document/unicode_text.h"

#include <cld2/internal/lang_script.h>
#include <cld2/public/compact_lang_det.h>

namespace tovik::translate {

std::optional<std::string> dominantLanguage(std::string_view text) {
    // CLD2 wants valid UTF-8; re-encoding turns stray bytes into U+FFFD.
    std::string clean = unicode::encode(unicode::decode(text));
    bool reliable = false;
    CLD2::Language language = CLD2::DetectLanguage(clean.data(), int(clean.size()), true, &reliable);
    // A guess from a few words or numbers is no answer.
    if (language == CLD2::UNKNOWN_LANGUAGE || !reliable) return std::nullopt;
    std::string code = CLD2::LanguageCode(language);
    if (code.empty() || code == "un") return std::nullopt;
    return code;
}

}  // namespace tovik::translate
