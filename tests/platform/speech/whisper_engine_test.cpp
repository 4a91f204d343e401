#include "document/tovik_error.h"
#include "platform/speech/speech.h"
#include "platform/speech/whisper_engine.h"
#include "platform/speech/whisper_model_file.h"
#include "tiny_whisper_allowed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace tovik {
namespace {

namespace fs = std::filesystem;
using speech::Piece;
using speech::Word;

class WhisperEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = fs::temp_directory_path() / ("mervex-whisper-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        testing::allowTinyWhisper(tiny());
        testing::writeTinyWhisper(model(), tiny());
        testing::TinyWhisper english = tiny();
        english.language = "en";
        testing::writeTinyWhisper(folder_ / "en.bin", english);
    }
    static void TearDownTestSuite() {
        speech::releaseWhisperModel();
        fs::remove_all(folder_);
    }
    static fs::path model() { return folder_ / "pt.bin"; }
    // The suite's model, at a tenth of the writer's default cost. About a
    // word a second, as in speech: at the default the end of text seldom
    // wins and each piece is decoded to whisper's limit of tokens. One head
    // in the encoder: its attention over 1500 frames is most of a pass, and
    // costs by the number of heads.
    static testing::TinyWhisper tiny() {
        testing::TinyWhisper m;
        m.endWeight = 8.25f;
        m.audioHeads = 1;
        return m;
    }

    // Bursts of noise shaped like syllables, with pauses.
    static std::vector<float> speechLike(double seconds, unsigned seed = 3) {
        std::mt19937 random(seed);
        std::normal_distribution<float> noise(0, 0.2f);
        std::vector<float> out(std::size_t(seconds * speech::sampleRate));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / speech::sampleRate;
            const double envelope = std::max(0.0, std::sin(t * 2 * M_PI * 2.5));
            out[i] = float(envelope) * (noise(random) + 0.3f * float(std::sin(t * 2 * M_PI * 180)));
        }
        return out;
    }

    static speech::WhisperEngine engine(int workers, bool checkLanguage = true) {
        speech::WhisperEngine::Options options;
        options.model = model();
        options.language = "pt-BR";
        options.workers = workers;
        options.threads = workers;
        options.fallback = false;
        options.checkLanguage = checkLanguage;
        return speech::WhisperEngine(options);
    }

    static inline fs::path folder_;
};

TEST_F(WhisperEngineTest, piecesHeardAtOnceGiveOrderedWordsInsideTheirPiecesAsOneAtATimeDoes) {
    const std::vector<float> samples = speechLike(24);
    const std::vector<Piece> pieces{{0, 8 * 16000}, {8 * 16000, 15 * 16000}, {16 * 16000, 24 * 16000}};
    std::vector<double> told;
    // The language check has tests of its own: here it would only add a
    // whole encoder pass to each call.
    auto together = engine(3, false).words(samples, pieces, [&](std::string_view, double f) { told.push_back(f); });
    ASSERT_FALSE(together.empty());
    for (const Word& w : together) {
        EXPECT_FALSE(w.text.empty());
        EXPECT_EQ(w.text.find_first_of(" \t\n"), std::string::npos) << w.text;
        EXPECT_LE(w.start, w.end);
        ASSERT_TRUE(w.confidence);
        const bool inside = std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) {
            return w.start >= double(p.begin) / 16000 && w.end <= double(p.end) / 16000;
        });
        EXPECT_TRUE(inside) << w.text << " " << w.start << "–" << w.end;
    }
    for (std::size_t i = 1; i < together.size(); ++i) EXPECT_LE(together[i - 1].start, together[i].start);
    EXPECT_EQ(told.back(), 1.0);
    // Each piece is heard on its own, so the worker that heard it changes nothing.
    EXPECT_EQ(engine(1, false).words(samples, pieces), together);
}

TEST_F(WhisperEngineTest, shortAndSilentAudioGiveAnAnswerWithoutWordsOutsideIt) {
    for (const std::vector<float>& samples : {std::vector<float>(16000, 0.0f), speechLike(1), std::vector<float>(800)}) {
        const auto words = engine(1).words(samples);
        for (const Word& w : words) EXPECT_LE(w.end, double(samples.size()) / 16000 + 1e-9);
    }
    EXPECT_TRUE(engine(1).words(std::vector<float>{}).empty());
}

TEST_F(WhisperEngineTest, aCancelStopsTheCallAndNothingIsReturned) {
    const std::vector<float> samples = speechLike(58);
    std::atomic<bool> cancel{false};
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        cancel = true;
    });
    try {
        engine(2).words(samples, {}, &cancel);
        FAIL() << "not cancelled";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Transcrição cancelada.");
    }
}

TEST_F(WhisperEngineTest, theLanguageHeardIsTheModelsOwnGuess) {
    const std::vector<float> samples = speechLike(5);
    EXPECT_EQ(speech::whisperLanguage(folder_ / "en.bin", samples, 2).code, "en");
    const auto heard = speech::whisperLanguage(model(), samples, 2);
    EXPECT_EQ(heard.code, "pt");
    EXPECT_GT(heard.probability, 0.5);
    EXPECT_TRUE(speech::whisperLanguage(model(), std::vector<float>(100), 2).code.empty());
}

