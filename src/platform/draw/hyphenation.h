#pragma once
// Where a word may break at a line's end, as the system's hyphenation
// dictionaries (/usr/share/hyphen) say: a word too wide for its column is
// split at a syllable, never between arbitrary letters.
#include <string>
#include <string_view>

namespace tovik::draw {

// The soft hyphen (U+00AD): a break point that shows as "-" only when a
// line ends there.
inline constexpr std::string_view kSoftHyphen = "\xC2\xAD";

// `word` with a soft hyphen at every point where the dictionary of
// `language` ("pt-BR", "en-US", "en", "es"…) lets it break, leading and
// trailing punctuation left whole and at least two letters kept on each
// side. Unchanged when no dictionary of the language is installed.
std::string hyphenated(std::string_view word, std::string_view language);

}  // namespace tovik::draw
