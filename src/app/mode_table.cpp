#include "app/mode_table.h"

#include "app/teste_flags.h"

#include <algorithm>
#include <array>

namespace tovik {

namespace {

struct Row {
    Mode mode;
    std::array<std::string_view, 2> flags;  // the second is empty but for the sample sheets
    std::size_t required;
    std::string_view arguments;  // as the usage text shows them
};

constexpr Row kRows[] = {
    {Mode::roteiro, {"--roteiro", ""}, 1, "<tema>"},
    {Mode::explicativoVideo, {"--explicativo-video", ""}, 3, "<roteiro.json> <narração> <saída> [--sem-legenda]"},
    {Mode::remover, {"--remover", ""}, 6, "<vídeo> <x> <y> <l> <a> <saída> [<segundos>] [--guardar]"},
    {Mode::amostraExplicativo, {"--amostra-explicativo", ""}, 2, "<roteiro.json> <imagem>"},
    {Mode::amostraInicio, {"--amostra-inicio", ""}, 1, "<imagem> [<largura>] [--escuro]"},
    {Mode::explicativoRoteiro, {"--explicativo-roteiro", ""}, 1, "<assunto> [<negócio>] [<palavra>]"},
    {Mode::referencia, {"--referencia", ""}, 1, "<vídeo> [--sem-fala]"},
    {Mode::lote, {"--lote", ""}, 2, "<pasta> <vídeo> [<vídeo> …]"},
    {Mode::amostrasMotion, {"--amostras-motion", ""}, 1, "<imagem> [claro|preto] [janela]"},
    {Mode::amostras, {"--amostras-legenda", "--amostras-texto"}, 1, "<imagem>"},
    {Mode::teste, {"--teste", ""}, 2, "<entrada> <saída> [<mídia>|-] [<música>|-] [<mais> …]"},
};

// The first `count` arguments a row names, in order: "<saída>" from
// "<entrada> <saída> [<mídia>|-]".
std::vector<std::string_view> requiredNames(const Row& row, std::size_t count) {
    std::vector<std::string_view> names;
    std::string_view rest = row.arguments;
    while (names.size() < count && !rest.empty()) {
        const auto start = rest.find('<');
        if (start == std::string_view::npos) break;
        const auto end = rest.find('>', start);
        if (end == std::string_view::npos) break;
        names.push_back(rest.substr(start, end - start + 1));
        rest.remove_prefix(end + 1);
    }
    return names;
}

// The first of `--teste`'s file positions (from 0: the input, the output,
// and for a recording the media and the music) after the flag at `k` that
// holds a flag, or none. A flag there was meant as a flag: a file named
// "--fade" written, or laid over the video, is never what was asked. A saved
// project's actions are flags written after its output, and further videos
// are paths whatever they hold.
std::optional<std::size_t> flagInPlaceOfFile(const Row& row, const std::vector<std::string>& args, std::size_t k) {
    if (row.mode != Mode::teste) return std::nullopt;
    const bool project = k + 1 < args.size() && isProjectPath(args[k + 1]);
    const std::size_t positions = project ? 2 : 4;
    for (std::size_t i = 1; i <= positions && k + i < args.size(); ++i)
        if (args[k + i].starts_with("--")) return i - 1;
    return std::nullopt;
}

// Which arguments `flag` lacks when `given` follow it; with `flagAt`, the one
// argument whose place a flag took.
std::string missingSentence(const Row& row, std::string_view flag, std::size_t given,
                            std::optional<std::size_t> flagAt = std::nullopt) {
    const std::size_t from = flagAt.value_or(given);
    const std::size_t to = flagAt ? from + 1 : row.required;
    const std::vector<std::string_view> names = requiredNames(row, to);
    std::vector<std::string_view> missing(names.begin() + std::ptrdiff_t(std::min(from, names.size())), names.end());
    const std::string f(flag);
    if (missing.empty()) return "Faltam argumentos para " + f + ".";
    if (missing.size() == 1) return "Falta o argumento " + std::string(missing.front()) + " de " + f + ".";
    std::string list;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i) list += i + 1 == missing.size() ? " e " : ", ";
        list += missing[i];
    }
    return "Faltam os argumentos " + list + " de " + f + ".";
}

}  // namespace

std::optional<ModeCall> chooseMode(const std::vector<std::string>& args) {
    for (const Row& row : kRows) {
        auto first = std::find_if(args.begin(), args.end(), [&](const std::string& a) {
            return a == row.flags[0] || (!row.flags[1].empty() && a == row.flags[1]);
        });
        if (first == args.end()) continue;
        std::size_t k = std::size_t(first - args.begin());
        if (k + row.required < args.size() && !flagInPlaceOfFile(row, args, k)) return ModeCall{row.mode, k};
    }
    return std::nullopt;
}

