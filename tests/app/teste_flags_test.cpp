/*
 * Checks how the words of a command line become flag values, numbers and the single action to run
 * on a saved project, down to the exact Portuguese sentence given for a refusal. Looking up a flag
 * gives nullopt or a default when it is absent, and a TovikError when it is present without its
 * value. Number parsing is strict and answers nullopt for text it can't read whole. The limits
 * that depend on the project's length are checked apart from the action, by functions that return
 * a sentence instead of throwing.
 */
#include "app/teste_flags.h"
#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovik {
namespace {

TEST(TesteFlags, aValueFlagTakesTheArgumentAfterItsFirstOccurrence) {
    // The second --titulo is followed by another flag, which counts as a missing value, so a
    // lookup that went past the first occurrence would throw here instead of giving "a".
    const std::vector<std::string> args{"mervex", "--titulo", "a", "--titulo", "--ia", "--capa", "-3", "--x", "--"};
    EXPECT_EQ(flagValue(args, "--titulo"), "a");  // the second occurrence is not read
    EXPECT_EQ(flagValue(args, "--capa"), "-3");    // one dash is a value
    EXPECT_EQ(flagValue(args, "--x"), "--");       // so is a bare double dash
    EXPECT_EQ(flagValue(args, "--formato"), std::nullopt);
    EXPECT_EQ(flagValue({"mervex", "--capa-auto", "3"}, "--capa"), std::nullopt);  // no prefix matching
    // Case counts: --CAPA is a different word, so --capa is simply absent, which is nullopt and
    // not an error.
    EXPECT_EQ(flagValue({"mervex", "--CAPA", "3"}, "--capa"), std::nullopt);
}

// Written without its value, a flag would otherwise take the next flag as a
// language or a title and the run would go on with it.
TEST(TesteFlags, aValueFlagLastOrFollowedByAFlagIsRefused) {
    // Only the very next word decides. In the third line there are plain words further on, but
    // --teste stands where the title should be, so none of them is taken for it.
    const std::vector<std::vector<std::string>> cases{
        {"mervex", "--titulo", "--ia"},
        {"mervex", "--titulo"},
        {"mervex", "--titulo", "--teste", "a.kadrel", "b.png"},
    };
    for (const auto& args : cases) {
        try {
            (void)flagValue(args, "--titulo");
            // The word count tells the failing line apart, as the three hold 3, 2 and 5 words.
            ADD_FAILURE() << args.size();
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "Falta o valor de --titulo.");
        }
    }
    // Two values are wanted and just one stands before --ia, so the pair is refused as a whole, in
    // the plural sentence.
    try {
        (void)flagValues({"mervex", "--intervalo", "1", "--ia"}, "--intervalo", 2);
        ADD_FAILURE();
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Faltam os valores de --intervalo.");
    }
}

TEST(TesteFlags, theQualityIsAltaOrNormalAndNormalWhenUnsaid) {
    EXPECT_FALSE(highQualityFlag({"mervex", "--lote", "pasta", "v.mp4"}));
    EXPECT_FALSE(highQualityFlag({"mervex", "--qualidade", "normal"}));
    EXPECT_TRUE(highQualityFlag({"mervex", "--qualidade", "alta", "--lote"}));
    // The comparison is case-sensitive, and the sentence repeats the word as typed so the user can
    // see what was wrong with it.
    try {
        (void)highQualityFlag({"mervex", "--qualidade", "Alta"});
        ADD_FAILURE() << "a value that is neither was taken";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O valor de --qualidade precisa ser alta ou normal; recebeu Alta.");
    }
    // A flag in the value's place is refused too, rather than falling back to normal quality.
    EXPECT_THROW((void)highQualityFlag({"mervex", "--qualidade", "--lote"}), TovikError);
}

TEST(TesteFlags, wholeNumbersAreASignAndDigitsInTheSixtyFourBitRange) {
    // Both ends of the range are accepted and one step beyond either gives nullopt, so an overflow
    // is neither clamped nor wrapped. A lone sign, two signs, blanks, a point, an exponent or a
    // hex prefix also make the text unreadable.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-0", 0},
        {"-12", -12},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
    };
    // The quotes make empty texts and stray blanks visible in a failure message.
    for (auto [text, expected] : cases) EXPECT_EQ(wholeNumber(text), expected) << '"' << text << '"';
}

