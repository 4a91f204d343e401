#include "app/mode_table.h"

#include <algorithm>
#include <array>

namespace tovik {

namespace {

struct Row {
    Mode mode;
    std::array<std::string_view, 2> flags;  // the second is empty but for the sample sheets
    std::size_t required;
};

constexpr Row kRows[] = {
    {Mode::roteiro, {"--roteiro", ""}, 1},
    {Mode::explicativoVideo, {"--explicativo-video", ""}, 3},
    {Mode::remover, {"--remover", ""}, 6},
    {Mode::amostraExplicativo, {"--amostra-explicativo", ""}, 2},
    {Mode::amostraInicio, {"--amostra-inicio", ""}, 1},
    {Mode::explicativoRoteiro, {"--explicativo-roteiro", ""}, 1},
    {Mode::referencia, {"--referencia", ""}, 1},
    {Mode::lote, {"--lote", ""}, 2},
    {Mode::amostrasMotion, {"--amostras-motion", ""}, 1},
    {Mode::amostras, {"--amostras-legenda", "--amostras-texto"}, 1},
    {Mode::teste, {"--teste", ""}, 2},
};

}  // namespace

std::optional<ModeCall> chooseMode(const std::vector<std::string>& args) {
    for (const Row& row : kRows) {
        auto first = std::find_if(args.begin(), args.end(), [&](const std::string& a) {
            return a == row.flags[0] || (!row.flags[1].empty() && a == row.flags[1]);
        });
        if (first == args.end()) continue;
        std::size_t k = std::size_t(first - args.begin());
        if (k + row.required < args.size()) return ModeCall{row.mode, k};
    }
    return std::nullopt;
}

bool hasArgument(const std::vector<std::string>& args, std::string_view flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

std::vector<std::string_view> modeFlags() {
    std::vector<std::string_view> flags;
    for (const Row& row : kRows)
        for (std::string_view f : row.flags)
            if (!f.empty()) flags.push_back(f);
    return flags;
}

}  // namespace tovik
