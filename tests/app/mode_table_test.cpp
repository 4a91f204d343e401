/*
 * Pins down how a command line becomes a launch. chooseMode walks prioritised rows and yields the
 * mode with the position of its flag, or nothing when no row has its arguments complete;
 * hasArgument looks for a modifier in the list; chooseLaunch covers the launches without a mode,
 * which end in the window, the help or a refusal with a message. All three take the full argument
 * list with the program name at index 0, so the tests put it there first.
 */
#include "app/mode_table.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

// PrintTo is found by gtest through argument-dependent lookup, so it has to stay in the same
// namespace as this type.
struct Case {
    const char* what;
    std::vector<std::string> args;  // after the program path
    // nullopt means that no row applies. Otherwise the number is the index of the mode's flag in
    // the full list, not in args.
    std::optional<ModeCall> expected;
};

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class ModeTable : public ::testing::TestWithParam<Case> {};

TEST_P(ModeTable, picksTheEarlierCompleteRow) {
    // The program path takes index 0, so the first entry of a case sits at 1. With "--teste", "a",
    // "b", "--roteiro", "tema" the flag --roteiro lands at 4, which is the position that case
    // expects.
    std::vector<std::string> args{"/usr/bin/mervex"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    EXPECT_EQ(chooseMode(args), GetParam().expected);
}

// Row priority counts before position on the command line, but a row whose flag lacks its
// arguments is passed over. In "--lote out v.mov --roteiro" the last flag has no value, so --lote
// at 1 is chosen; give --roteiro a value and it wins even over a complete --teste before it.
const Case kCases[] = {
    {"no arguments", {}, std::nullopt},
    {"an unknown flag", {"--ajuda"}, std::nullopt},
    {"an earlier row wins whatever the positions", {"--teste", "a", "b", "--roteiro", "tema"},
     ModeCall{Mode::roteiro, 4}},
    {"the last-argument roteiro is skipped", {"video.mov", "--roteiro"}, std::nullopt},
    {"a skipped row lets a later one apply", {"--lote", "out", "v.mov", "--roteiro"}, ModeCall{Mode::lote, 1}},
    {"explicativo-video needs three", {"--explicativo-video", "a.json", "voz.m4a"}, std::nullopt},
    {"explicativo-video with three", {"--explicativo-video", "a.json", "voz.m4a", "out.mov"},
     ModeCall{Mode::explicativoVideo, 1}},
    {"lote with only a folder is skipped", {"--lote", "out"}, std::nullopt},
    {"lote with a folder and a video", {"--lote", "out", "v.mov"}, ModeCall{Mode::lote, 1}},
    {"a flag after the lote video is a second video", {"--lote", "out", "v.mov", "--escuro"},
     ModeCall{Mode::lote, 1}},
    {"a value that looks like a flag is a value", {"--roteiro", "--lote"}, ModeCall{Mode::roteiro, 1}},
    {"only the first occurrence counts", {"--roteiro", "--roteiro", "tema"}, ModeCall{Mode::roteiro, 1}},
    {"a later occurrence is read as arguments of the first", {"--lote", "out", "a.mov", "--lote", "b", "c"},
     ModeCall{Mode::lote, 1}},
    {"referencia as the last argument is skipped", {"a", "--referencia"}, std::nullopt},
    {"remover needs six", {"--remover", "v.mov", "0.1", "0.1", "0.2", "0.2"}, std::nullopt},
    {"remover with six", {"--remover", "v.mov", "0.1", "0.1", "0.2", "0.2", "out.mov"},
     ModeCall{Mode::remover, 1}},
    {"texto first of the two sheet flags", {"--amostras-texto", "a.png", "--amostras-legenda", "b.png"},
     ModeCall{Mode::amostras, 1}},
    {"legenda first of the two sheet flags", {"--amostras-legenda", "b.png", "--amostras-texto", "a.png"},
     ModeCall{Mode::amostras, 1}},
    {"the second sheet flag is the first one's path", {"--amostras-texto", "--amostras-legenda"},
     ModeCall{Mode::amostras, 1}},
    {"a sheet flag with no path", {"x", "--amostras-legenda"}, std::nullopt},
    {"motion before the sheets", {"--amostras-legenda", "a.png", "--amostras-motion", "b.png"},
     ModeCall{Mode::amostrasMotion, 3}},
    {"teste with input and output", {"--teste", "in.mov", "out.mov"}, ModeCall{Mode::teste, 1}},
    {"teste with only an input", {"--teste", "in.mov"}, std::nullopt},
    {"teste with a flag for its output", {"--teste", "in.mov", "--fade"}, std::nullopt},
    {"teste with a flag for its media", {"--teste", "in.mov", "out.mov", "--fade"}, std::nullopt},
    {"teste with a flag for its music", {"--teste", "in.mov", "out.mov", "-", "--ia"}, std::nullopt},
    {"a saved project's action after its output", {"--teste", "a.darivuvazar", "out.mp4", "--intervalo", "1", "2"},
     ModeCall{Mode::teste, 1}},
    {"teste with one dash for media and music", {"--teste", "in.mov", "out.mov", "-", "-x.m4a", "--ia"},
     ModeCall{Mode::teste, 1}},
    {"amostra-inicio with a path", {"--escuro", "--amostra-inicio", "a.png"}, ModeCall{Mode::amostraInicio, 2}},
    {"flags are case-sensitive", {"--LOTE", "out", "v.mov"}, std::nullopt},
};

// Test names may not hold spaces or dashes, which the descriptions do, so the index names each
// case, from case0. Inserting a row in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, ModeTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The modifier is found at the end, behind the mode's own values, and even the program name at
// index 0 matches, so the search skips no position.
TEST(ModeModifiers, areSearchedInTheWholeList) {
    std::vector<std::string> args{"mervex", "--amostra-inicio", "a.png", "800", "--escuro"};
    EXPECT_TRUE(hasArgument(args, "--escuro"));
    EXPECT_FALSE(hasArgument(args, "--sem-fala"));
    EXPECT_TRUE(hasArgument(args, "mervex"));
}

// A launch with no mode: the window, the usage, or a refused option.
TEST(Launches, withoutAModeAreTheWindowTheUsageOrARefusal) {
    using K = Launch::Kind;
    // Window and help carry an empty message; a misuse carries the exact sentence. Help wins over
    // an unknown option, and an incomplete mode is reported before an unknown flag. The missing
    // arguments are those left after the ones given: --remover with three of its six values names
    // the last three.
    const std::pair<std::vector<std::string>, Launch> cases[] = {
        {{}, {K::window, {}}},
        {{"aula.mp4"}, {K::window, {}}},
        {{"-x"}, {K::window, {}}},  // a file name that starts with a dash
        {{"--help"}, {K::help, {}}},
        {{"aula.mp4", "-h"}, {K::help, {}}},
        {{"--naoexiste", "--help"}, {K::help, {}}},
        {{"--naoexiste"}, {K::misuse, "A opção --naoexiste não existe."}},
        {{"aula.mp4", "--ajuda"}, {K::misuse, "A opção --ajuda não existe."}},
        {{"--lote", "out"}, {K::misuse, "Falta o argumento <vídeo> de --lote."}},
        {{"x", "--amostras-texto"}, {K::misuse, "Falta o argumento <imagem> de --amostras-texto."}},
        // The mode's own flags before it are not what is wrong.
        {{"--idioma", "en-US", "--teste", "video.mp4"}, {K::misuse, "Falta o argumento <saída> de --teste."}},
        {{"--naoexiste", "--teste"}, {K::misuse, "Faltam os argumentos <entrada> e <saída> de --teste."}},
        {{"--remover", "v.mp4", "1", "2"}, {K::misuse, "Faltam os argumentos <l>, <a> e <saída> de --remover."}},
        // A flag where --teste wants a file names the file it stands for.
        {{"--idioma", "en-US", "--teste", "in.mp4", "--fade"}, {K::misuse, "Falta o argumento <saída> de --teste."}},
        {{"--teste", "p.darivuvazar", "--intervalo", "1", "2"}, {K::misuse, "Falta o argumento <saída> de --teste."}},
        {{"--teste", "in.mp4", "out.mp4", "--fade"}, {K::misuse, "Falta o argumento <mídia> de --teste."}},
        {{"--teste", "in.mp4", "out.mp4", "-", "--fade", "x"}, {K::misuse, "Falta o argumento <música> de --teste."}},
    };
    for (const auto& [args, expected] : cases) {
        std::vector<std::string> all{"mervex"};
        all.insert(all.end(), args.begin(), args.end());
        // The message shows just the first argument, and the check for an empty list matters
        // because front() on an empty vector is undefined.
        EXPECT_EQ(chooseLaunch(all), expected) << (args.empty() ? "" : args.front());
    }
    // "Uso: " is 5 characters and "mervex" 6, hence 11; only the start of the first line is fixed,
    // so the rest of the usage can change freely.
    EXPECT_EQ(usageText().front().substr(0, 11), "Uso: mervex");
}

}  // namespace
}  // namespace tovik
