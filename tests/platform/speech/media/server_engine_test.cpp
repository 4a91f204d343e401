/*
 * Starts an HTTP server inside the test process and points a speech engine at it, to check the
 * upload it makes, the words it reads back and the sentence a failure becomes. A test sets the
 * status, the delay and the answer, then calls words(). The handler runs on server threads: it
 * records the request under the mutex, waits, and replies. Status and answer are read outside that
 * mutex, so a test has to set them before the call they are meant for.
 */
#include "document/tovik_error.h"
#include "platform/speech/server_engine.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

namespace tovik {
namespace {

using namespace std::chrono_literals;

// A transcription server on 127.0.0.1 that records what it was sent and
// answers what the test says.
class FakeServer : public ::testing::Test {
protected:
    struct Seen {
        std::string path, authorization;
        std::map<std::string, std::string> fields;  // every part but the file
        std::string file, fileName, fileType;
    };

    void SetUp() override {
        auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Seen seen;
            seen.path = request.path;
            seen.authorization = request.get_header_value("Authorization");
            for (const auto& [name, part] : request.files) {
                if (name == "file") {
                    seen.file = part.content;
                    seen.fileName = part.filename;
                    seen.fileType = part.content_type;
                } else {
                    seen.fields[name] = part.content;
                }
            }
            int index;
            std::chrono::milliseconds delay = delay_;
            {
                std::lock_guard lock(mutex_);
                // The arrival number is taken under the same lock as the push, so two requests at
                // once can't share one, and answer_ can find its own request at seen_[index].
                seen_.push_back(seen);
                index = int(seen_.size()) - 1;
                // The count goes up before the comparison, so the peak includes this request: with
                // two being answered, a third gives a peak of at least 3.
                mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
                if (delayFor_) delay = delayFor_(seen.file.size());
            }
            // A slow answer waits in small steps, so the server stops promptly.
            for (auto waited = 0ms; waited < delay && !closing_; waited += 10ms) std::this_thread::sleep_for(10ms);
            {
                std::lock_guard lock(mutex_);
                // Counted out before the reply is set. After the reply the client may send its
                // next piece at once, and a request still counted here would push the peak over
                // the limit a test checks.
                --atOnce_;
            }
            response.status = status_;
            // Called with the mutex free, because an answer_ may lock it to read seen_; std::mutex
            // is not recursive and would deadlock.
            response.set_content(answer_(index), "application/json");
        };
        server_.Post("/inference", handler);
        server_.Post("/v1/audio/transcriptions", handler);
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the loop runs is lost and the loop would never end.
        while (!server_.is_running()) std::this_thread::sleep_for(1ms);
    }
    void TearDown() override {
        // Set before the stop: join() waits for handlers still in their delay, up to five seconds
        // in some tests, and this flag ends that wait within about 10 ms.
        closing_ = true;
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Makes samples at 16 kHz: tone(0.5) holds 8000. The sine moves 0.1 radian a sample, about 255
    // Hz, and peaks at 0.25.
    static std::vector<float> tone(double seconds) {
        std::vector<float> samples(std::size_t(seconds * 16000));
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(0.25 * std::sin(i * 0.1));
        return samples;
    }

    static std::string sentence(speech::ServerEngine& engine, std::span<const float> samples) {
        try {
            engine.words(samples);
        } catch (const TovikError& error) {
            return error.what();
        }
        return "(no error)";
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    int status_ = 200;
    std::chrono::milliseconds delay_{0};
    std::function<std::chrono::milliseconds(std::size_t fileBytes)> delayFor_;
    int atOnce_ = 0, mostAtOnce_ = 0;  // requests being answered
    std::atomic<bool> closing_{false};
    std::function<std::string(int)> answer_ = [](int) { return std::string(R"({"text":"","segments":[]})"); };
};

// Three timed entries come back as two words. The full stop has no leading space and joins "dia",
// so the word runs from 0.5 to the stop's end at 0.85, and its confidence is the mean of 0.7 and
// 0.9, which is 0.8.
TEST_F(FakeServer, whisperGetsAWavFileAndGivesTimedWords) {
    answer_ = [](int) {
        return std::string(R"({"text":" Bom dia.","segments":[{"text":" Bom dia.","start":0,"end":1,"words":[
            {"word":" Bom","start":0.1,"end":0.4,"probability":0.9},{"word":" dia","start":0.5,"end":0.8,"probability":0.7},
            {"word":".","start":0.8,"end":0.85,"probability":0.9}]}]})");
    };
    speech::ServerEngine engine({speech::EngineKind::whisper, base(), "pt-BR"});
    auto words = engine.words(tone(1.0));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[1].text, "dia.");
    EXPECT_DOUBLE_EQ(words[1].start, 0.5);
    EXPECT_DOUBLE_EQ(words[1].end, 0.85);
    EXPECT_NEAR(*words[1].confidence, 0.8, 1e-9);

    ASSERT_EQ(seen_.size(), 1u);
    const Seen& s = seen_[0];
    EXPECT_EQ(s.path, "/inference");
    EXPECT_EQ(s.fields.at("response_format"), "verbose_json");
    EXPECT_EQ(s.fields.at("language"), "pt");
    EXPECT_FALSE(s.fields.contains("model"));
    EXPECT_EQ(s.authorization, "");
    EXPECT_EQ(s.fileName, "audio.wav");
    EXPECT_EQ(s.fileType, "audio/wav");
    // 16-bit mono WAV at 16 kHz: a 44-byte header and two bytes a sample.
    ASSERT_EQ(s.file.size(), 44u + 2 * 16000);
    EXPECT_EQ(s.file.substr(0, 4), "RIFF");
    EXPECT_EQ(s.file.substr(8, 8), "WAVEfmt ");
    // Bytes 24 and 25 are the low half of the little-endian sample rate: 0x80 + 0x3E * 256 = 128 +
    // 15872 = 16000. Without the unsigned casts 0x80 could be read as -128.
    EXPECT_EQ(std::uint8_t(s.file[24]) | std::uint8_t(s.file[25]) << 8, 16000);
}