std::vector<ModeOutput> outputsOf(const ModeCall& call, const std::vector<std::string>& args) {
    std::vector<ModeOutput> outputs;
    for (const Row& row : kRows) {
        if (row.mode != call.mode) continue;
        const std::vector<std::string_view> names = requiredNames(row, row.required);
        for (std::size_t i = 0; i < names.size() && call.k + 1 + i < args.size(); ++i)
            if (names[i] == "<saída>" || names[i] == "<imagem>") outputs.push_back({names[i], args[call.k + 1 + i]});
    }
    return outputs;
}

bool wantsHugePages(Mode mode) { return mode == Mode::lote; }

bool hasArgument(const std::vector<std::string>& args, std::string_view flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

std::vector<std::string> usageLines() {
    std::vector<std::string> lines;
    for (const Row& row : kRows)
        for (std::string_view f : row.flags)
            if (!f.empty()) lines.push_back(std::string(f) + " " + std::string(row.arguments));
    return lines;
}

Launch chooseLaunch(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--help" || args[i] == "-h") return {Launch::Kind::help, {}};
    // A mode's flag short of arguments is named first: the flags of a mode
    // written before it (`--idioma en-US --teste video.mp4`) are not the fault.
    for (std::size_t i = 1; i < args.size(); ++i)
        for (const Row& row : kRows)
            for (std::string_view f : row.flags)
                if (!f.empty() && args[i] == f)
                    return {Launch::Kind::misuse,
                            missingSentence(row, f, args.size() - i - 1, flagInPlaceOfFile(row, args, i))};
    for (std::size_t i = 1; i < args.size(); ++i)
        if (args[i].starts_with("--")) return {Launch::Kind::misuse, "A opção " + args[i] + " não existe."};
    return {};
}

std::vector<std::string> usageText() {
    std::vector<std::string> lines{"Uso: mervex [<vídeo ou projeto>]   abre a janela",
                                   "     mervex --help | -h              mostra este texto",
                                   "Modos sem janela:"};
    for (const std::string& line : usageLines()) lines.push_back("     mervex " + line);
    lines.emplace_back("Opção de --lote (escrita antes de --lote):");
    lines.emplace_back("     --qualidade alta|normal   alta guarda todo o detalhe da câmera, num arquivo várias vezes maior");
    // The flags of --teste, grouped; a value follows its flag as the next argument.
    static constexpr std::string_view kTesteFlags[] = {
        "Opções de --teste num projeto salvo (uma ação, a primeira que valer):",
        "     --capa <segundos> [--titulo <texto>] | --capa-auto | --ia | --intervalo <de> <até>",
        "     --traduzir <idioma>   traduz as legendas antes da ação",
        "Opções de --teste numa gravação (escritas antes de --teste):",
        "  geral:    --idioma <código, ex. en-US> --salvar <projeto> --formato 9:16|1:1|4:5|16:9",
        "            --desfocado --efeitos --audio --menor --qualidade alta|normal",
        "  IA:       --ia --destaques --titulo-ia --chamada-ia --emojis --broll <pasta>",
        "            --bilingue <idioma> --traduzir <idioma>",
        "  tela:     --fundo desfocar|cor:<cor>|imagem:<arquivo> --tela-final <@perfil> --marca --zoom-chave",
        "  legenda:  --estilo <n> --legenda-entrada <animação> --legenda-saida <animação> --legenda-peso <peso>",
        "  trechos:  --transicao zoom --voz --cor-auto --volume-auto --batida --espelhar --girar <voltas>",
        "            --filtro <visual> --lut <arquivo.cube> --forca <0 a 1> --voz-efeito <efeito>",
        "  mídia:    --animacao <animação> --layout <layout> --forma <forma> --motion <modelo>",
        "            --motion-tema <tema> --motion-janela --motion-cheia --explicativo --podcast",
        "            --musica-inicio <segundos> --chroma --pessoa --janela-formato <formato> --borda <cor>",
        "            --janela-girar <graus> --movimento --loop <animação> --opacidade <0 a 1>",
        "  textos:   --texto-x <0 a 1> --estilo-texto <n> --saida <animação> --tempo-entrada <segundos>",
        "            --tempo-saida <segundos> --peso <peso> --espaco <n> --sombra-cor <cor> --gradiente <cor>",
        "            --cantos <n> --destaque --texto-girar <graus>",
        "  final:    --narrar <texto> --fade --visual <n> --som <som> --vitrine",
    };
    for (std::string_view line : kTesteFlags) lines.emplace_back(line);
    return lines;
}

}  // namespace tovik
