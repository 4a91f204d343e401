#pragma once
// The little Unicode the document needs — word normalisation, "*"-marked
// overlay text and caption upper-casing — without pulling in ICU. Property
// tables come from scripts/gen_unicode_tables.py (Unicode 14).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::unicode {

// Malformed input never throws: every byte that does not start a valid,
// shortest-form sequence (surrogates and values above U+10FFFF included)
// becomes one U+FFFD.
std::u32string decode(std::string_view utf8);
// Surrogates and values above U+10FFFF are written as U+FFFD.
std::string encode(std::u32string_view text);

bool isLetter(char32_t c);      // General_Category L*
bool isNumber(char32_t c);      // General_Category N*
bool isMark(char32_t c);        // Mn, Mc, Me
bool isWhiteSpace(char32_t c);  // White_Space, as `\s` should read it
bool isExtendedPictographic(char32_t c);

// Full, locale-independent case mapping: "İ" lowers to "i̇" and "ß" uppers to
// "SS". Lowering applies the final sigma rule ("ΟΔΟΣ" → "οδος"), the only
// context rule that does not depend on a language.
std::string lowercased(std::string_view utf8);
std::string uppercased(std::string_view utf8);

// Length as the overlay layout counts it, in UTF-16 code units.
std::size_t utf16Length(std::u32string_view text);

// `text` at a length a person reads, for a sentence that quotes a value from
// outside (a name, a path, a language): each run without a space past 120
// characters keeps its start and its end around "…", and the whole past 800
// characters keeps its first 500 and last 200. A text within both comes back
// as it is, byte for byte.
std::string readable(std::string_view text);

// Splits into user-perceived characters (extended grapheme clusters). The
// views point into `text`.
std::vector<std::u32string_view> graphemes(std::u32string_view text);

namespace detail {
// Tables defined in the generated unicode_tables.cpp; all sorted by `first`.
struct Range {
    char32_t first;
    char32_t last;
};
// first, first + step, … last all map to code point + delta.
struct CaseRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::uint32_t step;
};
// A mapping to two or three code points; unused slots hold 0.
struct FullCase {
    char32_t from;
    char32_t to[3];
};

extern const std::span<const Range> letterRanges;
extern const std::span<const Range> numberRanges;
extern const std::span<const Range> markRanges;
extern const std::span<const Range> whiteSpaceRanges;
extern const std::span<const Range> controlRanges;
extern const std::span<const Range> prependRanges;
extern const std::span<const Range> extendedPictographicRanges;
extern const std::span<const Range> casedRanges;
extern const std::span<const Range> caseIgnorableRanges;
extern const std::span<const CaseRun> lowerRuns;
extern const std::span<const CaseRun> upperRuns;
extern const std::span<const FullCase> lowerFull;
extern const std::span<const FullCase> upperFull;
}  // namespace detail

}  // namespace tovik::unicode