TEST_F(FakeServer, openAiFormCarriesModelGranularityAndKey) {
    answer_ = [](int) { return std::string(R"({"text":"oi","words":[{"word":"oi","start":0.2,"end":0.4}]})"); };
    speech::ServerEngine::Options options{speech::EngineKind::openai, base() + "/v1", "en-US", "whisper-large"};
    options.apiKey = "chave";
    speech::ServerEngine engine(options);
    auto words = engine.words(tone(0.5));
    EXPECT_EQ(words, (std::vector<speech::Word>{{"oi", 0.2, 0.4, std::nullopt}}));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].path, "/v1/audio/transcriptions");
    EXPECT_EQ(seen_[0].fields.at("model"), "whisper-large");
    EXPECT_EQ(seen_[0].fields.at("timestamp_granularities[]"), "word");
    EXPECT_EQ(seen_[0].fields.at("response_format"), "verbose_json");
    EXPECT_EQ(seen_[0].fields.at("language"), "en");
    EXPECT_EQ(seen_[0].authorization, "Bearer chave");
}

TEST_F(FakeServer, longAudioGoesUpInPiecesAndTheirTimesAreShifted) {
    answer_ = [](int) { return std::string(R"({"words":[{"word":"x","start":0.1,"end":0.2}]})"); };
    speech::ServerEngine::Options options{speech::EngineKind::openai, base()};
    // 40000 samples with at most 16000 in a piece need at least three requests. More are allowed,
    // since a cut may fall before the limit.
    options.longest = 1.0;
    options.requests = 1;  // the pieces arrive in order, so each answer's shift is known
    speech::ServerEngine engine(options);
    auto words = engine.words(tone(2.5));
    ASSERT_GE(seen_.size(), 3u);
    ASSERT_EQ(words.size(), seen_.size());
    std::size_t sent = 0;
    for (std::size_t i = 0; i < seen_.size(); ++i) {
        // The server says 0.1 in every answer, so the expected start is 0.1 plus the seconds
        // already sent: after a first piece of 16000 samples the second word starts at 1.1.
        EXPECT_NEAR(words[i].start, 0.1 + double(sent) / 16000, 1e-9);
        std::size_t piece = (seen_[i].file.size() - 44) / 2;
        EXPECT_LE(piece, 16000u);
        sent += piece;
    }
    EXPECT_EQ(sent, 40000u);
}

TEST_F(FakeServer, piecesGoUpAFewAtOnceAndTheirWordsComeBackInOrder) {
    // Piece k holds k + 1 tenths of a second; the server names each answer
    // after the piece's length and answers the long ones first.
    std::vector<float> samples = tone(3.0);
    std::vector<speech::Piece> pieces;
    // The step adds the old k's length before k grows, so a piece begins where the last one ended:
    // 0 to 1600, 1600 to 4800, 4800 to 9600. The seven take 44800 samples of the 48000.
    for (std::size_t k = 0, at = 0; k < 7; at += (k + 1) * 1600, ++k) pieces.push_back({at, at + (k + 1) * 1600});
    answer_ = [this](int index) {
        std::lock_guard lock(mutex_);
        // Drops the header, then turns bytes into samples and samples into tenths: 12844 bytes are
        // 6400 samples, 4 tenths, so piece 3 is answered "p4".
        std::size_t tenths = (seen_[std::size_t(index)].file.size() - 44) / 2 / 1600;
        return R"({"words":[{"word":"p)" + std::to_string(tenths) + R"(","start":0.01,"end":0.02}]})";
    };
    // Integer division swallows the 44 header bytes, leaving the tenths: the shortest piece waits
    // 370 ms and the longest 190 ms, so answers can overtake one another.
    delayFor_ = [](std::size_t bytes) { return std::chrono::milliseconds(400 - int(bytes / 3200) * 30); };
    for (int requests : {1, 2, 3}) {
        // The peak is per run, while seen_ keeps growing over all three runs, which is why the
        // last check expects 21 requests.
        mostAtOnce_ = 0;
        speech::ServerEngine::Options options{speech::EngineKind::whisper, base()};
        options.requests = requests;
        speech::ServerEngine engine(options);
        std::vector<double> fractions;
        auto words = engine.words(samples, pieces, [&](std::string_view, double f) { fractions.push_back(f); });
        EXPECT_LE(mostAtOnce_, requests);
        ASSERT_EQ(words.size(), pieces.size()) << requests;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            EXPECT_EQ(words[k].text, "p" + std::to_string(k + 1)) << requests;
            EXPECT_NEAR(words[k].start, double(pieces[k].begin) / 16000 + 0.01, 1e-9);
        }
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
        ASSERT_FALSE(fractions.empty());
        EXPECT_EQ(fractions.back(), 1.0);
    }
    EXPECT_EQ(seen_.size(), 3 * pieces.size());
}

