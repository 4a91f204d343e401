/*
 * Checks three steps of translation: guessing a text's language, finding the chain of Apertium
 * modes between two languages, and passing lines through the chain that route returned. Tests that
 * need installed pairs are skipped where these are missing.
 */
#include "platform/translate/translate.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tovik;

namespace {
// Looks at the disk itself and does not ask route, so a route that wrongly finds nothing fails the
// test and does not skip it.
bool installed(const char* mode) {
    return std::filesystem::exists(std::string("/usr/share/apertium/modes/") + mode + ".mode");
}
}  // namespace

TEST(LanguageGuess, NamesTheLanguageOfATranscript) {
    EXPECT_EQ(translate::dominantLanguage("Hoje eu vou mostrar como fazer um bolo de cenoura com cobertura de "
                                          "chocolate, que é a receita que a minha avó fazia aos domingos.")
                  .value_or(""),
              "pt");
    EXPECT_EQ(translate::dominantLanguage("Today I am going to show you how to bake a carrot cake with chocolate "
                                          "frosting, the recipe my grandmother used to make on Sundays.")
                  .value_or(""),
              "en");
    EXPECT_EQ(translate::dominantLanguage("Hoy les voy a enseñar cómo hacer un pastel de zanahoria con cobertura "
                                          "de chocolate, la receta que hacía mi abuela los domingos.")
                  .value_or(""),
              "es");
    // Digits and punctuation give no guess at all, not a default language.
    EXPECT_FALSE(translate::dominantLanguage("12 34 !!"));
}

TEST(ApertiumRoute, PortugueseToEnglishGoesThroughSpanish) {
    if (!installed("pt-es") || !installed("spa-eng") || !installed("eng-spa") || !installed("es-pt"))
        GTEST_SKIP() << "Apertium pairs not installed";
    EXPECT_EQ(translate::route("pt", "es"), (std::vector<std::string>{"pt-es"}));
    // The names mix two- and three-letter codes, so the "es" that ends one mode has to be matched
    // with the "spa" that opens the next.
    EXPECT_EQ(translate::route("pt", "en"), (std::vector<std::string>{"pt-es", "spa-eng"}));
    EXPECT_EQ(translate::route("en", "pt", "PT"), (std::vector<std::string>{"eng-spa", "es-pt"}));
    EXPECT_TRUE(translate::route("pt", "fr").empty());
    // The same language on both sides also gives an empty route, so a caller cannot tell it from a
    // pair that is missing.
    EXPECT_TRUE(translate::route("pt", "pt").empty());
}

TEST(ApertiumRoute, MissingPairGivesNoRoute) {
    auto empty = std::filesystem::temp_directory_path() / "apertium-none";
    std::filesystem::create_directories(empty);
    translate::setModesFolder(empty.string());
    EXPECT_TRUE(translate::route("pt", "es").empty());
    // The folder set above outlasts this test, and later ones in the process would find no route.
    // EXPECT goes on after a failure, so this line is still reached.
    translate::setModesFolder("/usr/share/apertium/modes");
}

TEST(ApertiumLines, KeepsOneLinePerLine) {
    if (!installed("pt-es") || !installed("spa-eng")) GTEST_SKIP() << "Apertium pairs not installed";
    // The third entry holds a line break of its own, and three strings must still come back, not
    // four.
    std::vector<std::string> input = {"Eu gosto de café.", "Olá mundo!", "Tudo bem? Sim.\ncom quebra"};
    auto spanish = translate::lines(input, translate::route("pt", "es"));
    ASSERT_EQ(spanish.size(), 3u);
    EXPECT_EQ(spanish[0], "Yo me gusta café.");
    EXPECT_EQ(spanish[1], "Hola mundo!");
    auto english = translate::lines(input, translate::route("pt", "en"));
    ASSERT_EQ(english.size(), 3u);
    EXPECT_EQ(english[1], "Hello World!");
}