TEST(TesteFlags, decimalsUseAPointAndTheWholeText) {
    // An exponent is fine here, unlike in whole numbers, but the result must be finite: 1e999 is
    // beyond the largest double and gives nullopt, as do inf and nan. A decimal comma is refused,
    // not read as 1.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"2.5", 2.5},   {"+3", 3.0},         {"-0.25", -0.25},    {"1e1", 10.0},  {".5", 0.5},
        {"5.", 5.0},    {"1,5", std::nullopt}, {"2s", std::nullopt}, {" 2", std::nullopt},
        {"2 ", std::nullopt}, {"", std::nullopt}, {"x", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"1e999", std::nullopt},
    };
    for (auto [text, expected] : cases) EXPECT_EQ(decimalNumber(text), expected) << '"' << text << '"';
}

TEST(TesteFlags, aSavedProjectIsKnownByItsExactExtension) {
    // Only the extension of the last path component decides, so pasta.mov does not spoil the
    // project inside it and pasta.darivuvazar does not turn fala into one. A bare name without a
    // dot has no extension.
    EXPECT_TRUE(isProjectPath("/a/Aula.darivuvazar"));
    EXPECT_TRUE(isProjectPath("velho.kadrel"));
    EXPECT_TRUE(isProjectPath("pasta.mov/x.darivuvazar"));
    EXPECT_FALSE(isProjectPath("Aula.DARIVUVAZAR"));
    EXPECT_FALSE(isProjectPath("velho.Kadrel"));
    EXPECT_FALSE(isProjectPath("fala.mov"));
    EXPECT_FALSE(isProjectPath("pasta.darivuvazar/fala"));
    EXPECT_FALSE(isProjectPath("darivuvazar"));
}

struct ActionCase {
    const char* what;
    std::vector<std::string> args;  // after "mervex --teste in out"
    TesteAction expected;
};
// GoogleTest finds this through the argument's namespace, so it has to stay beside ActionCase;
// without it a failing row would be printed as raw bytes.
void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.what; }

TesteAction of(TesteAction::Kind kind) { return TesteAction{kind}; }
TesteAction coverAt(double time, std::optional<std::string> title = std::nullopt) {
    TesteAction a{TesteAction::Kind::cover, time};
    a.title = std::move(title);
    return a;
}
// Keeps both ends unchecked and in the given order, so a reversed range can be expected as it was
// written.
TesteAction rangeOf(double start, double end) {
    TesteAction a{TesteAction::Kind::range};
    a.range = {start, end};
    return a;
}

