#include "audio/narration.h"
#include "document/tovik_error.h"
#include "platform/media/asset.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tovik {
namespace {

using testing::MediaFolder;
using testing::run;
namespace fs = std::filesystem;

TEST(NarrationName, isTheTextsFirstFortyCharactersCleanedThenFourOfTheUuid) {
    struct Case {
        std::string text;
        std::string name;
    };
    const std::string uuid = "3F2A9C00-0000-4000-8000-000000000000";
    // Repeats a whole string and not a char, so a character of several bytes stays intact.
    auto times = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    // The slash and the colon become dashes, while an inner line break stays. Forty accented
    // letters take 80 bytes in UTF-8, so a cut counted in bytes would keep only 20 of them.
    const Case cases[] = {
        {"Olá: tudo bem?", "Olá- tudo bem? 3F2A.caf"},
        {"a/b:c", "a-b-c 3F2A.caf"},
        {"   começa com espaços\t", "começa com espaços 3F2A.caf"},
        {"linha um\nlinha dois", "linha um\nlinha dois 3F2A.caf"},
        // 45 characters: only the first 40 count, an accented letter as one.
        {times("é", 40) + "xxxxx", times("é", 40) + " 3F2A.caf"},
        // A flag is one character made of two code points.
        {"🇧🇷 Brasil", "🇧🇷 Brasil 3F2A.caf"},
    };
    for (const Case& c : cases) EXPECT_EQ(Speech::fileName(c.text, uuid), c.name) << c.text;
    // Forty characters are cut before the trimming: a text that starts with
    // forty blanks names the file by the UUID alone.
    EXPECT_EQ(Speech::fileName(std::string(40, ' ') + "fim", uuid), " 3F2A.caf");
}

TEST(NarrationVoices, keepTheExactLanguageBestQualityFirstThenNamesDescending) {
    using Q = tts::Voice::Quality;
    // Quality ranks first, giving b and c; among the normal ones Zeca comes before Ana. The two
    // Anas tie on both keys and keep their input order, a before f. The premium "pt" voice is left
    // out, because the language must match in full and quality can't make up for it.
    std::vector<tts::Voice> all{
        {"a", "Ana", "pt-BR", Q::normal},       {"b", "Bruno", "pt-BR", Q::premium},
        {"c", "Carla", "pt-BR", Q::enhanced},   {"d", "Zeca", "pt-BR", Q::normal},
        {"e", "Portugal", "pt", Q::premium},    {"f", "Ana", "pt-BR", Q::normal},
        {"g", "Europa", "pt-PT", Q::normal},
    };
    std::vector<std::string> ids;
    for (const auto& v : Speech::voices(all, "pt-BR")) ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "c", "d", "a", "f"}));
    EXPECT_TRUE(Speech::voices(all, "fr-FR").empty());
}

TEST(NarrationVoices, theInstalledBrazilianVoiceIsListedUnderItsTag) {
    auto listed = Speech::voices("pt-BR");
    // Stops on an empty list, over which the language check in the loop would pass without testing
    // anything.
    ASSERT_FALSE(listed.empty());
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const tts::Voice& v) { return v.id == "roa/pt-BR"; }));
    for (const auto& v : listed) EXPECT_EQ(v.language, "pt-BR");
}

TEST(NarrationRate, halfIsNormalSpeechWithinTheLibrarysBounds) {
    // The expected speeds fit 350 times the rate: 0.5 gives 175, while 0.35 and 0.65 give 122.5
    // and 227.5, expected as 122 and 228. Rates of 0 and 2 would give 0 and 700 and are held to 80
    // and 450.
    const std::pair<double, int> cases[] = {{0.5, 175}, {0.35, 122}, {0.65, 228}, {0.0, 80}, {2.0, 450}};
    for (auto [rate, wpm] : cases) EXPECT_EQ(tts::wordsPerMinute(rate), wpm) << rate;
    EXPECT_EQ(tts::languageTag("pt-br"), "pt-BR");
    EXPECT_EQ(tts::languageTag("en-us"), "en-US");
    EXPECT_EQ(tts::languageTag("pt"), "pt");
}