TEST_F(WhisperEngineTest, speechPlainlyInAnotherLanguageStopsBeforeAnyWordWithOneSentence) {
    speech::WhisperEngine::Options options;
    options.model = folder_ / "en.bin";
    options.language = "pt-BR";
    options.workers = options.threads = 2;
    options.fallback = false;  // random weights: every piece would be decoded again
    try {
        speech::WhisperEngine(options).words(speechLike(12));
        FAIL() << "heard in the wrong language";
    } catch (const speech::WrongLanguage& e) {
        EXPECT_STREQ(e.what(), "A fala parece estar em inglês, não em português. Mudar o idioma do projeto?");
        EXPECT_EQ(e.heard(), "en");
    }
    // Under five seconds the guess does not stop anything.
    EXPECT_NO_THROW(speech::WhisperEngine(options).words(speechLike(3)));
    options.language = "en-US";
    EXPECT_NO_THROW(speech::WhisperEngine(options).words(speechLike(12)));
}

TEST_F(WhisperEngineTest, aTokenCapEndsTheWindowOfAModelThatNeverEndsItsText) {
    // The end-of-text token never wins here: uncapped, the window runs on to
    // whisper's own limit, half the text context (a short one: 48 tokens).
    testing::TinyWhisper endless = tiny();
    endless.endWeight = -8;
    endless.textContext = 96;
    testing::allowTinyWhisper(endless);
    const fs::path file = folder_ / "sem-fim.bin";
    testing::writeTinyWhisper(file, endless);
    speech::WhisperEngine::Options options;
    options.model = file;
    options.language = "pt-BR";
    options.workers = options.threads = 1;
    options.fallback = false;
    options.checkLanguage = false;
    const std::vector<float> samples = speechLike(8);
    const std::vector<Piece> piece{{0, samples.size()}};
    const std::size_t whole = speech::WhisperEngine(options).words(samples, piece).size();
    options.maxTokens = 6;
    const std::size_t capped = speech::WhisperEngine(options).words(samples, piece).size();
    EXPECT_GT(whole, 30u);
    EXPECT_GT(capped, 0u);
    EXPECT_LE(capped, 7u);  // the token that reaches the cap is kept
}

TEST_F(WhisperEngineTest, aFileThatIsNoWhisperModelIsRefusedBeforeTheLibrarySeesIt) {
    // Each broken file is the suite's model copied and then cut, patched or
    // lengthened where it lies: the model is megabytes, the changes a few bytes.
    const auto size = fs::file_size(model());
    const auto cut = [](std::uintmax_t length) { return [=](const fs::path& f) { fs::resize_file(f, length); }; };
    const auto patch = [](std::streamoff at, std::string bytes) {
        return [=](const fs::path& f) {
            std::fstream(f, std::ios::binary | std::ios::in | std::ios::out).seekp(at).write(bytes.data(),
                                                                                           std::streamsize(bytes.size()));
        };
    };
    const std::int32_t huge = 1 << 20;
    const std::string hugeBytes(reinterpret_cast<const char*>(&huge), 4);
    std::string lastTensorEnd(400, '\0');
    std::ifstream(model(), std::ios::binary).seekg(std::streamoff(size - 400)).read(lastTensorEnd.data(), 400);
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases{
        {"empty", cut(0)},
        {"truncated in the header", cut(30)},
        {"truncated in the weights", cut(size / 2)},
        {"one byte short", cut(size - 1)},
        {"another format", [&](const fs::path& f) { cut(2004)(f), patch(0, "GGUF")(f); }},
        {"wrong magic", patch(0, "G")},
        {"impossible dimensions", patch(12, hugeBytes)},
        {"bytes after the last tensor", [&](const fs::path& f) {
             std::ofstream(f, std::ios::binary | std::ios::app) << lastTensorEnd;
         }},
    };
    for (const auto& [name, make] : cases) {
        const fs::path file = folder_ / "broken.bin";
        fs::copy_file(model(), file, fs::copy_options::overwrite_existing);
        make(file);
        auto run = [&] {
            auto e = engine(1);
            speech::WhisperEngine::Options options;
            options.model = file;
            speech::WhisperEngine(options).words(speechLike(2));
        };
        try {
            run();
            ADD_FAILURE() << name << ": loaded";
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), speech::kWhisperModelRefused) << name;
        }
    }
    try {
        speech::checkWhisperModel(folder_ / "absent.bin");
        ADD_FAILURE() << "an absent file was read";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Não encontrei o modelo do reconhecimento de fala.");
    }
    EXPECT_TRUE(speech::checkWhisperModel(model()).multilingual);
}

