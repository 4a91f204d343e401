/*
 * Reads clips made by ffmpeg and compares the samples with values known from the formula that made
 * them. The tests cover conversion of rate and channels, seeking, reading in chunks up to the end,
 * a very short sound and a video with no sound. Seeks are judged against a straight read of the
 * same file: readAudio gives the whole sound, and an AudioReader then jumps into it and must
 * return the same stretch.
 */
#include "media_fixture.h"

#include "platform/media/audio_reader.h"
#include "document/tovik_error.h"

#include <cmath>

namespace tovik::media {
namespace {

namespace fs = std::filesystem;
using AudioReading = testing::MediaFolder;

// Root mean square of one channel of interleaved samples: the index starts at that channel in
// frame `skip` and moves a whole frame at a time. With no samples to count the result is 0, not a
// division by zero.
double rms(const std::vector<float>& samples, int channels, int channel, std::size_t skip = 0) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = skip * channels + channel; i < samples.size(); i += channels, ++n)
        sum += double(samples[i]) * samples[i];
    return n ? std::sqrt(sum / n) : 0;
}

// A 440 Hz tone at half scale, 1 s, in the given rate and channels.
std::string tone(int rate, int channels, double seconds = 1.0) {
    std::string expr = "0.5*sin(2*PI*440*t)";
    // aevalsrc takes one expression per channel, separated by a bar, so both sides get the same
    // tone.
    if (channels == 2)
        expr += "|" + expr;
    return "aevalsrc=" + expr + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
}

TEST_F(AudioReading, resamplesToTheAskedRateAndChannelsKeepingTheLoudness) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        std::vector<std::string> codec;
        AudioFormat out;
        std::size_t slack;  // frames: compressed audio is padded to whole codec frames
    };
    const std::vector<Case> cases{
        {"estereo.wav", 44100, 2, {"-c:a", "pcm_s16le"}, {16000, 1}, 2},
        {"estereo.wav", 44100, 2, {"-c:a", "pcm_s16le"}, {48000, 2}, 2},
        {"mono.wav", 48000, 1, {"-c:a", "pcm_f32le"}, {48000, 2}, 0},
        {"mono.wav", 48000, 1, {"-c:a", "pcm_f32le"}, {48000, 2, true}, 0},  // our treated voice
        {"mono.wav", 48000, 1, {"-c:a", "pcm_f32le"}, {11025, 1}, 2},
        {"estereo.m4a", 44100, 2, {"-c:a", "aac", "-b:a", "192k"}, {16000, 1}, 24},
        {"video.mp4", 48000, 2, {"-c:a", "aac", "-b:a", "192k"}, {48000, 2}, 24},
    };
    for (const Case& c : cases) {
        auto file = make(c.name, {tone(c.rate, c.channels)}, c.codec);
        std::vector<float> samples = readAudio(file, c.out);
        std::size_t frames = samples.size() / c.out.channels;
        std::string label = std::string(c.name) + " → " + std::to_string(c.out.sampleRate) + "/" +
                            std::to_string(c.out.channels);
        EXPECT_EQ(samples.size() % c.out.channels, 0u) << label;
        // The tone lasts one second, so the number of frames should equal the output rate, give or
        // take the case's slack.
        EXPECT_NEAR(double(frames), double(c.out.sampleRate), double(c.slack)) << label;
        // 0.5 / √2, but one channel spread over two goes −3 dB a side, so
        // the two sides' power (what loudness adds up) is the file's.
        const double level = 0.5 / std::sqrt(2.0) * (c.channels == 1 && c.out.channels == 2 && !c.out.fullLevelMono ? std::sqrt(0.5) : 1.0);
        // The level is 0.354 for a half-scale sine, and 0.25 a side when mono is spread over two
        // channels without fullLevelMono. The first 200 frames are left out, so the edge where the
        // sound starts does not weigh on the result.
        for (int ch = 0; ch < c.out.channels; ++ch)
            EXPECT_NEAR(rms(samples, c.out.channels, ch, 200), level, 0.01) << label << " side " << ch;
    }
}