class TesteActions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(TesteActions, theFirstActionThatAppliesIsTheOnlyOne) {
    std::vector<std::string> args{"mervex", "--teste", "a.darivuvazar", "out.mp4"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    EXPECT_EQ(projectAction(args), GetParam().expected);
}

// Takes the action by value and returns the changed copy, so a table row can wrap it around
// another builder.
TesteAction translated(TesteAction a, std::string language) {
    a.translateTo = std::move(language);
    return a;
}

// Where actions compete, the winner is written last, so the rows prove precedence and not
// position: cover, automatic cover, AI, range, then the whole project.
INSTANTIATE_TEST_SUITE_P(
    Table, TesteActions,
    ::testing::Values(
        ActionCase{"no flag: the whole project", {}, of(TesteAction::Kind::whole)},
        ActionCase{"a cover with a title", {"--capa", "2.5", "--titulo", "Oi"}, coverAt(2.5, "Oi")},
        ActionCase{"a cover wins over the others", {"--ia", "--capa-auto", "--capa", "3"}, coverAt(3)},
        ActionCase{"the automatic cover wins over the AI", {"--ia", "--capa-auto"}, of(TesteAction::Kind::autoCover)},
        ActionCase{"the AI wins over a range", {"--intervalo", "5", "10", "--ia"}, of(TesteAction::Kind::ai)},
        ActionCase{"a range", {"--intervalo", "5", "10"}, rangeOf(5, 10)},
        ActionCase{"a reversed range is read as written", {"--intervalo", "10", "5"}, rangeOf(10, 5)},
        ActionCase{"only the first range counts", {"--intervalo", "1", "2", "--intervalo", "3", "4"}, rangeOf(1, 2)},
        ActionCase{"a translation comes with any action", {"--traduzir", "en", "--intervalo", "0", "1"},
                   translated(rangeOf(0, 1), "en")}));

TEST(TesteFlags, aSavedProjectsValueFlagWithoutItsValueIsRefusedWhicheverActionApplies) {
    // Flags the chosen action would not use are checked as well: --capa-auto wins over a range,
    // yet an --intervalo with a single number is still refused. In the row with -5, the single
    // dash lets it through as a value, and it is then refused for being negative.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--capa", "1", "--titulo"}, "Falta o valor de --titulo."},
        {{"--ia", "--capa"}, "Falta o valor de --capa."},
        {{"--capa", "--titulo", "x"}, "Falta o valor de --capa."},
        {{"--ia", "--traduzir", "--ia"}, "Falta o valor de --traduzir."},
        {{"--capa-auto", "--intervalo", "5"}, "Faltam os valores de --intervalo."},
        {{"--intervalo", "5", "--capa-auto"}, "Faltam os valores de --intervalo."},
        // Values that do not read are refused rather than falling through to the whole export.
        {{"--capa", "NaN"}, "O valor de --capa precisa ser um número de segundos, 0 ou mais; recebeu NaN."},
        {{"--capa", "-5"}, "O valor de --capa precisa ser um número de segundos, 0 ou mais; recebeu -5."},
        {{"--capa", "x", "--ia"}, "O valor de --capa precisa ser um número de segundos, 0 ou mais; recebeu x."},
        {{"--intervalo", "5", "x"}, "Os valores de --intervalo precisam ser dois números de segundos; recebeu 5 e x."},
    };
    for (const auto& [flags, sentence] : cases) {
        std::vector<std::string> args{"mervex", "--teste", "a.darivuvazar", "out.mp4"};
        args.insert(args.end(), flags.begin(), flags.end());
        try {
            (void)projectAction(args);
            ADD_FAILURE() << sentence;
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), sentence);
        }
    }
}

TEST(TesteFlags, flagsAnywhereCountAlsoBeforeTheMode) {
    // The mode and its paths are shifted two places to the right here, so reading them or the
    // flags from fixed positions would fail.
    EXPECT_EQ(projectAction({"mervex", "--capa", "4", "--teste", "a.kadrel", "o.png"}), coverAt(4));
}

TEST(TesteFlags, aRangeMustLieInsideTheProject) {
    EXPECT_EQ(rangeProblem({0, 2}, 2), std::nullopt);
    EXPECT_EQ(rangeProblem({0.5, 1.0}, 2), std::nullopt);
    EXPECT_EQ(rangeProblem({0, 2.0005}, 2), std::nullopt);  // the sum of clip lengths may round
    EXPECT_EQ(rangeProblem({1, 3}, 2), "O intervalo de 1,00 s a 3,00 s fica fora do projeto, que tem 2,00 s.");
    EXPECT_EQ(rangeProblem({-1, 1}, 2), "O intervalo de -1,00 s a 1,00 s fica fora do projeto, que tem 2,00 s.");
    EXPECT_EQ(rangeProblem({5, 10}, 2), "O intervalo de 5,00 s a 10,00 s fica fora do projeto, que tem 2,00 s.");
    EXPECT_EQ(rangeProblem({1, 1}, 2), "O intervalo precisa terminar depois de começar: de 1,00 s a 1,00 s.");
    EXPECT_EQ(rangeProblem({2, 1}, 2), "O intervalo precisa terminar depois de começar: de 2,00 s a 1,00 s.");
    // 5e-324 is the smallest positive double, so the end does come after the start and the minimum
    // length has to catch it. With two decimals both ends print as 0,00.
    EXPECT_EQ(rangeProblem({0, 5e-324}, 2), "O intervalo precisa durar pelo menos 0,1 s: de 0,00 s a 0,00 s.");
    // As doubles, 1.1 - 1 comes out just above 0.1, so this shortest range passes.
    EXPECT_EQ(rangeProblem({1, 1.1}, 2), std::nullopt);
    // The end of the project is itself a permitted cover time. 1e308 is finite, so only the
    // comparison with the project's length can turn it away.
    EXPECT_EQ(coverProblem(2, 2), std::nullopt);
    EXPECT_EQ(coverProblem(1e308, 3.2),
              "O valor de --capa precisa ser um número de 0 a 3,2 segundos, o tamanho do projeto; recebeu 1e+308.");
}

}  // namespace
}  // namespace tovik
