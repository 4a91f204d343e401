#include "audio/silence.h"
#include "audio/speech_audio.h"
#include "audio/transcribe.h"
#include "document/tovik_error.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_fixture.h"
#include "platform/speech/whisper_engine.h"
#include "child_peak.h"
#include "tiny_whisper_allowed.h"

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

// Five LibriVox readings back to back: about 25 s with the reader's own
// pauses, and `pause` seconds of silence after each, in `name` (its
// extension says the format; `extra` goes before it).
fs::path reading(const fs::path& folder, const std::string& name, const std::vector<std::string>& extra = {},
                 int pause = 0) {
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    const char* ids[] = {"0870", "0880", "0890", "0920", "0930"};
    std::string graph;
    for (const char* id : ids) {
        fs::path part = kRecordings / "librivox" / ("sense_and_sensibility_01_austen_64kb-" + std::string(id) + ".wav");
        EXPECT_TRUE(fs::exists(part)) << part << " comes with the package pocketsphinx-testdata";
        const std::string k = std::to_string(command.size() / 2 - 2);
        command.insert(command.end(), {"-i", part.string()});
        graph += "[" + k + "]apad=pad_dur=" + std::to_string(pause) + "[a" + k + "];";
    }
    const fs::path book = folder / name;
    const std::string concat = "concat=n=5:v=0:a=1";
    command.insert(command.end(), {"-filter_complex", pause > 0 ? graph + "[a0][a1][a2][a3][a4]" + concat : concat});
    command.insert(command.end(), extra.begin(), extra.end());
    command.push_back(book.string());
    testing::run(command);
    return book;
}

