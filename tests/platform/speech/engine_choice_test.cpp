/*
 * Checks how settings and a language tag decide which speech engine hears a recording. An engine
 * chosen for the language comes first, then a configured server, then a local model that serves
 * the language; otherwise the call is refused with a sentence saying what to set up. The tests
 * read that decision through speech::engine, which builds the engine or throws, and through
 * speech::hearer, which only names who would hear. The rest covers the server addresses and the
 * language matching behind the choice.
 */
#include "document/tovik_error.h"
#include "platform/speech/pocketsphinx_engine.h"
#include "platform/speech/server_engine.h"
#include "platform/speech/speech.h"

#include <gtest/gtest.h>

namespace tovik {
namespace {

using speech::Settings;

// Turns the thrown sentence into a value the tests can compare. An engine that does get built is
// dropped at once and gives "(served)", which matches none of the expected sentences.
std::string refusal(const Settings& settings, std::string_view language) {
    try {
        speech::engine(settings, language);
    } catch (const TovikError& error) {
        return error.what();
    }
    return "(served)";
}

Settings withEnglishModel() {
    Settings s;
    s.pocketsphinxModels["en-US"] = speech::packagedEnglishModel;
    return s;
}

TEST(SpeechEngineChoice, aLanguageNoEngineServesIsRefusedWithWhatToSetUp) {
    // Whisper knows the language: its model is what to fetch.
    EXPECT_EQ(refusal(Settings{}, "pt-BR"),
              "Este computador não reconhece fala em pt-BR. Baixe o reconhecimento de fala em Configurações › Fala.");
    // A language whisper does not know either: a server.
    EXPECT_EQ(refusal(Settings{}, "tlh"),
              "Este computador não reconhece fala em tlh. Indique um servidor de transcrição em Configurações › Fala.");
    // The sentence names the language as the caller gave it.
    EXPECT_TRUE(refusal(withEnglishModel(), "pt_br").starts_with("Este computador não reconhece fala em pt_br. "));
    // English also points at the packaged model.
    EXPECT_TRUE(refusal(Settings{}, "en-US").ends_with("ou instale o pacote pocketsphinx-en-us."));
    // A model kept for en-US does not serve en-GB, so having one configured still ends in a
    // refusal.
    EXPECT_TRUE(refusal(withEnglishModel(), "en-GB").starts_with("Este computador não reconhece fala em en-GB."));
}

TEST(SpeechEngineChoice, whoHearsALanguageFollowsTheSameChoiceWithoutHearingAnything) {
    using speech::Hearer;
    // The same call goes through refusal() above, which catches TovikError, so Unserved has to
    // remain a kind of TovikError.
    EXPECT_THROW(speech::engine(Settings{}, "pt-BR"), speech::Unserved);
    Settings s = withEnglishModel();
    EXPECT_EQ(speech::hearer(s, "en-US"), Hearer::computer);
    EXPECT_EQ(speech::hearer(s, "pt-BR"), Hearer::none);
    s.url = "http://127.0.0.1:9";  // nobody listens: the answer does not depend on it
    EXPECT_EQ(speech::hearer(s, "pt-BR"), Hearer::server);
    // The server now takes en-US as well, although the local model could hear it.
    EXPECT_EQ(speech::hearer(s, "en-US"), Hearer::server);
    // A choice made for one language outranks the server address, and "nenhum" switches a language
    // off even with a server configured.
    s.engines["en-US"] = "pocketsphinx";
    s.engines["pt-BR"] = "nenhum";
    EXPECT_EQ(speech::hearer(s, "en-US"), Hearer::computer);
    EXPECT_EQ(speech::hearer(s, "pt-BR"), Hearer::none);
}

TEST(SpeechEngineChoice, aChosenEngineThatCannotRunSaysWhatIsMissing) {
    Settings s;
    s.engines["pt-BR"] = "pocketsphinx";
    // The sentence names the setting to fill in, with the tag in capitals and an underscore: pt-BR
    // becomes PT_BR.
    EXPECT_NE(refusal(s, "pt-BR").find("MERVEX_SPEECH_POCKETSPHINX_PT_BR"), std::string::npos);
    s.engines["pt-BR"] = "whisper";
    EXPECT_NE(refusal(s, "pt-BR").find("Indique o endereço do servidor"), std::string::npos);
    // With an address present, the next refusal can only come from the choice of "nenhum".
    s.url = "http://127.0.0.1:9";
    s.engines["pt-BR"] = "nenhum";
    EXPECT_NE(refusal(s, "pt-BR").find("MERVEX_SPEECH_ENGINE_PT_BR"), std::string::npos);
    // An engine name that is not known gets the general refusal; it does not fall back to the
    // server configured above.
    s.engines["pt-BR"] = "vosk";
    EXPECT_TRUE(refusal(s, "pt-BR").starts_with("Este computador não reconhece fala em pt-BR."));
}

TEST(SpeechEngineChoice, theChoiceFollowsTheSettings) {
    Settings s = withEnglishModel();
    EXPECT_TRUE(dynamic_cast<speech::PocketsphinxEngine*>(speech::engine(s, "en-US").get()));
    // A bare "en" is served by the model stored under en-US.
    EXPECT_TRUE(dynamic_cast<speech::PocketsphinxEngine*>(speech::engine(s, "en").get()));

    // A configured server hears every language nothing else was chosen for.
    s.url = "http://127.0.0.1:8080";
    EXPECT_TRUE(dynamic_cast<speech::ServerEngine*>(speech::engine(s, "pt-BR").get()));
    EXPECT_TRUE(dynamic_cast<speech::ServerEngine*>(speech::engine(s, "en-US").get()));

    // A choice stored under "en" also covers en-US, and wins over the server.
    s.engines["en"] = "pocketsphinx";
    EXPECT_TRUE(dynamic_cast<speech::PocketsphinxEngine*>(speech::engine(s, "en-US").get()));
    s.engines["pt-BR"] = "openai";
    // The tag is normalised before the lookup, so pt_BR finds the choice stored under pt-BR. The
    // engine is held in a variable because the raw pointer below is used after this statement.
    auto chosen = speech::engine(s, "pt_BR");
    auto* server = dynamic_cast<speech::ServerEngine*>(chosen.get());
    ASSERT_TRUE(server);
    EXPECT_EQ(server->endpoint(), "http://127.0.0.1:8080/v1/audio/transcriptions");
}

TEST(SpeechEngineChoice, endpointsFromABaseOrAFullAddress) {
    struct Case {
        speech::EngineKind kind;
        std::string url, endpoint;
    };
    using K = speech::EngineKind;
    // Only the missing part of the path is added: a trailing slash is not doubled, a base ending
    // in /v1 gains just /audio/transcriptions, and a full address stays as it is.
    const Case cases[] = {
        {K::whisper, "http://127.0.0.1:8080", "http://127.0.0.1:8080/inference"},
        {K::whisper, "http://127.0.0.1:8080/", "http://127.0.0.1:8080/inference"},
        {K::whisper, "http://h:1/inference", "http://h:1/inference"},
        {K::openai, "http://h:1", "http://h:1/v1/audio/transcriptions"},
        {K::openai, "https://api.example.test/v1", "https://api.example.test/v1/audio/transcriptions"},
        {K::openai, "http://h:1/v1/audio/transcriptions", "http://h:1/v1/audio/transcriptions"},
    };
    for (const auto& c : cases) {
        speech::ServerEngine engine({c.kind, c.url});
        EXPECT_EQ(engine.endpoint(), c.endpoint) << c.url;
    }
}

TEST(SpeechLanguage, canonicalFormsAndWhatAModelServes) {
    EXPECT_EQ(speech::canonicalLanguage("pt_br"), "pt-BR");
    EXPECT_EQ(speech::canonicalLanguage("PT-BR"), "pt-BR");
    // Case follows the part's role: language in lower case, script with a capital, region in
    // capitals.
    EXPECT_EQ(speech::canonicalLanguage("zh-hant-tw"), "zh-Hant-TW");
    EXPECT_EQ(speech::canonicalLanguage("EN"), "en");
    struct Case {
        const char *model, *asked;
        bool serves;
    };
    // A missing region on either side matches, so "en" serves en-GB and en-US serves "en". Two
    // different regions do not match, nor does a shared region under different languages, and an
    // empty model tag does not serve pt-BR.
    const Case cases[] = {
        {"en-US", "en-US", true}, {"en-US", "en_us", true}, {"en-US", "en", true},  {"en", "en-GB", true},
        {"en-US", "en-GB", false}, {"pt-BR", "pt-PT", false}, {"pt-BR", "es-BR", false}, {"", "pt-BR", false},
    };
    for (const auto& c : cases) EXPECT_EQ(speech::serves(c.model, c.asked), c.serves) << c.model << " / " << c.asked;
}

}  // namespace
}  // namespace tovik