class Narration : public MediaFolder {
protected:
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        // Iterating a folder that does not exist would throw, so a missing one counts as empty and
        // the tests for "no file" hold whether or not it was created.
        if (fs::exists(folder_ / "Narrações"))
            for (const auto& e : fs::directory_iterator(folder_ / "Narrações")) out.push_back(e.path());
        return out;
    }
};

TEST_F(Narration, aBrazilianTextBecomesACafFileOfItsSpokenLength) {
    auto made = Speech::record("Olá: tudo bem com você?", std::nullopt, 0.5, "pt-BR", folder_ / "Narrações");
    EXPECT_EQ(made.url.parent_path(), folder_ / "Narrações");
    // rfind from position 0 can match only at the start. The text has 23 characters, so it is not
    // cut, and what follows it comes from a UUID that can't be predicted.
    EXPECT_EQ(made.url.filename().string().rfind("Olá- tudo bem com você? ", 0), 0u);
    EXPECT_EQ(made.url.extension(), ".caf");
    auto asset = media::probe(made.url);
    ASSERT_TRUE(asset.audio);
    EXPECT_GT(made.duration, 0.8);
    EXPECT_NEAR(asset.duration, made.duration, 0.01);
    EXPECT_EQ(probed(made.url, "a:0", "codec_name"), "pcm_f32le");
}

TEST_F(Narration, aVoiceNoLongerInstalledSpeaksWithTheLanguagesDefault) {
    auto kept = Speech::record("Bom dia", std::string("roa/nao-existe"), 0.5, "pt-BR", folder_ / "Narrações");
    auto fresh = Speech::record("Bom dia", std::nullopt, 0.5, "pt-BR", folder_ / "Narrações");
    EXPECT_NE(kept.url, fresh.url);  // the UUID tells two recordings of one text apart
    // Nearly equal lengths are the evidence that the unknown voice was replaced by the same
    // default the second recording uses.
    EXPECT_NEAR(kept.duration, fresh.duration, 0.02);
}

TEST_F(Narration, aFasterRateSpeaksTheSameTextInLessTime) {
    auto slow = Speech::record("Um texto um pouco mais longo para medir", std::nullopt, 0.35, "pt-BR", folder_ / "N");
    auto fast = Speech::record("Um texto um pouco mais longo para medir", std::nullopt, 0.65, "pt-BR", folder_ / "N");
    // The rates stand for 122 and 228 words a minute, a ratio of about 0.54; the limit of 0.75
    // leaves room for parts that don't shrink in proportion.
    EXPECT_LT(fast.duration, slow.duration * 0.75);
}

TEST_F(Narration, aVoiceThatGivesNoSoundLeavesNoFile) {
    try {
        // A synthesiser that gives only the end marker.
        Speech::record("Olá", std::nullopt, 0.5, "pt-BR", folder_ / "Narrações",
                       [](const tts::Request&, const auto& take) { take({}, 22050); });
        FAIL() << "no sound should fail";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "A voz não gerou som: escolha outra voz");
    }
    EXPECT_TRUE(files().empty());
}

TEST_F(Narration, aTextOfBlanksRecordsNothing) {
    // Blanks include tabs and line ends, and they get the same sentence as a voice without sound.
    for (const std::string blank : {"", "   ", " \n\t \r\n"}) {
        try {
            Speech::record(blank, std::nullopt, 0.5, "pt-BR", folder_ / "Narrações");
            ADD_FAILURE() << "a blank text must not be recorded";
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), "A voz não gerou som: escolha outra voz");
        }
    }
    EXPECT_TRUE(files().empty());
}

TEST(NarrationWriter, finishesOnceAndIgnoresLateBlocks) {
    // The folder does not exist, yet no failure is expected below, so counting blocks must not
    // depend on the file having been opened.
    Speech::Writer writer("/nonexistent/x.caf");
    const std::int16_t block[] = {100, -100, 200};
    writer.take(block, 22050);
    writer.take({}, 22050);  // the end
    writer.take(block, 22050);
    // Once the empty block has ended the recording, a late error must not turn it into a failure.
    writer.finish(std::string("tarde demais"));
    EXPECT_TRUE(writer.finished());
    EXPECT_FALSE(writer.failure());
    // Only the first block counts; adding the late one would make 6.
    EXPECT_EQ(writer.frames(), 3);
    EXPECT_EQ(writer.sampleRate(), 22050);
}

}  // namespace
}  // namespace tovik