TEST_F(Transcription, aReadingHeardWholeAndInPiecesGivesTheSameWords) {
    const fs::path book = reading(folder_, "leitura.wav");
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

TEST_F(Transcription, theInsideOfLongPausesIsLeftUnheardAndTheWordsStay) {
    const fs::path book = reading(folder_, "pausas.wav", {}, 2);

    // Two workers on any machine, so the pieces are the same everywhere.
    Transcribe::Options options = english();
    options.settings->threads = 2;
    const std::vector<float> samples = media::readAudio(book, {speech::sampleRate, 1});
    const double seconds = double(samples.size()) / speech::sampleRate;
    auto engine = speech::engine(*options.settings, "en-US");
    ASSERT_TRUE(engine->piecesCostTheirLength());
    const double target = Transcribe::pieceTarget(seconds, engine->parallel(), 20);
    double heard = 0;
    for (const auto& piece : Transcribe::pieces(samples, target, 20, true))
        heard += double(piece.end - piece.begin) / speech::sampleRate;
    EXPECT_LT(heard, seconds - 5 * 1.2) << "of " << seconds << " s";

    // As right as the words of the whole audio heard in pieces, and those
    // heard alike are at the same times (but for an edge shared with a word
    // heard otherwise, which may move a few frames).
    const auto whole = engine->words(samples, Transcribe::pieces(samples, target, 20));
    const auto words = Transcribe::words(book, "en-US", options);
    const std::vector<std::string> truth{
        "and", "mister", "john", "dashwood", "had", "then", "leisure", "to", "consider", "how", "much", "there",
        "might", "be", "prudently", "in", "his", "power", "to", "do", "for", "them", "he", "was", "not", "an", "ill",
        "disposed", "young", "man", "unless", "to", "be", "rather", "cold", "hearted", "and", "rather", "selfish",
        "is", "to", "be", "ill", "disposed", "had", "he", "married", "a", "more", "a", "amiable", "woman", "he",
        "might", "have", "been", "made", "still", "more", "respectable", "than", "he", "was", "he", "might", "even",
        "have", "been", "made", "amiable", "himself"};
    EXPECT_LE(wordError(truth, textsOf(words)), wordError(truth, textsOf(whole)) + 0.05)
        << ::testing::PrintToString(textsOf(whole)) << "\n" << ::testing::PrintToString(textsOf(words));
    std::size_t alike = 0;
    for (const Word& w : words) {
        auto same = std::find_if(whole.begin(), whole.end(), [&](const speech::Word& v) {
            return v.text == w.text && std::abs((v.start + v.end) - (w.start + w.end)) / 2 < 0.3;
        });
        if (same == whole.end()) continue;
        ++alike;
        EXPECT_NEAR(w.start, same->start, 0.06) << w.text;
        EXPECT_NEAR(w.end, same->end, 0.06) << w.text;
    }
    EXPECT_GE(double(alike), 0.85 * double(whole.size()));
}

TEST_F(Transcription, aFileReadBackAPieceAtATimeGivesTheSamplesOfOneWholePass) {
    // 44.1 kHz stereo AAC, so the samples go through the decoder's overlap
    // and the resampler: tone in 3 s phrases for 20 s, then 25 s with no pause.
    const auto file = make("frases.m4a",
                           {"aevalsrc=0.3*sin(2*PI*180*t)*if(lt(t\\,20)\\,lt(mod(t\\,4)\\,3)\\,1)+0.01*random(0)|"
                            "0.2*sin(2*PI*230*t):s=44100:d=45"},
                           {"-c:a", "aac"});
    const std::vector<float> whole = media::readAudio(file, {speech::sampleRate, 1});
    const Transcribe::SpeechAudio audio(file, {}, nullptr, 3 * speech::sampleRate);
    ASSERT_EQ(audio.size(), whole.size());
    EXPECT_FALSE(audio.anyOrder());
    Silence::LevelMeter meter;
    meter.add(whole);
    EXPECT_EQ(audio.levels(), meter.levels());

    auto slice = [&](std::size_t begin, std::size_t end) {
        end = std::min(end, whole.size());
        return begin >= end ? std::vector<float>{} : std::vector<float>(whole.begin() + long(begin), whole.begin() + long(end));
    };
    const std::size_t second = speech::sampleRate, n = whole.size();
    const std::pair<std::size_t, std::size_t> reads[] = {
        {0, 1000},                  // held from the measuring pass
        {2 * second, 5 * second},   // past what was held: decoded again
        {4 * second, 9 * second},   // overlapping the last read, as context does
        {30 * second, 31 * second}, // far ahead
        {100, 200},                 // behind: from the start again
        {n - 10, n + 100},          // past the end: what there is
        {n, n + 5},                 // nothing
    };
    for (const auto& [begin, end] : reads) EXPECT_EQ(audio.read(begin, end), slice(begin, end)) << begin << "–" << end;

    // Cut as in memory, the stretch without a pause in its quietest place.
    const auto cut = Transcribe::pieces(audio.levels(), audio, 8, 20);
    EXPECT_EQ(cut, Transcribe::pieces(whole, 8, 20));
    EXPECT_GE(cut.size(), 4u);

    // Held whole, any order is as cheap.
    EXPECT_TRUE(Transcribe::SpeechAudio(file).anyOrder());

    // A file that changed after it was measured gives a sentence, no samples.
    fs::copy_file(make("curto.m4a", {"sine=frequency=200:sample_rate=44100:duration=2"}, {"-c:a", "aac"}), file,
                  fs::copy_options::overwrite_existing);
    try {
        audio.read(10 * second, 11 * second);  // behind: decoded again from the start
        FAIL() << "read samples the file no longer has";
    } catch (const TovikError& error) {
        EXPECT_STREQ(error.what(), "Não deu para ler o áudio");
    }
}

TEST_F(Transcription, wordsHeardAPieceAtATimeFromTheFileAreThoseOfTheWholeAudioInMemory) {
    // AAC at 44.1 kHz, so the samples are decoded and resampled at every read.
    const fs::path book = reading(folder_, "leitura.m4a", {"-ar", "44100", "-ac", "2", "-c:a", "aac"});
    const std::vector<float> samples = media::readAudio(book, {speech::sampleRate, 1});
    const Transcribe::SpeechAudio streamed(book, {}, nullptr, 2 * speech::sampleRate);
    const auto pieces = Transcribe::pieces(samples, 4, 20);
    ASSERT_GE(pieces.size(), 4u);

    testing::TinyWhisper tiny;
    tiny.language = "en";
    tiny.endWeight = 10;  // random weights: a few words a piece, not a whole window of them
    const fs::path model = folder_ / "whisper.bin";
    testing::allowTinyWhisper(tiny);
    testing::writeTinyWhisper(model, tiny);
    speech::WhisperEngine::Options whisper;
    whisper.model = model;
    whisper.language = "en-US";
    whisper.fallback = false;
    struct Case {
        const char* name;
        std::unique_ptr<speech::Engine> engine;
    };
    Case cases[] = {{"pocketsphinx", speech::engine(*english().settings, "en-US")},
                    {"whisper", std::make_unique<speech::WhisperEngine>(whisper)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto inMemory = c.engine->words(samples, pieces);
        EXPECT_FALSE(inMemory.empty());
        EXPECT_EQ(c.engine->words(streamed, pieces), inMemory);
    }

    // The file transcribed as the window does: the words and times of the
    // whole audio in memory, cut the same way.
    const auto& engine = *cases[0].engine;
    const double seconds = double(samples.size()) / speech::sampleRate;
    const auto cut = Transcribe::pieces(samples, Transcribe::pieceTarget(seconds, engine.parallel(), 20), 20);
    const auto expected = cases[0].engine->words(samples, cut);
    const auto words = Transcribe::words(book, "en-US", english());
    ASSERT_EQ(words.size(), expected.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Kept inside the audio and in order, as transcription keeps them.
        const double start = std::clamp(expected[i].start, i == 0 ? 0.0 : words[i - 1].end, seconds);
        EXPECT_EQ(words[i].text, expected[i].text) << i;
        EXPECT_EQ(words[i].start, start) << i;
        EXPECT_EQ(words[i].end, std::clamp(expected[i].end, start, seconds)) << i;
    }
    speech::releaseKept();
}

// The peak resident memory of a child process that measures `file` and
// reads it back a piece at a time, as a transcription does.
long peakKilobytesReading(const fs::path& file) {
    return tovik::testing::childPeakKilobytes([&] {
        const Transcribe::SpeechAudio audio(file);
        for (const auto& piece : Transcribe::pieces(audio.levels(), audio, 20, 20))
            if (audio.read(piece.begin, piece.end).size() != piece.end - piece.begin) return false;
        return true;
    });
}

TEST_F(Transcription, theMemoryOfReadingAFileDoesNotGrowWithItsLength) {
    // 3 and 20 minutes of tone in phrases: 20 minutes are 77 MB of samples,
    // which held at once would show.
    auto phrases = [this](const std::string& name, int seconds) {
        return make(name, {"aevalsrc=0.3*sin(2*PI*180*t)*lt(mod(t\\,5)\\,4):s=16000:d=" + std::to_string(seconds)},
                    {"-c:a", "pcm_s16le"});
    };
    const long small = peakKilobytesReading(phrases("curto.wav", 180));
    const long large = peakKilobytesReading(phrases("longo.wav", 1200));
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    EXPECT_LT(large - small, 8 * 1024) << small << " kB for 3 min, " << large << " kB for 20 min";
}

TEST_F(Transcription, silenceAndASecondOfSoundGiveTheirWordsOrNone) {
    struct Case {
        const char* name;
        std::string source;
        double seconds;
        bool none;
    };
    const Case cases[] = {
        {"silencio.wav", "anullsrc=sample_rate=16000:channel_layout=mono:duration=2", 2, true},
        {"um-segundo.m4a", "sine=frequency=300:sample_rate=44100:duration=1", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = make(c.name, {c.source}, {"-t", std::to_string(c.seconds)});
        const auto words = Transcribe::words(file, "en-US", english());
        if (c.none) { EXPECT_TRUE(words.empty()); }
        for (const Word& w : words) {
            EXPECT_GE(w.start, 0);
            EXPECT_LE(w.end, c.seconds + 0.03);
        }
    }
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
