/*
 * Looks up options in the argument list and turns their text into values. The lookups all go
 * through one search that tells an absent flag (no result) from one written without its value (an
 * exception). Two strict parsers read whole or decimal numbers, and the range check picks between
 * them and builds the refusal sentence. Apart from a locale object made once, nothing is kept
 * between calls.
 */
#include "document/flag_text.h"

#include "document/number_text.h"
#include "document/tovik_error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace tovik {

// A bare "--" is two characters long and so counts as a value, as does "-5", which lets negative
// numbers follow a flag.
bool isFlag(std::string_view argument) { return argument.size() > 2 && argument.starts_with("--"); }

std::optional<std::vector<std::string>> flagValues(const std::vector<std::string>& args, std::string_view flag,
                                                   std::size_t count) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end()) return std::nullopt;
    std::vector<std::string> values;
    // Stops at the end of the list, at `count` values or at the next flag, so a short result means
    // a value was missing.
    for (auto at = std::next(it); at != args.end() && values.size() < count && !isFlag(*at); ++at)
        values.push_back(*at);
    if (values.size() < count) {
        const std::string name(flag);
        throw TovikError(count == 1 ? "Falta o valor de " + name + "." : "Faltam os valores de " + name + ".",
                         "a opção é a última ou vem seguida de outra opção");
    }
    return values;
}

std::optional<std::string> flagValue(const std::vector<std::string>& args, std::string_view flag) {
    auto values = flagValues(args, flag, 1);
    if (!values) return std::nullopt;
    // front() exists here: with a count of 1, flagValues either returns one value or throws.
    return std::move(values->front());
}

bool highQualityFlag(const std::vector<std::string>& args) {
    const std::optional<std::string> value = flagValue(args, "--qualidade");
    if (!value || *value == "normal") return false;
    if (*value == "alta") return true;
    throw TovikError("O valor de --qualidade precisa ser alta ou normal; recebeu " + *value + ".");
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Counted on the negative side, which holds one more than the positive.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. With value at
        // -922337203685477580, a digit 8 passes and lands exactly on the lowest value, while a 9
        // gives a bound of -922337203685477579 and is refused.
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The lowest value has no positive counterpart, so negating it would overflow.
    if (value == lowest) return std::nullopt;
    return -value;
}

std::optional<double> decimalNumber(std::string_view text) {
    // strtod would skip leading blanks; the whole text must be the number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    // The desktop's locale may read a comma; the command line is written with a point.
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string owned(text);
    char* end = nullptr;
    double value = strtod_l(owned.c_str(), &end, c);
    // strtod_l stops at the first character it can't use, so "1,5" ends early and is refused;
    // "1e999" overflows to infinity and fails the second test.
    if (end != owned.c_str() + owned.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool inRange(const FlagRange& range, std::string_view value) {
    // Both ends are included. A whole range refuses "2.0", because wholeNumber stops at the point.
    if (range.whole) {
        const auto n = wholeNumber(value);
        return n && double(*n) >= range.least && double(*n) <= range.most;
    }
    const auto x = decimalNumber(value);
    return x && *x >= range.least && *x <= range.most;
}

std::string rangeSentence(const FlagRange& range, std::string_view given) {
    // The value is the user's own text; a long one is cut, not repeated whole.
    std::string shown(given.substr(0, 40));
    if (given.size() > 40) shown += "…";
    std::string sentence = "O valor de " + std::string(range.flag) + " precisa ser um número " +
                           (range.whole ? "inteiro " : "") + "de " + shortDecimal(range.least) + " a " +
                           shortDecimal(range.most);
    if (!range.unit.empty()) sentence += " " + std::string(range.unit);
    return sentence + "; recebeu " + (shown.empty() ? "um texto vazio" : shown) + ".";
}

void checkRanges(const std::vector<std::string>& args, std::span<const FlagRange> ranges) {
    for (const FlagRange& range : ranges) {
        // An absent flag passes; the order of `ranges`, not of the arguments, decides which error
        // comes first.
        const auto value = flagValue(args, range.flag);
        if (value && !inRange(range, *value))
            throw TovikError(rangeSentence(range, *value), "valor da opção fora do intervalo: " + *value);
    }
}

}  // namespace tovik
