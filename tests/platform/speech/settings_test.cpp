/*
 * Checks how the speech settings are put together from built-in defaults, values stored in a
 * settings file, and environment variables, which win over the file. Tests store values through
 * Defaults in a temporary file, read them with Settings::load, and set variables to see which
 * value comes out.
 */
#include "platform/defaults/defaults.h"
#include "platform/speech/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tovik {
namespace {

namespace fs = std::filesystem;

class SpeechSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. Tests within one
        // process share the name, so TearDown has to remove the file.
        file_ = fs::temp_directory_path() / ("mervex-fala-" + std::to_string(::getpid()) + ".conf");
        // A variable inherited from the shell would otherwise override what a test stores.
        for (const char* name : kVariables) unsetenv(name);
    }
    void TearDown() override {
        for (const char* name : kVariables) unsetenv(name);
        // A missing file is no error for remove, so a test that stores nothing needs no special
        // case.
        fs::remove(file_);
    }
    // Each variable a test sets has to be listed here: setenv changes the whole process, and a
    // name left out would reach the tests that run later.
    static constexpr const char* kVariables[] = {
        "MERVEX_SPEECH_LANGUAGE", "MERVEX_SPEECH_URL",        "MERVEX_SPEECH_SERVER",
        "MERVEX_SPEECH_MODEL",    "MERVEX_SPEECH_TIMEOUT",    "MERVEX_SPEECH_API_KEY",
        "MERVEX_SPEECH_ENGINE_PT_BR", "MERVEX_SPEECH_POCKETSPHINX_ES", "MERVEX_SPEECH_WHISPER_FALLBACK",
        "MERVEX_SPEECH_WHISPER_TOKENS"};
    fs::path file_;
};

TEST_F(SpeechSettings, defaultsWithNothingSet) {
    auto s = speech::Settings::load(Defaults(file_));
    EXPECT_EQ(s.language, "pt-BR");
    EXPECT_FALSE(s.url);
    EXPECT_EQ(s.server, speech::EngineKind::whisper);
    EXPECT_EQ(s.model, "whisper-1");
    EXPECT_FALSE(s.apiKey);
    EXPECT_FALSE(s.timeout);
    EXPECT_EQ(s.requests, 2);
    EXPECT_TRUE(s.engines.empty());
}

TEST_F(SpeechSettings, storedValuesAndTheEnvironmentThatOverridesThem) {
    {
        Defaults d(file_);
        d.setText("fala/idioma", "en-US");
        d.setText("fala/url", "http://127.0.0.1:8080");
        d.setText("fala/servidor", "openai");
        d.setNumber("fala/tempoLimite", 45);
        d.setText("fala/motor/pt-BR", "whisper");
        // Written with an underscore but looked up below as "en-US": load has to bring both
        // spellings to one key.
        d.setText("fala/motor/en_US", "pocketsphinx");
        d.setText("fala/pocketsphinx/es", "/modelos/es");
        d.sync();
    }
    auto stored = speech::Settings::load(Defaults(file_));
    EXPECT_EQ(stored.language, "en-US");
    EXPECT_EQ(stored.url, "http://127.0.0.1:8080");
    EXPECT_EQ(stored.server, speech::EngineKind::openai);
    EXPECT_EQ(stored.timeout, 45);
    // A value out of range is clamped, not refused: 1e300 comes back as 3600 and 0.001 as 1.
    for (auto [written, read] : {std::pair{1e300, 3600.0}, std::pair{0.001, 1.0}}) {
        Defaults(file_).setNumber("fala/tempoLimite", written);
        EXPECT_EQ(speech::Settings::load(Defaults(file_)).timeout, read) << written;
    }
    // Replaces the 0.001 that the loop above left in the file.
    Defaults(file_).setNumber("fala/tempoLimite", 45);
    // The count is held between 1 and 16, so 0 becomes 1 and 500 becomes 16, while 3 passes
    // unchanged.
    for (auto [written, read] : {std::pair{3.0, 3}, std::pair{0.0, 1}, std::pair{500.0, 16}}) {
        Defaults(file_).setNumber("fala/pedidos", written);
        EXPECT_EQ(speech::Settings::load(Defaults(file_)).requests, read) << written;
    }
    EXPECT_EQ(stored.engines.at("pt-BR"), "whisper");
    EXPECT_EQ(stored.engines.at("en-US"), "pocketsphinx");
    EXPECT_EQ(stored.pocketsphinxModels.at("es"), "/modelos/es");

    setenv("MERVEX_SPEECH_LANGUAGE", "es-ES", 1);
    setenv("MERVEX_SPEECH_URL", "http://127.0.0.1:9000", 1);
    // The variable's name spells the language PT_BR, yet its value has to land on the key "pt-BR"
    // and replace the stored "whisper".
    setenv("MERVEX_SPEECH_ENGINE_PT_BR", "openai", 1);
    setenv("MERVEX_SPEECH_POCKETSPHINX_ES", "/outro/es", 1);
    setenv("MERVEX_SPEECH_API_KEY", "segredo", 1);
    auto overridden = speech::Settings::load(Defaults(file_));
    EXPECT_EQ(overridden.language, "es-ES");
    EXPECT_EQ(overridden.url, "http://127.0.0.1:9000");
    EXPECT_EQ(overridden.engines.at("pt-BR"), "openai");
    EXPECT_EQ(overridden.pocketsphinxModels.at("es"), "/outro/es");
    EXPECT_EQ(overridden.apiKey, "segredo");
}

TEST_F(SpeechSettings, theInProcessModelDecodesBrieflyOnlyWhenTheEnvironmentSaysSo) {
    auto s = speech::Settings::load(Defaults(file_));
    EXPECT_TRUE(s.whisperFallback);
    EXPECT_EQ(s.whisperTokens, 0);
    // Of the states tried here only "0" turns the fallback off; unset and "1" both leave it on.
    setenv("MERVEX_SPEECH_WHISPER_FALLBACK", "0", 1);
    EXPECT_FALSE(speech::Settings::load(Defaults(file_)).whisperFallback);
    setenv("MERVEX_SPEECH_WHISPER_FALLBACK", "1", 1);
    EXPECT_TRUE(speech::Settings::load(Defaults(file_)).whisperFallback);
    // A window holds at most 448 tokens; what is no count leaves whisper's own limit.
    for (auto [written, read] : {std::pair{"32", 32}, std::pair{"100000", 448}, std::pair{"-5", 0}, std::pair{"muitos", 0}}) {
        // The two ends differ: 100000 is cut to 448, but -5 is not raised to 1. It gives 0, as
        // does a word, and 0 is also the value when the variable is unset.
        setenv("MERVEX_SPEECH_WHISPER_TOKENS", written, 1);
        EXPECT_EQ(speech::Settings::load(Defaults(file_)).whisperTokens, read) << written;
    }
}

TEST_F(SpeechSettings, theServerKeyIsNeverReadFromStoredSettings) {
    {
        // Neither stored name may reach apiKey, which the test above fills from
        // MERVEX_SPEECH_API_KEY.
        Defaults d(file_);
        d.setText("fala/chave", "guardada");
        d.setText("fala/apiKey", "guardada");
        d.sync();
    }
    EXPECT_FALSE(speech::Settings::load(Defaults(file_)).apiKey);
}

}  // namespace
}  // namespace tovik
