/*
 * Feeds generated 48 kHz samples to Voice and checks gain, rendered length, progress and cache
 * keys. Sine tones of a known level go in, and rmsDb or gatedLevel measures what comes back, so
 * expected gains are plain differences in dB. The key test writes a real file with a fixed size
 * and modification time, since both end up in the key text.
 */
#include "audio/voice.h"
#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>

namespace tovik {
namespace {

// A sine of `seconds` whose mean power sits at `db`.
std::vector<float> toneAt(double db, double seconds, double rate = 48000) {
    // A sine's RMS is its amplitude over √2, hence the factor: −18 dB is an RMS of about 0.126 and
    // an amplitude of about 0.178.
    const double amplitude = std::sqrt(2.0) * std::pow(10.0, db / 20.0);
    std::vector<float> s(std::size_t(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = float(amplitude * std::sin(2 * std::numbers::pi * 440 * double(i) / rate));
    return s;
}

double rmsDb(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    return 10 * std::log10(sum / double(s.size()));
}

TEST(Normalize, BringsTheLoudPartsToMinus18WithinItsGainLimits) {
    struct Case {
        double level, wantGainDb;
    };
    // The goal is −18 dB. −30 gets its full 12 dB and −14 its −4, but −45 would need 27 and stops
    // at 18, and −10 would need −8 and stops at a factor of 0.5011872, about −6 dB.
    const Case cases[] = {{-30, 12}, {-45, 18}, {-10, 20 * std::log10(0.5011872)}, {-14, -4}};
    for (const Case& c : cases) {
        std::vector<float> s = toneAt(c.level, 1.0);
        const double before = rmsDb(s);
        Voice::normalize(s, 48000);
        EXPECT_NEAR(rmsDb(s) - before, c.wantGainDb, 0.01) << c.level;
    }
    // The quiet windows (the gate is 30 dB under the loudest) do not pull the level down.
    std::vector<float> speech = toneAt(-24, 1.0), pause = toneAt(-70, 1.0);
    speech.insert(speech.end(), pause.begin(), pause.end());
    // A plain mean over both halves would read about −27 dB; the pause lies 46 dB under the tone,
    // so the gate drops it.
    EXPECT_NEAR(*Voice::gatedLevel(speech, 48000), -24, 0.05);
    Voice::normalize(speech, 48000);
    EXPECT_NEAR(*Voice::gatedLevel(speech, 48000), -18, 0.05);
}

TEST(Normalize, LeavesRoomToneAloneAndSoftensPeaks) {
    std::vector<float> room = toneAt(-72, 0.5);
    const std::vector<float> kept = room;
    Voice::normalize(room, 48000);
    // Exact equality: sound this quiet must come back untouched, not multiplied by some gain near
    // 1.
    EXPECT_EQ(room, kept);
    std::vector<float> none;
    Voice::normalize(none, 48000);

    // One full-scale click in 2 s of −18 dB sound: gain 1, the click limited.
    std::vector<float> s = toneAt(-18, 2.0);
    s[1000] = 1.0f;
    const float small = s[10];
    Voice::normalize(s, 48000);
    EXPECT_NEAR(s[1000], 0.974f, 0.001f);
    EXPECT_NEAR(s[10], small, 1e-3f);
    for (float v : s) ASSERT_LE(std::fabs(v), 1.0f);

    // 1,000 samples: windows of 960 and 40, each over its own length.
    std::vector<float> odd(1000, 0.f);
    for (std::size_t i = 960; i < 1000; ++i) odd[i] = 0.1f;
    // Only the short window holds sound, 0.1 throughout, which is −20 dB. Dividing its sum by 960
    // instead of 40 would read about −33.8.
    EXPECT_NEAR(*Voice::gatedLevel(odd, 48000), -20, 0.01);
}

TEST(Render, PutsTheLeadInFrontAndReportsEverySlice) {
    std::vector<float> input = toneAt(-18, 10000.0 / 48000);
    std::vector<double> seen;
    std::vector<float> out = Voice::render(input, 48000, "", 0.25, [&seen](double f) { seen.push_back(f); });
    ASSERT_EQ(out.size(), 12000u + 10000u);
    for (std::size_t i = 0; i < 12000; ++i) ASSERT_EQ(out[i], 0.f);

    seen.clear();
    out = Voice::render(input, 48000, "volume=1", 0, [&seen](double f) { seen.push_back(f); });
    // Progress comes after each 4,096 samples: 4096/10000, 8192/10000, then 1.0 for the remaining
    // 1,808.
    EXPECT_EQ(seen, (std::vector<double>{0.4096, 0.8192, 1.0}));
    EXPECT_EQ(out.size(), 10000u);

    // An echo keeps the voice's length: its tail is cut.
    EXPECT_EQ(Voice::render(input, 48000, Voice::effectChain(VoiceEffect::echo), 0).size(), 10000u);
    // Empty input is an error, not an empty result.
    try {
        Voice::render({}, 48000, "", 0);
        ADD_FAILURE() << "rendered nothing";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "Não deu para tratar a voz");
    }
}

TEST(VoiceKey, NamesTheSourceAndTheTreatment) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("voz-chave-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path a = folder / "a.mov";
    std::ofstream(a) << std::string(512, 'x');
    // Seconds and nanoseconds: 2 s plus 500,000,000 ns is the 2.5 expected in the key.
    const timespec times[2] = {{2, 500000000}, {2, 500000000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    EXPECT_EQ(Voice::keyText(a), a.string() + "|512|2.5");
    EXPECT_EQ(Voice::keyText(a, VoiceEffect::echo, true), a.string() + "|512|2.5|echo|true");
    EXPECT_EQ(Voice::keyText(a, VoiceEffect::echo, false), a.string() + "|512|2.5|echo|false");
    const timespec whole[2] = {{7, 0}, {7, 0}};
    ::utimensat(AT_FDCWD, a.c_str(), whole, 0);
    EXPECT_EQ(Voice::keyText(a), a.string() + "|512|7.0");
    // A file that does not exist still gets a key text, with size and time zero, instead of
    // throwing.
    EXPECT_EQ(Voice::keyText(folder / "nada.mov"), (folder / "nada.mov").string() + "|0|0.0");

    // The key keeps the first 16 hex digits of the digest.
    EXPECT_EQ(Voice::key("abc"), "ba7816bf8f01cfea");  // SHA-256 of "abc"
    EXPECT_NE(Voice::key(Voice::keyText(a)), Voice::key(Voice::keyText(a, VoiceEffect::echo, true)));
    std::filesystem::remove_all(folder);
}

TEST(VoiceEffects, EveryEffectRunsAndKeepsTheLength) {
    std::vector<float> input = toneAt(-20, 0.5);
    // The loop stops at hall, so an effect declared after it would go untested until this bound
    // moves.
    for (int e = 0; e <= int(VoiceEffect::hall); ++e) {
        std::vector<float> out = Voice::render(input, 48000, Voice::effectChain(VoiceEffect(e)), 0);
        EXPECT_EQ(out.size(), input.size()) << e;
        EXPECT_GT(rmsDb(out), -40) << e;
    }
    std::vector<float> out = Voice::render(input, 48000, Voice::cleanupChain(), 0);
    EXPECT_EQ(out.size(), input.size());
}

}  // namespace
}  // namespace tovik
