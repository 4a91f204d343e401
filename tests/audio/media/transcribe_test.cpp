#include "audio/transcribe.h"
#include "document/tovik_error.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace tovik {
namespace {

namespace fs = std::filesystem;
using testing::MediaFolder;

const fs::path kRecordings = "/usr/share/pocketsphinx/test/data";

class Transcription : public MediaFolder {
protected:
    void SetUp() override {
        MediaFolder::SetUp();
        // Temporary files of the code under test land in the test's own folder.
        if (const char* old = std::getenv("TMPDIR")) oldTmp_ = old;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp_) setenv("TMPDIR", oldTmp_->c_str(), 1);
        else unsetenv("TMPDIR");
        MediaFolder::TearDown();
    }

    static Transcribe::Options english() {
        speech::Settings settings;
        settings.pocketsphinxModels["en-US"] = speech::packagedEnglishModel;
        return {settings, {}, nullptr};
    }

    // A headerless 16 kHz recording of the test data as a WAV file.
    fs::path recording(const std::string& name) {
        fs::path raw = kRecordings / name;
        EXPECT_TRUE(fs::exists(raw)) << raw << " comes with the package pocketsphinx-testdata";
        fs::path wav = folder_ / (fs::path(name).stem().string() + ".wav");
        testing::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "s16le", "-ar", "16000", "-ac", "1", "-i",
                      raw.string(), wav.string()});
        return wav;
    }

    std::size_t temporaryAudioFiles() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string().starts_with("mervex-audio-")) ++count;
        return count;
    }

    std::optional<std::string> oldTmp_;
};

TEST_F(Transcription, recordedSpeechBecomesOrderedTimedWords) {
    auto wav = recording("goforward.raw");
    const double duration = double(fs::file_size(kRecordings / "goforward.raw")) / 2 / 16000;
    auto words = Transcribe::words(wav, "en-US", english());

    std::vector<std::string> texts;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        texts.push_back(w.text);
        EXPECT_FALSE(w.text.empty());
        EXPECT_GE(w.start, 0);
        EXPECT_LT(w.start, w.end);
        EXPECT_LE(w.end, duration + 0.011);
        if (i > 0) { EXPECT_GE(w.start, words[i - 1].end - 1e-9); }
        ASSERT_TRUE(w.confidence);
        EXPECT_GE(*w.confidence, 0);
        EXPECT_LE(*w.confidence, 1);
        EXPECT_FALSE(w.file);
    }
    const std::vector<std::string> spoken{"go", "forward", "ten", "meters"};
    EXPECT_NE(std::search(texts.begin(), texts.end(), spoken.begin(), spoken.end()), texts.end())
        << ::testing::PrintToString(texts);
}

// Word-level edit distance of `b` from `a`, over the length of `a`.
double wordError(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return a.empty() ? double(!b.empty()) : double(row[b.size()]) / double(a.size());
}

template <class Words>
std::vector<std::string> textsOf(const Words& words) {
    std::vector<std::string> out;
    for (const auto& w : words) out.push_back(w.text);
    return out;
}

