/*
 * Converts between UTF-8 and code points, and builds case mapping, character classes, grapheme
 * splitting and text shortening on top. Malformed bytes enter through decodeAt as U+FFFD, and
 * append writes U+FFFD for a surrogate or a value past U+10FFFF, so encoded output is well-formed
 * UTF-8. Classes and case mappings are binary searches in the tables of namespace detail, which
 * must be sorted by code point. The functions share no mutable state; the views graphemes returns
 * point into the caller's text.
 */
#include "document/unicode_text.h"

#include <algorithm>

namespace tovik::unicode {

namespace {

using detail::CaseRun;
using detail::FullCase;
using detail::Range;

constexpr char32_t replacement = 0xFFFD;

// Ranges must be ascending and must not overlap. With 10–20 and 30–40, c = 25 lands on the second
// range, which starts above 25, so the answer is false.
bool inRanges(std::span<const Range> table, char32_t c) {
    // First range whose end is not below c; it holds c if it starts early enough.
    auto it = std::partition_point(table.begin(), table.end(),
                                   [c](const Range& r) { return r.last < c; });
    return it != table.end() && it->first <= c;
}

// Setting bit 0x20 folds capitals onto small letters, so one range test serves both: 'A' (0x41)
// becomes 0x61. The neighbours stay outside: '@' becomes 0x60 and '[' becomes 0x7B.
bool asciiLetter(char32_t c) { return (c | 0x20) >= U'a' && (c | 0x20) <= U'z'; }

// Returns c itself when no run covers it.
char32_t mapRun(std::span<const CaseRun> runs, char32_t c) {
    // This finds the first run that starts after c, so the only run that can hold c is the one
    // before it.
    auto it = std::partition_point(runs.begin(), runs.end(),
                                   [c](const CaseRun& r) { return r.first <= c; });
    if (it == runs.begin()) return c;
    --it;
    // A run covers only every step-th code point: with first 0x100 and step 2, 0x102 is mapped but
    // 0x101 comes back unchanged.
    if (c > it->last || (c - it->first) % it->step != 0) return c;
    // The sum is signed so that a negative delta can move c down.
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + it->delta);
}

const FullCase* findFull(std::span<const FullCase> table, char32_t c) {
    auto it = std::partition_point(table.begin(), table.end(),
                                   [c](const FullCase& f) { return f.from < c; });
    return it != table.end() && it->from == c ? &*it : nullptr;
}

// Writes one code point in the shortest UTF-8 form. The replacement comes first, so the branches
// below only see values that UTF-8 can carry.
void append(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // For é (U+00E9) the top bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 =
        // 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Reads the non-ASCII sequence at `pos`. A lead byte whose sequence is cut
// short, overlong, a surrogate or past U+10FFFF yields U+FFFD and consumes
// only itself, so each following byte is judged on its own.
char32_t decodeAt(std::string_view s, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = byte(pos);
    std::size_t length;
    char32_t c;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They fall
    // to the last branch, as do stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
        ++pos;
        return replacement;
    }
    // The length test must stay first: it keeps byte(pos + 1) from reading past the end. A text
    // ending in E2 82 gives two U+FFFD, one for each byte.
    if (pos + length > s.size() || byte(pos + 1) < low || byte(pos + 1) > high) {
        ++pos;
        return replacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return replacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        c = (c << 6) | (b & 0x3F);
    }
    pos += length;
    return c;
}

// Appends the full mapping of c; the runs hold the single code point ones.
void appendMapped(std::string& out, char32_t c, std::span<const CaseRun> runs,
                  std::span<const FullCase> full) {
    // The full table is asked first, so its entry wins over a run covering the same code point.
    // Zeros in an entry's target are unused places and are skipped.
    if (const FullCase* f = findFull(full, c)) {
        for (char32_t m : f->to)
            if (m != 0) append(out, m);
        return;
    }
    append(out, mapRun(runs, c));
}

bool isCased(char32_t c) { return inRanges(detail::casedRanges, c); }
bool isCaseIgnorable(char32_t c) { return inRanges(detail::caseIgnorableRanges, c); }

// Σ lowers to ς when it ends a word: a cased letter before it and none after,
// skipping case-ignorable characters (apostrophes, marks…) both ways.
bool isFinalSigma(const std::u32string& text, std::size_t i) {
    std::size_t j = i;
    while (j > 0 && isCaseIgnorable(text[j - 1])) --j;
    // In ΣΑΣ the first Σ fails here, having no letter before it, and the last one passes both
    // tests and becomes ς.
    if (j == 0 || !isCased(text[j - 1])) return false;
    j = i + 1;
    while (j < text.size() && isCaseIgnorable(text[j])) ++j;
    return j == text.size() || !isCased(text[j]);
}

enum class Kind : unsigned char {
    Other, CR, LF, Control, Extend, ZWJ, RegionalIndicator, Prepend,
    L, V, T, LV, LVT, Pictographic,
};

// Sorts a code point into the class that joins works with. The order matters: the extending
// characters are tested before the control and prepend tables, so an overlap with those cannot
// change their class.
Kind kindOf(char32_t c) {
    if (c < 0x80) {
        if (c == U'\r') return Kind::CR;
        if (c == U'\n') return Kind::LF;
        return c < 0x20 || c == 0x7F ? Kind::Control : Kind::Other;
    }
    if (c == 0x200D) return Kind::ZWJ;
    // ZWNJ, skin tones and tags are not marks but still extend; the variation
    // selectors are marks, listed so the rule reads whole.
    if (c == 0x200C || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
        (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF) || isMark(c))
        return Kind::Extend;
    if (c >= 0x1F1E6 && c <= 0x1F1FF) return Kind::RegionalIndicator;
    if (c >= 0x1100 && c <= 0x11FF) {
        if (c <= 0x115F) return Kind::L;
        return c <= 0x11A7 ? Kind::V : Kind::T;
    }
    if (c >= 0xA960 && c <= 0xA97C) return Kind::L;
    // Precomposed Hangul syllables come in blocks of 28, the first without a final consonant:
    // U+AC00 is LV, U+AC01 to U+AC1B are LVT.
    if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? Kind::LV : Kind::LVT;
    if (c >= 0xD7B0 && c <= 0xD7C6) return Kind::V;
    if (c >= 0xD7CB && c <= 0xD7FB) return Kind::T;
    if (inRanges(detail::controlRanges, c)) return Kind::Control;
    if (inRanges(detail::prependRanges, c)) return Kind::Prepend;
    if (isExtendedPictographic(c)) return Kind::Pictographic;
    return Kind::Other;
}

bool breaksControl(Kind k) { return k == Kind::CR || k == Kind::LF || k == Kind::Control; }

// Whether no boundary falls between two code points, in the order UAX #29
// lists its rules. `afterEmojiZwj`: prev is a ZWJ ending "pictograph
// Extend* ZWJ"; `oddRegional`: prev ends an odd run of regional indicators.
bool joins(Kind prev, Kind next, bool afterEmojiZwj, bool oddRegional) {
    // This must precede the control rule, which would otherwise split CR LF in two.
    if (prev == Kind::CR && next == Kind::LF) return true;
    // Being ahead of the Extend rule, this makes a mark after a line break start a cluster of its
    // own.
    if (breaksControl(prev) || breaksControl(next)) return false;
    if (prev == Kind::L)
        if (next == Kind::L || next == Kind::V || next == Kind::LV || next == Kind::LVT) return true;
    if ((prev == Kind::LV || prev == Kind::V) && (next == Kind::V || next == Kind::T)) return true;
    if ((prev == Kind::LVT || prev == Kind::T) && next == Kind::T) return true;
    if (next == Kind::Extend || next == Kind::ZWJ) return true;
    if (prev == Kind::Prepend) return true;
    if (afterEmojiZwj && next == Kind::Pictographic) return true;
    return oddRegional && next == Kind::RegionalIndicator;
}

}  // namespace

