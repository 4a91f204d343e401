#include "featurerun/run.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>

namespace tovik::featurerun {

namespace {

std::optional<std::int64_t> readWhole(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    unsigned long long value = 0;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        const unsigned digit = unsigned(text[i] - '0');
        if (value > (limit - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative) return value == limit ? INT64_MIN : -static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(value);
}

// The C locale, made once: the desktop's locale must not turn points into commas.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

}  // namespace

bool Inputs::has(std::string_view flag) const {
    for (const auto& a : args)
        if (a == flag) return true;
    return false;
}

std::optional<std::string> Inputs::arg(std::string_view flag) const {
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i] == flag) return i + 1 < args.size() ? std::optional(args[i + 1]) : std::nullopt;
    return std::nullopt;
}

std::optional<std::int64_t> Inputs::whole(std::string_view flag) const {
    auto value = arg(flag);
    return value ? readWhole(*value) : std::nullopt;
}

std::optional<double> Inputs::number(std::string_view flag) const {
    auto value = arg(flag);
    if (!value || value->empty()) return std::nullopt;
    char* end = nullptr;
    const double number = strtod_l(value->c_str(), &end, cLocale());
    if (end != value->c_str() + value->size()) return std::nullopt;
    return number;
}

void Run::print(const std::vector<std::string>& items) const {
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) line += ' ';
        line += items[i];
    }
    print(std::string_view(line));
}

void Run::print(std::string_view line) const {
    if (sink) sink(line);
}

std::string listForm(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += ", ";
        out += '"';
        for (char c : texts[i]) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: out += c;
            }
        }
        out += '"';
    }
    return out + "]";
}

std::string format(const char* pattern, ...) {
    const locale_t previous = uselocale(cLocale());
    va_list list;
    va_start(list, pattern);
    va_list copy;
    va_copy(copy, list);
    const int size = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out(size > 0 ? std::size_t(size) : 0, '\0');
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, pattern, list);
    va_end(list);
    uselocale(previous);
    return out;
}

}  // namespace tovik::featurerun