// Only the sizes the program offers load: base and small, whole and of the
// size their dimensions give. Every other set of dimensions, a published
// one or one changed in a single field, is refused from its header, before
// a weight is read. The files are sparse: holes where the weights go.
TEST_F(WhisperEngineTest, onlyTheOfferedModelSizesPassTheCheck) {
    auto refusal = [](const fs::path& file) -> std::string {
        try {
            speech::checkWhisperModel(file);
            return "";
        } catch (const TovikError& e) {
            EXPECT_STREQ(e.what(), speech::kWhisperModelRefused) << file;
            return e.detail();
        }
    };
    const fs::path file = folder_ / "tamanho.bin";
    for (testing::TinyWhisper offered : {testing::TinyWhisper::base(), testing::TinyWhisper::small()}) {
        offered.hollow = true;
        testing::writeTinyWhisper(file, offered);
        EXPECT_EQ(refusal(file), "") << offered.audioState;
        // Twice the size, or a header alone, is told from the size; a byte
        // more, once read through.
        const auto size = fs::file_size(file);
        fs::resize_file(file, size + 1);
        EXPECT_NE(refusal(file), "") << offered.audioState;
        fs::resize_file(file, 2 * size);
        EXPECT_NE(refusal(file).find("onde as suas dimensões dão"), std::string::npos) << offered.audioState;
        fs::resize_file(file, 70000);  // past the vocabulary, into the first tensor
        EXPECT_NE(refusal(file).find("onde as suas dimensões dão"), std::string::npos) << offered.audioState;
    }

    using D = speech::WhisperDimensions;
    const D base = speech::publishedDimensions(speech::WhisperSize::base);
    const std::vector<std::pair<const char*, D>> refused{
        {"tiny", {51865, 1500, 384, 6, 4, 448, 384, 6, 4, 80}},
        {"medium", {51865, 1500, 1024, 16, 24, 448, 1024, 16, 24, 80}},
        {"large", {51865, 1500, 1280, 20, 32, 448, 1280, 20, 32, 80}},
        {"large-v3", {51866, 1500, 1280, 20, 32, 448, 1280, 20, 32, 128}},
        {"small.en", {51864, 1500, 768, 12, 12, 448, 768, 12, 12, 80}},
        {"base, small's layers", {51865, 1500, 512, 8, 12, 448, 512, 8, 12, 80}},
        {"vocabulary", {51864, 1500, 512, 8, 6, 448, 512, 8, 6, 80}},
        {"audio context", {51865, 3000, 512, 8, 6, 448, 512, 8, 6, 80}},
        {"audio width", {51865, 1500, 1280, 8, 6, 448, 512, 8, 6, 80}},
        {"audio heads", {51865, 1500, 512, 16, 6, 448, 512, 8, 6, 80}},
        {"audio layers", {51865, 1500, 512, 8, 32, 448, 512, 8, 6, 80}},
        {"text context", {51865, 1500, 512, 8, 6, 4096, 512, 8, 6, 80}},
        {"text width", {51865, 1500, 512, 8, 6, 448, 768, 8, 6, 80}},
        {"text heads", {51865, 1500, 512, 8, 6, 448, 512, 4, 6, 80}},
        {"text layers", {51865, 1500, 512, 8, 6, 448, 512, 8, 7, 80}},
        {"mels", {51865, 1500, 512, 8, 6, 448, 512, 8, 6, 128}},
    };
    for (const auto& [name, d] : refused) {
        ASSERT_NE(d, base) << name;
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            for (std::int32_t v : {0x67676d6c, d.vocab, d.audioContext, d.audioState, d.audioHeads, d.audioLayers,
                                   d.textContext, d.textState, d.textHeads, d.textLayers, d.mels, 1})
                out.write(reinterpret_cast<const char*>(&v), 4);
        }
        EXPECT_NE(refusal(file).find("dimensões de nenhum modelo oferecido"), std::string::npos) << name;
    }
}

TEST_F(WhisperEngineTest, theDownloadedModelHearsEveryLanguageWhisperKnowsUnlessAServerIsSet) {
    speech::Settings s;
    try {
        speech::engine(s, "pt-BR");
        ADD_FAILURE() << "served without a model";
    } catch (const speech::Unserved& e) {
        EXPECT_TRUE(e.downloadable());
    }
    s.whisperModel = model();
    EXPECT_NE(dynamic_cast<speech::WhisperEngine*>(speech::engine(s, "pt-BR").get()), nullptr);
    EXPECT_NE(dynamic_cast<speech::WhisperEngine*>(speech::engine(s, "en-US").get()), nullptr);
    EXPECT_EQ(speech::hearer(s, "ja-JP"), speech::Hearer::computer);
    EXPECT_EQ(speech::hearer(s, "tlh"), speech::Hearer::none);
    s.url = "http://127.0.0.1:9";
    EXPECT_EQ(speech::hearer(s, "pt-BR"), speech::Hearer::server);
    s.engines["pt-BR"] = "whisper-local";
    EXPECT_EQ(speech::hearer(s, "pt-BR"), speech::Hearer::computer);
}

}  // namespace
}  // namespace tovik