TEST_F(FakeServer, aFailedPieceStopsTheOthersAndIsTheError) {
    delay_ = 100ms;
    answer_ = [](int) { return std::string(R"({"words":[]})"); };
    std::vector<speech::Piece> pieces;
    for (std::size_t k = 0; k < 10; ++k) pieces.push_back({k * 1600, (k + 1) * 1600});
    status_ = 500;
    speech::ServerEngine engine({speech::EngineKind::whisper, base()});
    try {
        engine.words(tone(1.0), pieces);
        ADD_FAILURE() << "a refused piece returned words";
    } catch (const TovikError& error) {
        EXPECT_STREQ(error.what(), "O servidor de transcrição recusou o pedido (erro 500).");
    }
    // Fewer requests than the ten pieces show that a refusal kept later ones from being sent.
    EXPECT_LT(seen_.size(), pieces.size());
}

TEST_F(FakeServer, refusalsAndFailuresBecomeSentences) {
    speech::ServerEngine engine({speech::EngineKind::whisper, base(), "pt-BR"});
    auto samples = tone(0.2);

    status_ = 500;
    answer_ = [](int) { return std::string(R"({"error":{"message":"boom"}})"); };
    EXPECT_EQ(sentence(engine, samples), "O servidor de transcrição recusou o pedido (erro 500).");
    status_ = 401;
    EXPECT_EQ(sentence(engine, samples),
              "O servidor de transcrição recusou a chave de acesso (MERVEX_SPEECH_API_KEY).");
    // whisper.cpp reports its own failures with status 200.
    status_ = 200;
    answer_ = [](int) { return std::string(R"({"error":"failed to read WAV file"})"); };
    EXPECT_EQ(sentence(engine, samples), "O servidor de transcrição não conseguiu transcrever o áudio.");
    answer_ = [](int) { return std::string("not json"); };
    EXPECT_EQ(sentence(engine, samples), "O servidor de transcrição deu uma resposta que não se entende.");
    // Valid brackets nested 200000 deep: a parser that recurses without a limit would run out of
    // stack, so this has to end in the same sentence as broken JSON.
    answer_ = [](int) { return R"({"error":)" + std::string(200000, '[') + std::string(200000, ']') + "}"; };
    EXPECT_EQ(sentence(engine, samples), "O servidor de transcrição deu uma resposta que não se entende.");
    status_ = 500;
    EXPECT_EQ(sentence(engine, samples), "O servidor de transcrição recusou o pedido (erro 500).");
}

TEST_F(FakeServer, aServerThatDoesNotAnswerInTimeFails) {
    delay_ = 5000ms;
    speech::ServerEngine::Options options{speech::EngineKind::whisper, base()};
    options.timeout = 0.3;
    speech::ServerEngine engine(options);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(sentence(engine, tone(0.2)), "O servidor de transcrição demorou demais para responder.");
    // The answer would take 5 seconds, so ending in under 3 means the 0.3 second limit cut the
    // wait short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(FakeServer, aCancelledRequestEndsAtOnce) {
    delay_ = 5000ms;
    speech::ServerEngine engine({speech::EngineKind::whisper, base()});
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        // The flag flips 200 ms in, while the server is still holding the answer, so the cancel
        // has to break a request that is under way.
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    auto started = std::chrono::steady_clock::now();
    try {
        engine.words(tone(0.2), {}, &cancel);
        ADD_FAILURE() << "a cancelled request returned";
    } catch (const TovikError& error) {
        EXPECT_STREQ(error.what(), "Transcrição cancelada.");
    }
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(FakeServer, noServerAtTheAddressFails) {
    // Port 9 on loopback ("discard") has nothing listening here.
    speech::ServerEngine engine({speech::EngineKind::whisper, "http://127.0.0.1:9"});
    EXPECT_EQ(sentence(engine, tone(0.2)), "Não deu para conectar ao servidor de transcrição.");
}

}  // namespace
}  // namespace tovik
