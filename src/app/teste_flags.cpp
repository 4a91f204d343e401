#include "app/teste_flags.h"

#include "document/number_text.h"
#include "document/tovik_error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace tovik {

bool isProjectPath(std::string_view path) {
    auto slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return false;
    std::string_view extension = name.substr(dot + 1);
    return extension == "darivuvazar" || extension == "kadrel";
}

TesteAction projectAction(const std::vector<std::string>& args) {
    // Every value is read first, so a flag written without its value is
    // refused whichever action applies.
    TesteAction action;
    action.translateTo = flagValue(args, "--traduzir");
    const auto cover = flagValue(args, "--capa");
    const auto title = flagValue(args, "--titulo");
    const auto range = flagValues(args, "--intervalo", 2);
    auto has = [&](std::string_view flag) { return std::find(args.begin(), args.end(), flag) != args.end(); };

    // A value that does not read is refused: falling through to another
    // action would do work that was not asked for.
    if (cover) {
        const auto time = decimalNumber(*cover);
        if (!time || *time < 0)
            throw TovikError("O valor de --capa precisa ser um número de segundos, 0 ou mais; recebeu " +
                                 cover->substr(0, 40) + ".",
                             "tempo da capa: " + *cover);
        action.kind = TesteAction::Kind::cover;
        action.time = *time;
        action.title = title;
        return action;
    }
    if (has("--capa-auto")) {
        action.kind = TesteAction::Kind::autoCover;
        return action;
    }
    if (has("--ia")) {
        action.kind = TesteAction::Kind::ai;
        return action;
    }
    if (range) {
        auto start = decimalNumber((*range)[0]);
        auto end = decimalNumber((*range)[1]);
        if (!start || !end)
            throw TovikError("Os valores de --intervalo precisam ser dois números de segundos; recebeu " +
                                 (*range)[0].substr(0, 40) + " e " + (*range)[1].substr(0, 40) + ".",
                             "intervalo: " + (*range)[0] + " " + (*range)[1]);
        action.kind = TesteAction::Kind::range;
        action.range = {*start, *end};
    }
    return action;
}

std::optional<std::string> rangeProblem(std::pair<double, double> range, double duration) {
    auto [start, end] = range;
    auto seconds = [](double s) { return decimal(s, 2) + " s"; };
    if (end <= start)
        return "O intervalo precisa terminar depois de começar: de " + seconds(start) + " a " + seconds(end) + ".";
    // Shorter, it would hold no frame and the export would have nothing to write.
    if (end - start < kShortestRange)
        return "O intervalo precisa durar pelo menos " + shortDecimal(kShortestRange) + " s: de " + seconds(start) +
               " a " + seconds(end) + ".";
    // A thousandth of slack: the project's length is a sum of clip lengths.
    if (start < 0 || end > duration + 0.001)
        return "O intervalo de " + seconds(start) + " a " + seconds(end) + " fica fora do projeto, que tem " +
               seconds(duration) + ".";
    return std::nullopt;
}

std::optional<std::string> coverProblem(double time, double duration) {
    if (time <= duration) return std::nullopt;
    return "O valor de --capa precisa ser um número de 0 a " + shortDecimal(duration) +
           " segundos, o tamanho do projeto; recebeu " + shortDecimal(time) + ".";
}

}  // namespace tovik
