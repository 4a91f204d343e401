#include "app/teste_flags.h"

#include "document/number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace tovik {

std::optional<std::string> flagValue(const std::vector<std::string>& args, std::string_view flag) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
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
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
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
    if (end != owned.c_str() + owned.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool isProjectPath(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    std::string_view extension = name.substr(dot + 1);
    return extension == "darivuvazar" || extension == "kadrel";
}

TesteAction projectAction(const std::vector<std::string>& args) {
    TesteAction action;
    action.translateTo = flagValue(args, "--traduzir");
    auto has = [&](std::string_view flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };

    if (auto value = flagValue(args, "--capa")) {
        if (auto time = decimalNumber(*value)) {
            action.kind = TesteAction::Kind::cover;
            action.time = *time;
            action.title = flagValue(args, "--titulo");
            return action;
        }
    }
    if (has("--capa-auto")) {
        action.kind = TesteAction::Kind::autoCover;
        return action;
    }
    if (has("--ia")) {
        action.kind = TesteAction::Kind::ai;
        return action;
    }
    auto flag = std::find(args.begin(), args.end(), "--intervalo");
    if (std::distance(flag, args.end()) > 2) {
        auto start = decimalNumber(*std::next(flag, 1));
        auto end = decimalNumber(*std::next(flag, 2));
        if (start && end) {
            action.kind = TesteAction::Kind::range;
            action.range = {*start, *end};
            return action;
        }
    }
    return action;
}

std::optional<std::string> rangeProblem(std::pair<double, double> range, double duration) {
    auto [start, end] = range;
    auto seconds = [](double s) { return decimal(s, 2) + " s"; };
    if (end <= start)
        return "O intervalo precisa terminar depois de começar: de " + seconds(start) + " a " + seconds(end) + ".";
    // A thousandth of slack: the project's length is a sum of clip lengths.
    if (start < 0 || end > duration + 0.001)
        return "O intervalo de " + seconds(start) + " a " + seconds(end) + " fica fora do projeto, que tem " +
               seconds(duration) + ".";
    return std::nullopt;
}

}  // namespace tovik