TEST_F(AudioReading, seekIsSampleAccurate) {
    // Uncompressed at the output rate: the samples after a seek are exactly
    // those read straight through.
    auto file = make("tom.wav", {"aevalsrc=0.5*sin(2*PI*440*t)*(1+t):s=16000:d=2"}, {"-c:a", "pcm_f32le"});
    AudioFormat format{16000, 1};
    std::vector<float> all = readAudio(file, format);
    ASSERT_EQ(all.size(), 32000u);
    AudioReader reader(file, format);
    // Each time falls on a whole frame: 0.0625 s is frame 1000 and 1.9 s is frame 30400. The tone
    // repeats every 400 samples, but its level grows with time, so landing 400 samples off would
    // still fail.
    for (double t : {0.5, 1.25, 0.0625, 1.9}) {
        reader.seek(t);
        EXPECT_DOUBLE_EQ(reader.position(), t);
        std::vector<float> got = reader.read(800);
        std::size_t from = std::size_t(std::llround(t * 16000));
        std::size_t n = std::min<std::size_t>(800, all.size() - from);
        ASSERT_EQ(got.size(), n) << t;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_FLOAT_EQ(got[i], all[from + i]) << "at " << t << " sample " << i;
    }
}

TEST_F(AudioReading, seekInCompressedAudioMatchesReadingThrough) {
    auto file = make("tom.m4a", {"aevalsrc=0.5*sin(2*PI*440*t)*(1+t):s=48000:d=2"}, {"-c:a", "aac", "-b:a", "256k"});
    AudioFormat format{48000, 1};
    std::vector<float> all = readAudio(file, format);
    AudioReader reader(file, format);
    for (double t : {0.5, 1.3}) {
        reader.seek(t);
        std::vector<float> got = reader.read(2400);
        std::size_t from = std::size_t(std::llround(t * 48000));
        ASSERT_EQ(got.size(), 2400u);
        // AAC blocks overlap their neighbours, so decoding that starts near the seek point may
        // differ slightly from a straight read. The largest difference is therefore bounded
        // instead of asking for equality.
        double worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, double(std::abs(got[i] - all[from + i])));
        EXPECT_LT(worst, 0.01) << t;
    }
}

TEST_F(AudioReading, readsInChunksUntilTheEndAndPadsBeforeTheStart) {
    auto file = make("tom.wav", {"aevalsrc=0.25:s=16000:d=0.5"}, {"-c:a", "pcm_f32le"});
    AudioReader reader(file, {16000, 1});
    std::size_t total = 0;
    while (true) {
        auto chunk = reader.read(3000);
        if (chunk.empty())
            break;
        // Only the last chunk may be short: 8000 samples come as 3000, 3000 and 2000.
        EXPECT_TRUE(chunk.size() == 3000 || total + chunk.size() == 8000);
        total += chunk.size();
    }
    EXPECT_EQ(total, 8000u);
    EXPECT_NEAR(reader.position(), 0.5, 1e-9);

    reader.seek(-0.25);  // a quarter second of silence, then the file from its start
    // At 16 kHz the silence takes 4000 of these 6000 samples, so index 3999 is the last silent one
    // and index 4000 the first of the file. The reader had already reached its end, so this also
    // shows that it can go back.
    auto got = reader.read(6000);
    ASSERT_EQ(got.size(), 6000u);
    EXPECT_EQ(got[3999], 0.0f);
    EXPECT_FLOAT_EQ(got[4000], 0.25f);
}

TEST_F(AudioReading, soundShorterThanAWindowStillReads) {
    auto file = make("curto.wav", {"aevalsrc=0.1:s=44100:d=0.01"}, {"-c:a", "pcm_s16le"});
    // A hundredth of a second is 441 samples at 44.1 kHz and 160 at 16 kHz.
    EXPECT_NEAR(double(readAudio(file, {16000, 1}).size()), 160.0, 2.0);
}

TEST_F(AudioReading, videoWithoutSoundSaysSo) {
    auto file = make("mudo.mp4", {"testsrc2=size=160x120:duration=0.5"}, {"-c:v", "libx264", "-preset", "ultrafast"});
    try {
        // The constructor itself must refuse the file, so a caller never holds a reader without
        // sound.
        AudioReader reader(file, {16000, 1});
        FAIL() << "opened";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O vídeo não tem áudio");
    }
}

}  // namespace
}  // namespace tovik::media