TEST_F(Transcription, aReadingHeardWholeAndInPiecesGivesTheSameWords) {
    // Five LibriVox readings back to back: about 25 s with the reader's own pauses.
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-loglevel", "error"};
    const char* ids[] = {"0870", "0880", "0890", "0920", "0930"};
    for (const char* id : ids) {
        fs::path reading = kRecordings / "librivox" / ("sense_and_sensibility_01_austen_64kb-" + std::string(id) + ".wav");
        ASSERT_TRUE(fs::exists(reading)) << reading << " comes with the package pocketsphinx-testdata";
        command.insert(command.end(), {"-i", reading.string()});
    }
    const fs::path book = folder_ / "leitura.wav";
    command.insert(command.end(), {"-filter_complex", "concat=n=5:v=0:a=1", book.string()});
    testing::run(command);

    const std::vector<float> samples = media::readAudio(book, {speech::sampleRate, 1});
    const double duration = double(samples.size()) / speech::sampleRate;
    auto engine = speech::engine(*english().settings, "en-US");
    const std::vector<speech::Piece> whole{{0, samples.size()}};
    const auto heardWhole = engine->words(samples, whole);
    ASSERT_GT(heardWhole.size(), 50u);

    // Short pieces, so there are many joints.
    const auto pieces = Transcribe::pieces(samples, 4, 20);
    ASSERT_GE(pieces.size(), 4u);
    std::vector<double> progress;
    const auto heardInPieces =
        engine->words(samples, pieces, [&](std::string_view, double f) { progress.push_back(f); });
    const double error = wordError(textsOf(heardWhole), textsOf(heardInPieces));
    EXPECT_LE(error, 0.05) << ::testing::PrintToString(textsOf(heardWhole)) << "\n"
                           << ::testing::PrintToString(textsOf(heardInPieces));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);

    // No cut falls inside a word heard whole (a frame of slack at each side).
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        const double cut = double(pieces[k].begin) / speech::sampleRate;
        for (const auto& w : heardWhole)
            EXPECT_FALSE(w.start + 0.02 < cut && cut < w.end - 0.02) << w.text << " cut at " << cut;
    }

    // The file transcribed: its pieces' words joined in order, inside the file.
    const auto words = Transcribe::words(book, "en-US", english());
    EXPECT_LE(wordError(textsOf(heardWhole), textsOf(words)), 0.05);
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_GE(words[i].start, 0);
        EXPECT_LE(words[i].start, words[i].end);
        EXPECT_LE(words[i].end, duration);
        if (i > 0) { EXPECT_GE(words[i].start, words[i - 1].end) << i; }
    }
}

TEST_F(Transcription, soundWithoutSpeechGivesNoWords) {
    auto file = make("silencio.wav", {"anullsrc=sample_rate=16000:channel_layout=mono"}, {"-t", "2"});
    EXPECT_TRUE(Transcribe::words(file, "en-US", english()).empty());
}

TEST_F(Transcription, aLanguageNoEngineServesFailsBeforeReadingTheAudio) {
    Transcribe::Options nothing{speech::Settings{}, {}, nullptr};
    try {
        Transcribe::words(folder_ / "nao-existe.mp4", "pt-BR", nothing);
        FAIL() << "transcribed pt-BR with no engine";
    } catch (const TovikError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Este computador não reconhece fala em pt-BR. "))
            << error.what();
        EXPECT_NE(std::string(error.what()).find("Configurações › Fala"), std::string::npos) << error.what();
    }
}

TEST_F(Transcription, theProjectsLanguageOrTheConfiguredOne) {
    speech::Settings settings;
    EXPECT_EQ(Transcribe::language(std::nullopt, settings), "pt-BR");
    EXPECT_EQ(Transcribe::language(std::string("en-US"), settings), "en-US");
    settings.language = "es-ES";
    EXPECT_EQ(Transcribe::language(std::nullopt, settings), "es-ES");
}

TEST_F(Transcription, extractedAudioIsAPrivateMonoFileRemovedWithItsOwner) {
    auto source = make("estereo.wav", {"sine=frequency=440:sample_rate=44100:duration=0.5"}, {"-ac", "2"});
    fs::path extracted;
    {
        auto file = Transcribe::extractAudio(source, 16000);
        extracted = file.path();
        ASSERT_TRUE(fs::exists(extracted));
        EXPECT_EQ(extracted.extension(), ".caf");
        EXPECT_EQ(extracted.parent_path(), folder_);
        struct stat info {};
        ASSERT_EQ(::stat(extracted.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(probed(extracted, "a:0", "sample_rate"), "16000");
        EXPECT_EQ(probed(extracted, "a:0", "channels"), "1");
        EXPECT_EQ(probed(extracted, "a:0", "codec_name"), "pcm_f32le");
        auto frames = std::stod(probed(extracted, "a:0", "duration")) * 16000;
        EXPECT_NEAR(frames, 8000, 80);
    }
    EXPECT_FALSE(fs::exists(extracted));
}

TEST_F(Transcription, aFailedExtractionLeavesNoFile) {
    auto movie = make("mudo.mp4", {"color=c=black:size=64x64:duration=1"}, {"-an", "-c:v", "libx264"});
    EXPECT_THROW(Transcribe::extractAudio(movie, 16000), TovikError);
    EXPECT_THROW(Transcribe::extractAudio(movie, 0), TovikError);
    EXPECT_EQ(temporaryAudioFiles(), 0u);
}

}  // namespace
}  // namespace tovik
