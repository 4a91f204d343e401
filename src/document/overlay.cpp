/*
 * Implements the text marks, accent colour, motion keys and border of an overlay, and the picture
 * test by file extension. Mark handling starts from plain(), which strips the "*" and reports
 * marks as UTF-16 ranges; wordSpans splits that stripped text, and overlapsAny matches words to
 * ranges for both markedWords and toggleMark. An index given to toggleMark is therefore a position
 * in the list markedWords returns. Motion relies on keys in time order, which setKey restores at
 * each change.
 */
#include "document/overlay.h"

#include "document/media_kinds.h"
#include "document/unicode_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tovik {

namespace {

// Both ranges are half-open. Marks are compared in UTF-16 units, while cutting the UTF-8 string
// needs bytes, so each word carries both.
struct Span {
    size_t begin16 = 0, end16 = 0;  // UTF-16 code units of the plain text
    size_t beginByte = 0, endByte = 0;  // bytes of the plain text
};

// The words (\S+ runs) of a plain text with both kinds of offsets.
std::vector<Span> wordSpans(const std::string& plainText) {
    std::vector<Span> spans;
    std::u32string scalars = unicode::decode(plainText);
    size_t at16 = 0, atByte = 0;
    bool inWord = false;
    Span current;
    for (char32_t c : scalars) {
        size_t units16 = c > 0xFFFF ? 2 : 1;
        // These widths must match what unicode::encode wrote, or later spans drift: "é" as one
        // scalar adds 1 unit and 2 bytes, an emoji above U+FFFF adds 2 units and 4 bytes.
        size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        bool space = unicode::isWhiteSpace(c);
        if (!space && !inWord) {
            current = Span{at16, 0, atByte, 0};
            inWord = true;
        } else if (space && inWord) {
            current.end16 = at16, current.endByte = atByte;
            spans.push_back(current);
            inWord = false;
        }
        at16 += units16;
        atByte += bytes;
    }
    // A word that runs to the end of the text has no white space after it to close it.
    if (inWord) {
        current.end16 = at16, current.endByte = atByte;
        spans.push_back(current);
    }
    return spans;
}

// Touching is not overlapping: a word at 0–5 and a mark starting at 5 give max 5, min 5, hence
// false.
bool overlapsAny(const Span& word, const std::vector<std::pair<size_t, size_t>>& marks) {
    for (auto [location, length] : marks)
        if (std::max(word.begin16, location) < std::min(word.end16, location + length)) return true;
    return false;
}

struct Rgb {
    double r = 0, g = 0, b = 0;
};

// The leading hex digits after the first character; none reads as black.
Rgb readHex(const std::string& text) {
    unsigned long long value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0) break;
        value = (value << 4) | static_cast<unsigned>(digit);
    }
    // Channels come out as fractions 0–1: "#FFD400" gives 1, 212/255 (about 0.83) and 0.
    return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

// These are the BT.601 luma weights, not the BT.709 ones Medidas uses; they add up to 1, so the
// result stays within 0–1.
double luminance(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

}  // namespace

Overlay::Plain Overlay::plain() const {
    Plain out;
    out.text.reserve(text.size());
    std::u32string scalars = unicode::decode(text);
    size_t length16 = 0;
    std::optional<size_t> open;
    for (auto cluster : unicode::graphemes(scalars)) {
        // The whole cluster is compared, so a "*" joined to combining characters, as in the keycap
        // emoji, stays in the text. Each lone "*" opens or closes a mark at the current stripped
        // length: "a *bc* d" becomes "a bc d" with the mark (2, 2).
        if (cluster == U"*") {
            if (open && *open < length16) out.marks.emplace_back(*open, length16 - *open);
            open = open ? std::nullopt : std::optional<size_t>(length16);
            continue;
        }
        out.text += unicode::encode(cluster);
        length16 += unicode::utf16Length(cluster);
    }
    return out;
}

std::vector<Overlay::MarkedWord> Overlay::markedWords() const {
    Plain p = plain();
    std::vector<MarkedWord> words;
    for (const auto& span : wordSpans(p.text))
        words.push_back({p.text.substr(span.beginByte, span.endByte - span.beginByte), overlapsAny(span, p.marks)});
    return words;
}

// Reads every word's state before rebuilding the text, so a mark over several words is split:
// "*foo bar*" with index 1 becomes "*foo* bar". A partly marked word counts as marked and comes
// back marked whole, or plain if it is the one toggled.
void Overlay::toggleMark(int index) {
    Plain p = plain();
    auto spans = wordSpans(p.text);
    if (index < 0 || static_cast<size_t>(index) >= spans.size()) return;
    std::vector<bool> marked;
    for (const auto& span : spans) marked.push_back(overlapsAny(span, p.marks));
    marked[index] = !marked[index];

    std::string rebuilt;
    size_t copied = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        // Copies the white space between words unchanged, so line breaks and repeated spaces
        // survive the rewrite.
        rebuilt += p.text.substr(copied, spans[i].beginByte - copied);
        std::string word = p.text.substr(spans[i].beginByte, spans[i].endByte - spans[i].beginByte);
        rebuilt += marked[i] ? "*" + word + "*" : word;
        copied = spans[i].endByte;
    }
    rebuilt += p.text.substr(copied);
    text = std::move(rebuilt);
}

