// The pause cut on recorded human speech over floors where loudness alone
// cannot tell a voice from the rest: book readings of pocketsphinx-testdata
// fading into room tone, and the same under a bed as loud as the voice.
#include "audio/silence.h"
#include "platform/media/media_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace tovik {
namespace {

using testing::MediaFolder;

constexpr int kRate = 16000;
constexpr double kPause = 1.6;

std::vector<float> reading(const std::string& name) {
    std::ifstream in("/usr/share/pocketsphinx/test/data/librivox/sense_and_sensibility_01_austen_64kb-" + name + ".wav",
                     std::ios::binary);
    in.seekg(44);  // the canonical header: 16 kHz mono s16
    std::vector<float> out;
    std::int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), 2)) out.push_back(float(s) / 32768.0f);
    return out;
}

double db(double meanSquare) { return 10 * std::log10(meanSquare + 1e-12); }

// A 10 ms frame of a phrase is speech when it is within 35 dB of the phrase's
// loudest, its rumble under 80 Hz (the reading room's own) left out first.
struct Phrase {
    double start = 0;
    std::vector<std::pair<double, double>> speech;
};

struct Talk {
    std::vector<float> voice;  // the phrases alone, peaks at −10 dBFS, laid out with pauses
    std::vector<Phrase> phrases;
};

Talk talk() {
    Talk t;
    t.voice.assign(std::size_t(kPause * kRate), 0.0f);
    for (const char* name : {"0870", "0880", "0930"}) {
        std::vector<float> r = reading(name);
        // A second-order Butterworth high-pass at 80 Hz.
        const double w = 2 * std::numbers::pi * 80 / kRate, alpha = std::sin(w) / std::numbers::sqrt2;
        const double a0 = 1 + alpha, b0 = (1 + std::cos(w)) / 2 / a0, a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        std::vector<double> high(r.size());
        for (std::size_t k = 0; k < r.size(); ++k) {
            high[k] = b0 * r[k] - 2 * b0 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = r[k], y2 = y1, y1 = high[k];
        }
        std::vector<double> frames;
        for (std::size_t at = 0; at + 160 <= r.size(); at += 160) {
            double sum = 0;
            for (std::size_t k = at; k < at + 160; ++k) sum += high[k] * high[k];
            frames.push_back(db(sum / 160));
        }
        const double loudest = *std::max_element(frames.begin(), frames.end());
        const float gain = float(std::pow(10.0, (-10 - loudest) / 20));
        Phrase p;
        p.start = double(t.voice.size()) / kRate;
        for (std::size_t f = 0; f < frames.size(); ++f)
            if (frames[f] >= loudest - 35) p.speech.emplace_back(p.start + f * 0.01, p.start + (f + 1) * 0.01);
        for (float v : r) t.voice.push_back(v * gain);
        t.voice.resize(t.voice.size() + std::size_t(kPause * kRate), 0.0f);
        t.phrases.push_back(std::move(p));
    }
    return t;
}

// Pink room tone: white noise from a fixed sequence through three poles.
std::vector<float> roomTone(std::size_t n) {
    std::vector<float> out(n);
    std::uint32_t seed = 7;
    double b0 = 0, b1 = 0, b2 = 0;
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        const double white = seed / 4294967296.0 * 2 - 1;
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        v = float(b0 + b1 + b2 + white * 0.1848);
    }
    return out;
}

// Chords of four partials and a noise drum four times a second.
std::vector<float> musicBed(std::size_t n) {
    std::vector<float> out(n);
    const double chords[3][3] = {{220, 277.18, 329.63}, {196, 246.94, 293.66}, {174.61, 220, 261.63}};
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (double f : chords[std::size_t(t / 1.5) % 3])
            for (int k = 1; k <= 4; ++k) v += std::sin(2 * std::numbers::pi * f * k * t) / (k * 8);
        seed = seed * 1664525u + 1013904223u;
        v += (seed / 4294967296.0 * 2 - 1) * 0.5 * std::exp(-double(i % 4000) / kRate * 40);
        out[i] = float(v);
    }
    return out;
}

class VoiceCut : public MediaFolder {
protected:
    // The talk over `floor` brought to `floorDb` dBFS (its mean square), as a 16 kHz WAV.
    fs::path mixed(const Talk& t, std::vector<float> floor, double floorDb, const std::string& name) {
        double sum = 0;
        for (float v : floor) sum += double(v) * v;
        const float gain = float(std::pow(10.0, (floorDb - db(sum / double(floor.size()))) / 20));
        const fs::path file = folder_ / name;
        std::ofstream out(file, std::ios::binary);
        const auto bytes = std::uint32_t(t.voice.size() * 2);
        auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out.write("RIFF", 4), u32(36 + bytes), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1);
        u32(kRate), u32(kRate * 2), u16(2), u16(16), out.write("data", 4), u32(bytes);
        for (std::size_t i = 0; i < t.voice.size(); ++i) {
            const float v = std::clamp(t.voice[i] + floor[i] * gain, -1.0f, 1.0f);
            u16(std::uint16_t(std::int16_t(std::lround(v * 32767))));
        }
        return file;
    }

    struct Judged {
        double mostLost = 0;   // seconds of speech the worst phrase lost
        double pauseGone = 0;  // share of the time between phrases removed
    };

    static Judged judge(const Talk& t, const std::vector<std::pair<double, double>>& kept) {
        auto played = [&](double a, double b) {
            double s = 0;
            for (auto [from, to] : kept) s += std::max(0.0, std::min(to, b) - std::max(from, a));
            return s;
        };
        Judged j;
        double pause = 0, pauseKept = 0, at = 0;
        for (const Phrase& p : t.phrases) {
            double lost = 0;
            for (auto [a, b] : p.speech) lost += (b - a) - played(a, b);
            j.mostLost = std::max(j.mostLost, lost);
            // From the end of the last phrase's speech to the start of this one's.
            pause += p.speech.front().first - at;
            pauseKept += played(at, p.speech.front().first);
            at = p.speech.back().second;
        }
        j.pauseGone = 1 - pauseKept / pause;
        return j;
    }
};

TEST_F(VoiceCut, aReadingFadingIntoRoomToneAndOneUnderABedAsLoudAsTheVoiceKeepEverySyllable) {
    const Talk t = talk();
    struct Case {
        const char* name;
        std::vector<float> floor;
        double floorDb;
        double pauseGone;  // at least
    };
    const Case cases[] = {
        {"room tone at −50 dBFS", roomTone(t.voice.size()), -50, 0.8},
        {"a bed at −25 dBFS", musicBed(t.voice.size()), -25, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Silence::Sound sound = Silence::sound(mixed(t, c.floor, c.floorDb, "fala.wav"));
        ASSERT_EQ(sound.voice.size(), sound.levels.size()) << "the voice detector is not installed (scripts/setup)";
        const Judged j = judge(t, Silence::speech(sound, 0.4, 0.1));
        EXPECT_LE(j.mostLost, 0.05);
        EXPECT_GE(j.pauseGone, c.pauseGone);
    }
}

TEST_F(VoiceCut, underABedAsLoudAsTheVoiceTheLevelAloneCutsIntoTheReadings) {
    // What the detector is there for: without it this talk loses speech.
    const Talk t = talk();
    const fs::path file = mixed(t, musicBed(t.voice.size()), -25, "fala.wav");
    const Judged alone = judge(t, Silence::speech(Silence::levels(file), 0.4, 0.1));
    EXPECT_GT(alone.mostLost, 0.05);
}

}  // namespace
}  // namespace tovik
