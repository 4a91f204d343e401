/*
 * Turns outside text into a single path component by blanking forbidden characters and cutting at
 * whole graphemes; the request variant blanks a wider set and limits the character count, then
 * passes its result through the general cleaner.
 */
#include "editor/file_names.h"

#include "document/unicode_text.h"

namespace tovik {

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

std::u32string trimmed(std::u32string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && unicode::isWhiteSpace(text[first])) ++first;
    while (last > first && unicode::isWhiteSpace(text[last - 1])) --last;
    return std::u32string(text.substr(first, last - first));
}

}  // namespace

std::string cleanFileName(std::string_view name, std::string_view fallback, std::size_t maxBytes) {
    std::u32string text = unicode::decode(name);
    for (auto& c : text)
        if (c == U'/' || c == U':' || c == U'\\' || c == 0 || isControl(c)) c = U' ';
    text = trimmed(text);
    // Cut whole characters until the UTF-8 fits.
    std::string out;
    for (auto g : unicode::graphemes(text)) {
        std::string piece = unicode::encode(g);
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
    }
    // The cut can end just after an inner blank, so the ends are trimmed a second time.
    out = unicode::encode(trimmed(unicode::decode(out)));
    // The fallback is returned as given, neither cleaned nor cut, so a caller must pass one that
    // is already a valid name.
    if (out.empty() || out == "." || out == "..") return std::string(fallback);
    return out;
}

std::string requestFileName(std::string_view title) {
    std::u32string text = unicode::decode(title);
    for (auto& c : text) {
        switch (c) {
            case U'/': case U'\\': case U':': case U'?': case U'*': case U'"': case U'<': case U'>': case U'|':
            case U'\n': case U'\r': case 0x0B: case 0x0C: case 0x85: case 0x2028: case 0x2029:
                c = U' ';
                break;
            default: break;
        }
    }
    text = trimmed(text);
    if (text.empty()) return "Pedido";
    std::u32string cut;
    int count = 0;
    for (auto g : unicode::graphemes(text)) {
        // Sixty characters can still exceed the default 200 bytes: sixty emoji of four bytes each
        // make 240, and the cleaner then keeps fifty.
        if (count++ == 60) break;
        cut += g;
    }
    return cleanFileName(unicode::encode(cut), "Pedido");
}

}  // namespace tovik