// Candidates are tried in order, by RGB distance from the letters and, with a box, also by
// luminance difference from its fill. White letters alone take yellow (distance about 1.01); on a
// white box yellow fails (0.79 against 1) and red is taken. Red is also the answer when no
// candidate passes.
std::string Overlay::accentHex() const {
    if (accent) return *accent;
    Rgb letters = readHex(color.value_or("#FFFFFF"));
    std::optional<Rgb> boxFill;
    if (box.value_or(false)) boxFill = readHex(boxColor.value_or("#000000"));
    for (const char* candidate : {"#FFD400", "#E5262B", "#2F80ED"}) {
        Rgb c = readHex(candidate);
        double distance = std::sqrt((c.r - letters.r) * (c.r - letters.r) + (c.g - letters.g) * (c.g - letters.g) +
                                    (c.b - letters.b) * (c.b - letters.b));
        bool standsOut = distance > 0.5;
        if (boxFill) standsOut = standsOut && std::abs(luminance(c) - luminance(*boxFill)) > 0.3;
        if (standsOut) return candidate;
    }
    return "#E5262B";
}

std::optional<Keyframe> Overlay::motion(double t) const {
    if (!keys || keys->empty()) return std::nullopt;
    const auto& k = *keys;
    // Outside the keyed range the nearest end key holds; the result carries the requested time,
    // not the key's own.
    auto at = [t](const Keyframe& key) { return Keyframe{t, key.x, key.y, key.scale}; };
    if (t <= k.front().t) return at(k.front());
    if (t >= k.back().t) return at(k.back());
    // With t strictly between the first and last key times, this finds a key after the first one,
    // so std::prev has a key to return.
    auto later = std::find_if(k.begin(), k.end(), [t](const Keyframe& key) { return key.t > t; });
    const Keyframe& before = *std::prev(later);
    // Keys with equal or out-of-order times hold the earlier value.
    if (!(later->t > before.t)) return at(before);
    double u = std::clamp((t - before.t) / (later->t - before.t), 0.0, 1.0);
    // Smoothstep: the speed is zero at both keys, so motion eases in and out of each. A quarter of
    // the way (u = 0.25) gives w = 0.15625, halfway gives 0.5.
    double w = u * u * (3 - 2 * u);
    return Keyframe{t, before.x + w * (later->x - before.x), before.y + w * (later->y - before.y),
                    before.scale + w * (later->scale - before.scale)};
}

// One call can replace several keys: with keys at 1.00 and 1.04, setting 1.02 removes both. The
// list is created when absent.
void Overlay::setKey(const Keyframe& key) {
    std::vector<Keyframe> kept;
    for (const auto& existing : keys.value_or(std::vector<Keyframe>{}))
        if (std::abs(existing.t - key.t) >= 0.05) kept.push_back(existing);
    kept.push_back(key);
    std::stable_sort(kept.begin(), kept.end(), [](const Keyframe& a, const Keyframe& b) { return a.t < b.t; });
    keys = std::move(kept);
}

double Overlay::drawnBorderWidth() const {
    const double width = borderWidth.value_or(0.025);
    // The finite test comes before the clamp because NaN would pass through std::clamp; infinity
    // also takes the default rather than the maximum.
    return std::isfinite(width) ? std::clamp(width, 0.0, kMaxBorderWidth) : 0.025;
}

// Text, position, scale, rotation and motion keys stay this overlay's own, while the entry, exit
// and loop animations count as style and are copied.
void Overlay::takeStyle(const Overlay& o) {
    color = o.color, size = o.size, box = o.box, boxColor = o.boxColor, font = o.font;
    outline = o.outline, outlineColor = o.outlineColor, shadow = o.shadow, glow = o.glow, exit = o.exit;
    loop = o.loop, opacity = o.opacity, animation = o.animation, inTime = o.inTime, outTime = o.outTime;
    weight = o.weight, spacing = o.spacing, align = o.align, shadowColor = o.shadowColor, shadowBlur = o.shadowBlur;
    shadowDistance = o.shadowDistance, boxOpacity = o.boxOpacity, accent = o.accent, color2 = o.color2;
    boxRadius = o.boxRadius;
}

bool namesPicture(const Url& media) {
    static constexpr std::array<std::string_view, 11> kinds{"png", "jpg", "jpeg", "heic", "heif", "webp",
                                                           "bmp", "tif", "tiff", "gif",  "avif"};
    const std::string name = media.lastComponent();
    // Only the part after the last dot counts: "a.b.PNG" is tested as "png", and a name without a
    // dot is no picture.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = unicode::lowercased(name.substr(dot + 1));
    return std::find(kinds.begin(), kinds.end(), ext) != kinds.end();
}

}  // namespace tovik
