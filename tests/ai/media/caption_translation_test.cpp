/*
 * Checks caption translation by both of its routes: Apertium on the machine when a language pair
 * is installed, and the AI provider otherwise. A translation either replaces the caption words or,
 * when the original is kept, is written as separate subtitles over the same spans. The Apertium
 * tests compute their expected text with the same engine and are skipped where the pair is absent.
 * The modes folder is shared by the whole process, so a test that moves it has to put it back.
 */
#include "ai/ai_fixture.h"
#include "platform/translate/translate.h"

using namespace tovik;
using namespace tovik::testing;

namespace {

const std::vector<std::string> portuguese = {
    "Hoje eu vou mostrar como fazer um bolo de cenoura.",
    "A receita é da minha avó e fica muito boa.",
    "Primeiro você mistura os ovos com o açúcar.",
};

// An empty route means that no installed modes lead from Portuguese to Spanish.
bool haveApertium() { return !translate::route("pt", "es").empty(); }

// Catches any standard exception, so failures outside TovikError are compared by their text too.
std::string sentenceOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

}  // namespace

using CaptionTranslation = AiTest;

TEST_F(CaptionTranslation, KeepingTheOriginalWritesOneSubtitlePerLine) {
    if (!haveApertium()) GTEST_SKIP() << "Apertium pt-es not installed";
    Project p = transcript(portuguese, 3.0);
    auto first = p.sentences(30, 1)[0];
    // Sentence ranges are half-open word indices. Moving the first line to another file, with a
    // clip of its own below, makes the file check tell the lines apart.
    for (int i = first.first; i < first.second; ++i) p.words[size_t(i)].file = Url::file("/tmp/outra.mov");
    p.clips.push_back(p.clips[0]);
    p.clips[1].file = Url::file("/tmp/outra.mov");
    // An old subtitle that must be gone afterwards: three are expected, not four.
    p.subtitles = std::vector<Subtitle>{{0, 1, std::nullopt, "antiga"}};
    Project once = AI::translated(p, "es", true, providers());
    // The second pass starts from the Portuguese words, which the first left untouched, and not
    // from the Spanish subtitles. It replaces them rather than adding to them, and es-MX uses the
    // plain "es" pair.
    Project twice = AI::translated(once, "es-MX", true, providers());

    EXPECT_EQ(twice.words, p.words);
    ASSERT_TRUE(twice.subtitles);
    ASSERT_EQ(twice.subtitles->size(), 3u);
    auto ranges = p.sentences(30, 1);
    for (size_t i = 0; i < 3; ++i) {
        const Subtitle& s = (*twice.subtitles)[i];
        EXPECT_EQ(s.start, p.words[size_t(ranges[i].first)].start);
        // The range's second index is one past the line, so the last word is at second - 1.
        EXPECT_EQ(s.end, p.words[size_t(ranges[i].second - 1)].end);
        EXPECT_EQ(s.file, p.words[size_t(ranges[i].first)].file);
    }
    EXPECT_EQ((*twice.subtitles)[0].text, translate::lines({portuguese[0]}, translate::route("pt", "es"))[0]);
    EXPECT_EQ(requestsSent(), 0u);  // nothing leaves the machine
}

TEST_F(CaptionTranslation, RewritingKeepsEachLineInItsSpan) {
    if (!haveApertium()) GTEST_SKIP() << "Apertium pt-es not installed";
    Project p = transcript(portuguese, 3.0);
    Project out = AI::translated(p, "es", false, providers());
    auto expected = translate::lines(portuguese, translate::route("pt", "es"));
    auto ranges = out.sentences(30, 1);
    ASSERT_EQ(ranges.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        std::string line;
        // Joins the rewritten words with single spaces. The translation may have a different
        // number of words, so the line is compared as a whole.
        for (int w = ranges[i].first; w < ranges[i].second; ++w) line += (line.empty() ? "" : " ") + out.words[size_t(w)].text;
        EXPECT_EQ(line, expected[i]);
        // Lines start 3.2 s apart, at 0, 3.2 and 6.4, and must stay there however many words the
        // translation has.
        EXPECT_NEAR(out.words[size_t(ranges[i].first)].start, 3.2 * double(i), 1e-9);
    }
    EXPECT_FALSE(out.subtitles);
}

TEST_F(CaptionTranslation, SameLanguageIsRefused) {
    Project p = transcript(portuguese, 3.0);
    // "pt-PT" is refused for Portuguese captions, so the region is ignored when languages are
    // compared. This comes before any translation, hence no skip without Apertium.
    EXPECT_EQ(sentenceOf([&] { AI::translated(p, "pt-PT", false, providers()); }),
              "As legendas já estão nesse idioma");
}

TEST_F(CaptionTranslation, WithoutAPairTheProviderTranslates) {
    // With no modes to be found there is no route, which forces the provider path even on a
    // machine with Apertium installed.
    translate::setModesFolder("/nonexistent");
    Project p = transcript(portuguese, 3.0);
    EXPECT_EQ(sentenceOf([&] { AI::translated(p, "fr", false, providers()); }),
              "Este computador não traduz desse idioma para esse");
    EXPECT_EQ(requestsSent(), 0u);

    useClaude();
    // The translator's stray blanks do not reach the subtitle.
    claudeAnswers({{"lines", json::array({{{"n", 2}, {"text", " La recette  est de ma\tgrand-mère. "}},
                                          {{"n", 2}, {"text", "répété"}},
                                          {{"n", 7}, {"text", "hors"}}})}});
    Project out = AI::translated(p, "fr", true, providers());
    ASSERT_TRUE(out.subtitles);
    ASSERT_EQ(out.subtitles->size(), 1u);
    EXPECT_EQ((*out.subtitles)[0].text, "La recette est de ma grand-mère.");
    json body = claudeBodies().at(0);
    EXPECT_EQ(body["system"],
              "Você traduz legendas de vídeos curtos. Traduza cada linha para francês (fr), com o sentido e o tom de "
              "quem fala. Responda todas as linhas, cada uma com o seu número.\nEm `lines`: o número da linha (n) e a "
              "linha traduzida (text).");

    // Restores the folder for tests that run later in the same process.
    translate::setModesFolder("/usr/share/apertium/modes");
}

TEST_F(CaptionTranslation, SourceFallsBackToTheProjectLanguage) {
    // Too few words to recognise: the project's language is the source.
    Project p = transcript({"ok."});
    p.language = "en-US";
    EXPECT_EQ(sentenceOf([&] { AI::translated(p, "en", false, providers()); }),
              "As legendas já estão nesse idioma");
    // With no project language either, Portuguese is taken as the source, so translating to "pt"
    // is refused.
    p.language.reset();
    EXPECT_EQ(sentenceOf([&] { AI::translated(p, "pt", false, providers()); }),
              "As legendas já estão nesse idioma");
}