// The reserve is an upper bound, as a code point takes at least one byte. Malformed input never
// fails; it yields U+FFFD.
std::u32string decode(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        auto b = static_cast<unsigned char>(utf8[pos]);
        if (b < 0x80) {
            out.push_back(b);
            ++pos;
        } else {
            out.push_back(decodeAt(utf8, pos));
        }
    }
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append(out, c);
    return out;
}

bool isLetter(char32_t c) {
    if (c < 0x80) return asciiLetter(c);
    return inRanges(detail::letterRanges, c);
}

bool isNumber(char32_t c) {
    if (c < 0x80) return c >= U'0' && c <= U'9';
    return inRanges(detail::numberRanges, c);
}

// The lower bound spares the table search for text below the combining marks, which start at
// U+0300.
bool isMark(char32_t c) { return c >= 0x300 && inRanges(detail::markRanges, c); }

bool isWhiteSpace(char32_t c) {
    if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
    return inRanges(detail::whiteSpaceRanges, c);
}

bool isExtendedPictographic(char32_t c) {
    return c >= 0xA9 && inRanges(detail::extendedPictographicRanges, c);
}

std::string lowercased(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t ascii = 0;
    for (; ascii < utf8.size(); ++ascii) {
        char b = utf8[ascii];
        if (static_cast<unsigned char>(b) >= 0x80) break;
        out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b);
    }
    // Pure ASCII is finished here without decoding. Otherwise `ascii` also serves as an index into
    // the code points, because each byte before it is exactly one code point.
    if (ascii == utf8.size()) return out;
    // The final sigma needs its neighbours, so the rest goes through code
    // points; the ASCII prefix stays in `text` as context for it.
    std::u32string text = decode(utf8);
    for (std::size_t i = ascii; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == 0x3A3 && isFinalSigma(text, i))
            append(out, 0x3C2);
        else if (c < 0x80)
            out.push_back(static_cast<char>(c >= U'A' && c <= U'Z' ? c + 32 : c));
        else
            appendMapped(out, c, detail::lowerRuns, detail::lowerFull);
    }
    return out;
}

