#include "document/tovik_error.h"
#include "platform/speech/pocketsphinx_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include <unistd.h>

namespace tovik {
namespace {

namespace fs = std::filesystem;

const fs::path kData = "/usr/share/pocketsphinx/test/data";

// Samples of a headerless s16le 16 kHz recording, or of the data chunk of a
// 16-bit WAV file of the test data.
std::vector<float> recording(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file << " comes with the package pocketsphinx-testdata";
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t at = file.extension() == ".wav" ? 44 : 0;
    std::vector<float> samples;
    for (; at + 1 < bytes.size(); at += 2) {
        auto v = std::int16_t(std::uint16_t(std::uint8_t(bytes[at])) | std::uint16_t(std::uint8_t(bytes[at + 1])) << 8);
        samples.push_back(float(v) / 32768.0f);
    }
    return samples;
}

speech::PocketsphinxEngine english(int threads = 0) {
    auto model = speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel);
    EXPECT_TRUE(model) << "the package pocketsphinx-en-us";
    return speech::PocketsphinxEngine(*model, threads);
}

std::vector<std::string> texts(const std::vector<speech::Word>& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(w.text);
    return out;
}

TEST(SpeechPocketsphinx, thePackagedModelIsFoundWholeAndWithoutThePhoneModel) {
    auto model = speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->acoustic, speech::packagedEnglishModel / "en-us");
    EXPECT_EQ(model->language, speech::packagedEnglishModel / "en-us.lm.bin");
    EXPECT_EQ(model->dictionary, speech::packagedEnglishModel / "cmudict-en-us.dict");
    // The acoustic folder alone is not a model.
    EXPECT_FALSE(speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel / "en-us"));
}

TEST(SpeechPocketsphinx, goForwardTenMeters) {
    auto samples = recording(kData / "goforward.raw");
    auto engine = english();
    double last = 0;
    auto words = engine.words(samples, [&](std::string_view, double f) { last = f; });
    auto said = texts(words);
    const std::vector<std::string> spoken{"go", "forward", "ten", "meters"};
    EXPECT_NE(std::search(said.begin(), said.end(), spoken.begin(), spoken.end()), said.end())
        << ::testing::PrintToString(said);
    EXPECT_DOUBLE_EQ(last, 1.0);
    for (const auto& w : words) EXPECT_LE(w.end, double(samples.size()) / 16000 + 0.011);
    // With the kept decoders freed, the next call loads one again and hears the same.
    speech::releaseKept();
    EXPECT_EQ(texts(engine.words(samples)), said);
    // A decoder loaded ahead, still loading when the call starts, hears the same.
    speech::releaseKept();
    engine.prepare(3);
    EXPECT_EQ(texts(engine.words(samples)), said);
    speech::releaseKept();
    // Waiting for the loads ahead leaves every decoder loaded and idle;
    // with none loading, the wait ends at once.
    speech::waitForLoads();
    engine.prepare(2);
    speech::waitForLoads();
    EXPECT_EQ(speech::releaseKept(), 2u);
    speech::waitForLoads();
}

// Five readings one after another with a second of silence between: about
// 30 s, so at least two utterances on two decoders. `starts`: where each begins.
std::vector<float> fiveReadings(std::vector<double>* starts = nullptr) {
    std::vector<float> samples;
    for (const char* id : {"0870", "0880", "0890", "0920", "0930"}) {
        if (starts) starts->push_back(double(samples.size()) / 16000);
        auto part = recording(kData / "librivox" / ("sense_and_sensibility_01_austen_64kb-" + std::string(id) + ".wav"));
        samples.insert(samples.end(), part.begin(), part.end());
        samples.insert(samples.end(), 16000, 0.0f);
    }
    return samples;
}

TEST(SpeechPocketsphinx, utterancesDecodedInParallelComeBackInAudioOrder) {
    std::vector<double> starts;
    const std::vector<float> samples = fiveReadings(&starts);
    auto words = english(2).words(samples);
    ASSERT_GT(words.size(), 40u);
    for (std::size_t i = 1; i < words.size(); ++i) EXPECT_GE(words[i].start, words[i - 1].end - 1e-9) << i;
    // "himself" ends the last reading, and is heard after it starts.
    auto said = texts(words);
    auto himself = std::find(said.begin(), said.end(), "himself");
    ASSERT_NE(himself, said.end()) << ::testing::PrintToString(said);
    EXPECT_GT(words[std::size_t(himself - said.begin())].start, starts.back());
}

