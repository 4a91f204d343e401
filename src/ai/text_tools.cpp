/*
 * Measures, cuts, folds, trims and splits UTF-8 text for its callers. The functions that look at
 * characters decode to UTF-32, work on indices and encode the chosen slice again, while split
 * works on the bytes as they are. Folding goes through UTF-16, the form ICU's normalizer takes
 * here. No state is kept between calls, so they can come in any order.
 */
#include "ai/text_tools.h"

#include "document/project.h"
#include "document/unicode_text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <charconv>

namespace tovik::AI::text {

namespace {

// Below U+0300 every code point is a cluster of its own, CR LF excepted;
// transcript lines are nearly always in this range, and lengths are taken
// for every line of a long transcript.
bool simple(std::u32string_view chars) {
    for (char32_t c : chars)
        if (c >= 0x300) return false;
    return true;
}

// Right only for text that simple() accepts. Each CR directly before an LF takes one off: "a\r\nb"
// has 4 code points and counts as 3.
size_t simpleCount(std::u32string_view chars) {
    size_t n = chars.size();
    for (size_t i = 1; i < chars.size(); ++i)
        if (chars[i - 1] == U'\r' && chars[i] == U'\n') --n;
    return n;
}

std::u16string utf16(std::string_view utf8) {
    // ICU reports an error on malformed UTF-8, and an error here gives an empty string, so the
    // text first goes through the decoder and encoder.
    std::string clean = unicode::encode(unicode::decode(utf8));
    // UTF-16 never needs more units than UTF-8 has bytes: one byte gives one unit, four bytes give
    // two. The extra unit leaves room for the terminator.
    std::u16string out(clean.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &length, clean.data(),
                  int32_t(clean.size()), &error);
    out.resize(U_SUCCESS(error) ? size_t(length) : 0);
    return out;
}

std::string utf8(std::u16string_view text) {
    // A single unit takes at most 3 bytes; a surrogate pair takes 4, within the 6 reserved for its
    // two units.
    std::string out(text.size() * 3 + 1, '\0');
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &length, reinterpret_cast<const UChar*>(text.data()),
                int32_t(text.size()), &error);
    out.resize(U_SUCCESS(error) ? size_t(length) : 0);
    return out;
}

std::u16string normalized(const UNormalizer2* form, std::u16string_view text) {
    UErrorCode error = U_ZERO_ERROR;
    std::u16string out(text.size() * 4 + 4, u'\0');
    int32_t length = unorm2_normalize(form, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                                      reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &error);
    // On failure, a full buffer included, the text goes on unnormalized instead of being lost.
    if (U_FAILURE(error)) return std::u16string(text);
    out.resize(size_t(length));
    return out;
}

}  // namespace

size_t characters(std::string_view utf8Text) {
    std::u32string chars = unicode::decode(utf8Text);
    if (simple(chars)) return simpleCount(chars);
    return unicode::graphemes(chars).size();
}

std::string prefix(std::string_view utf8Text, size_t count) {
    std::u32string chars = unicode::decode(utf8Text);
    if (simple(chars)) {
        if (simpleCount(chars) <= count) return unicode::encode(chars);
        // With "a\r\nb" and a count of 2, i goes 0, 1, 3 and the result is "a\r\n": a line break
        // is never cut in half.
        size_t taken = 0, i = 0;
        while (i < chars.size() && taken < count) {
            i += (chars[i] == U'\r' && i + 1 < chars.size() && chars[i + 1] == U'\n') ? 2 : 1;
            ++taken;
        }
        return unicode::encode(std::u32string_view(chars).substr(0, i));
    }
    auto clusters = unicode::graphemes(chars);
    if (clusters.size() <= count) return unicode::encode(chars);
    // The clusters are views into chars, so this pointer difference is the index where the first
    // cluster left out begins. The size check above guarantees that clusters[count] exists.
    size_t end = size_t(clusters[count].data() - chars.data());
    return unicode::encode(std::u32string_view(chars).substr(0, end));
}

std::string folded(std::string_view utf8Text) {
    UErrorCode error = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&error);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&error);
    // One check covers both calls, since ICU functions return at once when handed an error that is
    // already set. The two instances belong to ICU and must not be freed.
    if (U_FAILURE(error)) return std::string(utf8Text);
    std::u16string decomposed = normalized(nfd, utf16(utf8Text));
    std::u16string kept;
    kept.reserve(decomposed.size());
    const UChar* units = reinterpret_cast<const UChar*>(decomposed.data());
    int32_t length = int32_t(decomposed.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        // Moves i past one or two units, so start to i spans a whole code point and a surrogate
        // pair is never split. This is the loop's only step forward.
        U16_NEXT(units, i, length, c);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(decomposed, size_t(start), size_t(i - start));
    }
    // Composes again what the decomposition took apart but the filter kept, such as Hangul
    // syllables.
    return utf8(normalized(nfc, kept));
}

std::string foldedKey(std::string_view utf8Text) { return Project::normalize(folded(utf8Text)); }

std::string trimmed(std::string_view utf8Text, bool (*drop)(char32_t)) {
    std::u32string chars = unicode::decode(utf8Text);
    // The kept range is first up to, not including, last. The second loop stops at first, so text
    // dropped whole comes out empty.
    size_t first = 0, last = chars.size();
    while (first < last && drop(chars[first])) ++first;
    while (last > first && drop(chars[last - 1])) --last;
    return unicode::encode(std::u32string_view(chars).substr(first, last - first));
}

bool isWhiteSpace(char32_t c) { return unicode::isWhiteSpace(c); }

bool isSpaceOrTab(char32_t c) {
    return unicode::isWhiteSpace(c) && !(c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 ||
                                         c == 0x2028 || c == 0x2029);
}

// Symbols such as "$" and "+" are in category S, so they do not count.
bool isPunctuation(char32_t c) { return u_ispunct(UChar32(c)); }

bool isWhiteOrPunctuation(char32_t c) { return isWhiteSpace(c) || isPunctuation(c); }

// Digits and "#" have the wider Emoji property but not the one tested, so "3" is no emoji.
bool isEmoji(std::string_view utf8Text) {
    for (char32_t c : unicode::decode(utf8Text))
        if (u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION)) return true;
    return false;
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // start may equal the size once, after a trailing separator; that piece is empty and skipped,
    // and start then passes the end. "a,,b," gives "a" and "b".
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::vector<std::string> words(std::string_view utf8Text) {
    std::vector<std::string> out;
    std::u32string chars = unicode::decode(utf8Text);
    size_t start = 0;
    // Runs one step past the last character so that a word ending the text is stored too. The size
    // test comes first, which keeps chars from being read there.
    for (size_t i = 0; i <= chars.size(); ++i) {
        if (i == chars.size() || unicode::isWhiteSpace(chars[i])) {
            if (i > start) out.push_back(unicode::encode(std::u32string_view(chars).substr(start, i - start)));
            start = i + 1;
        }
    }
    return out;
}

std::string oneDecimal(double value) {
    // to_chars ignores the C locale, which the desktop may set to a comma.
    char buffer[400];
    // The largest double has 309 digits before the point, so sign, point and decimal included it
    // fits in 400. No terminator is written, hence the string built up to result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

}  // namespace tovik::AI::text