// Works in a single pass straight from the bytes, as no mapping here depends on neighbours, unlike
// the final sigma in lowercased.
std::string uppercased(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        char b = utf8[pos];
        if (static_cast<unsigned char>(b) < 0x80) {
            out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : b);
            ++pos;
        } else {
            appendMapped(out, decodeAt(utf8, pos), detail::upperRuns, detail::upperFull);
        }
    }
    return out;
}

std::size_t utf16Length(std::u32string_view text) {
    std::size_t length = text.size();
    // Code points above U+FFFF take a surrogate pair, so they count twice: "a" followed by U+1F600
    // has length 3.
    for (char32_t c : text) length += c > 0xFFFF;
    return length;
}

// Splits text into user-perceived characters in one pass, cutting wherever joins refuses. The
// pieces are in order and cover the whole text; they are views, so its storage must outlive them.
std::vector<std::u32string_view> graphemes(std::u32string_view text) {
    std::vector<std::u32string_view> out;
    if (text.empty()) return out;
    out.reserve(text.size());

    std::size_t start = 0;
    Kind prev = kindOf(text[0]);
    // Emoji ZWJ sequences: 1 after a pictograph and its extenders, 2 once a
    // ZWJ follows them.
    int emoji = prev == Kind::Pictographic ? 1 : 0;
    std::size_t regional = prev == Kind::RegionalIndicator ? 1 : 0;  // run length

    for (std::size_t i = 1; i < text.size(); ++i) {
        Kind next = kindOf(text[i]);
        // Both states still describe the text up to prev, so they are updated only after this
        // test. With four regional indicators the run length is 1, 2, 3 at the successive tests:
        // join, cut, join, giving two flags.
        bool join = joins(prev, next, emoji == 2, regional % 2 == 1);
        if (!join) {
            out.push_back(text.substr(start, i - start));
            start = i;
        }

        if (next == Kind::Pictographic)
            emoji = 1;
        else if (emoji == 1 && next == Kind::ZWJ)
            emoji = 2;
        else if (!(emoji == 1 && next == Kind::Extend))
            emoji = 0;
        regional = next == Kind::RegionalIndicator ? regional + 1 : 0;
        prev = next;
    }
    out.push_back(text.substr(start));
    return out;
}

namespace {
constexpr std::size_t kLongestRun = 120, kRunStart = 60, kRunEnd = 40;
constexpr std::size_t kLongestText = 800, kTextStart = 500, kTextEnd = 200;

// Keeps the first `start` and last `end` code points with an ellipsis between. The text must hold
// at least start + end of them, or the two parts would overlap; both callers pass longer texts.
std::u32string around(std::u32string_view text, std::size_t start, std::size_t end) {
    std::u32string out(text.substr(0, start));
    out += U'…';
    out += text.substr(text.size() - end);
    return out;
}
}  // namespace

// Shortens in two stages: first each overlong run without white space, then the whole text if it
// is still too long. All limits count code points.
std::string readable(std::string_view text) {
    // The size in bytes is never below the number of code points, so a text this short cannot hold
    // a run over the limit.
    if (text.size() <= kLongestRun) return std::string(text);
    const std::u32string wide = decode(text);
    std::u32string out;
    bool changed = false;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t end = at;
        while (end < wide.size() && !isWhiteSpace(wide[end])) ++end;
        const std::u32string_view run = std::u32string_view(wide).substr(at, end - at);
        if (run.size() > kLongestRun) {
            // A run of 121 or more becomes 60 + 1 + 40 = 101 code points; one of exactly 120 stays
            // whole.
            out += around(run, kRunStart, kRunEnd);
            changed = true;
        } else {
            out += run;
        }
        for (at = end; at < wide.size() && isWhiteSpace(wide[at]); ++at) out += wide[at];
    }
    // This measures the text after its runs were cut, so a single huge link need not cost the
    // words around it. The result has 500 + 1 + 200 = 701 code points.
    if (out.size() > kLongestText) {
        out = around(out, kTextStart, kTextEnd);
        changed = true;
    }
    // An uncut text returns its original bytes, even malformed ones; only a shortened text is
    // encoded again, with U+FFFD in their place.
    return changed ? encode(out) : std::string(text);
}

}  // namespace tovik::unicode