// A call in the background, begun while another holds every decoder,
// loads none of its own: it hears on those the other has done with, and
// both hear what they hear alone.
TEST(SpeechPocketsphinx, aBackgroundCallWaitsForTheDecodersOfTheCallBeforeIt) {
    const std::vector<float> first = fiveReadings();
    const std::vector<float> second = recording(kData / "goforward.raw");
    auto model = speech::PocketsphinxEngine::Model::find(speech::packagedEnglishModel);
    ASSERT_TRUE(model);
    speech::PocketsphinxEngine waited(*model, 2), background(*model, 2, 5);
    speech::releaseKept();
    const auto firstAlone = texts(waited.words(first));
    const auto secondAlone = texts(background.words(second));
    EXPECT_EQ(speech::releaseKept(), 2u);

    std::atomic<bool> begun{false};
    std::vector<std::string> secondBeside;
    std::thread beside([&] {
        while (!begun.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        secondBeside = texts(background.words(second));
    });
    const auto firstBeside = texts(waited.words(first, [&](std::string_view, double) { begun = true; }));
    beside.join();
    EXPECT_EQ(firstBeside, firstAlone);
    EXPECT_EQ(secondBeside, secondAlone);
    EXPECT_EQ(speech::releaseKept(), 2u) << "the call in the background loaded decoders of its own";
}

// Decoders load with the dictionary's entries for the language model's words
// once a first call has kept them in the cache, and hear exactly the same.
TEST(SpeechPocketsphinx, theLexiconKeptInTheCacheHearsWhatTheWholeDictionaryHears) {
    const fs::path cache = fs::temp_directory_path() / ("lexicon-" + std::to_string(::getpid()));
    fs::remove_all(cache);
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string previous = before ? before : "";
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    const std::vector<float> samples = fiveReadings();
    auto engine = english(3);
    speech::releaseKept();
    const auto whole = engine.words(samples);
    std::vector<fs::path> kept;
    for (const auto& entry : fs::recursive_directory_iterator(cache))
        if (entry.path().extension() == ".dict") kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "the first call keeps the lexicon";
    auto lines = [](const fs::path& file) {
        std::ifstream in(file);
        return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
    };
    const auto all = lines(speech::packagedEnglishModel / "cmudict-en-us.dict"), lexicon = lines(kept.front());
    EXPECT_GT(lexicon, all / 2);
    EXPECT_LT(lexicon, all * 2 / 3) << "the packaged dictionary holds 134,000 entries, 79,000 of them in its model";

    speech::releaseKept();
    const auto heard = engine.words(samples);
    ASSERT_EQ(heard.size(), whole.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].text, whole[i].text) << i;
        EXPECT_EQ(heard[i].start, whole[i].start) << i;
        EXPECT_EQ(heard[i].end, whole[i].end) << i;
        EXPECT_EQ(heard[i].confidence, whole[i].confidence) << i;
    }
    speech::releaseKept();
    if (before) ::setenv("XDG_CACHE_HOME", previous.c_str(), 1);
    else ::unsetenv("XDG_CACHE_HOME");
    fs::remove_all(cache);
}

// Samples in memory that note every read.
class NotedReads final : public speech::Samples {
public:
    explicit NotedReads(std::vector<float> samples) : samples_(std::move(samples)) {}
    std::size_t size() const override { return samples_.size(); }
    std::vector<float> read(std::size_t begin, std::size_t end, const std::atomic<bool>* stop) const override {
        {
            std::lock_guard lock(mutex_);
            reads_.emplace_back(begin, end);
        }
        return speech::SamplesInMemory(samples_).read(begin, end, stop);
    }
    std::vector<std::pair<std::size_t, std::size_t>> reads() const {
        std::lock_guard lock(mutex_);
        return reads_;
    }

private:
    std::vector<float> samples_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::size_t, std::size_t>> reads_;
};

TEST(SpeechPocketsphinx, aPieceHearsTheAudioOfThePiecesItTouchesAndNoneBetweenPiecesApart) {
    const NotedReads samples(fiveReadings());
    constexpr std::size_t second = 16000, context = 3 * second / 2;
    // 6–8 s is left out; the last two pieces touch at 14 s.
    const std::vector<speech::Piece> pieces{{0, 6 * second}, {8 * second, 14 * second}, {14 * second, 20 * second}};
    EXPECT_FALSE(english(2).words(samples, pieces).empty());
    const auto reads = samples.reads();
    for (const auto& heard :
         {std::pair{std::size_t(0), 6 * second}, std::pair{8 * second, 14 * second + context},
          std::pair{14 * second - context, 20 * second}})
        EXPECT_NE(std::find(reads.begin(), reads.end(), heard), reads.end())
            << heard.first << "–" << heard.second << " not in " << ::testing::PrintToString(reads);
}

TEST(SpeechPocketsphinx, aCancelledRunStopsItsWorkersAndReturnsNoWords) {
    std::vector<float> samples;
    auto part = recording(kData / "goforward.raw");
    for (int i = 0; i < 20; ++i) samples.insert(samples.end(), part.begin(), part.end());
    std::atomic<bool> cancel{false};
    std::atomic<int> calls{0};
    auto engine = english(2);
    try {
        engine.words(samples, [&](std::string_view, double) {
            ++calls;
            cancel = true;
        }, &cancel);
        FAIL() << "a cancelled run returned";
    } catch (const TovikError& error) {
        EXPECT_STREQ(error.what(), "Transcrição cancelada.");
    }
    int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(calls.load(), after) << "a callback came after the call returned";
}

}  // namespace
}  // namespace tovik
