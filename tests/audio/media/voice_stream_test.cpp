// The cached voice treatments stream from the source into their file: the
// result equals the treatment of the whole signal at once, and the memory
// a render needs does not grow with the voice's length.
#include "audio/voice.h"
#include "platform/media/asset.h"
#include "platform/media/audio_filter.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_fixture.h"
#include "child_peak.h"
#include "spoken_video.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>

namespace tovik {
namespace {

using VoiceStream = testing::MediaFolder;

// The source's voice as the treatments read it: the source's lead in front.
std::vector<float> untreated(const std::filesystem::path& source) {
    const std::vector<float> raw = media::readAudio(source, {Voice::kVoiceRate, 1});
    const double start = std::max(0.0, media::probe(source).audio->start);
    std::vector<float> signal(std::size_t(start * Voice::kVoiceRate), 0.f);
    signal.insert(signal.end(), raw.begin(), raw.end());
    return signal;
}

// The whole-signal treatment: all samples read, filtered in one call, the
// chain's delay taken off the front, cut to the input's length, the
// source's lead in front, normalised.
std::vector<float> wholeTreatment(const std::filesystem::path& source, const std::string& chain) {
    const std::vector<float> raw = media::readAudio(source, {Voice::kVoiceRate, 1});
    std::vector<float> treated = media::filterAudio(raw, Voice::kVoiceRate, chain, "x");
    treated.erase(treated.begin(), treated.begin() + std::ptrdiff_t(Voice::chainDelay(Voice::kVoiceRate, chain)));
    treated.resize(raw.size(), 0.f);
    const double start = std::max(0.0, media::probe(source).audio->start);
    std::vector<float> signal(std::size_t(start * Voice::kVoiceRate), 0.f);
    signal.insert(signal.end(), treated.begin(), treated.end());
    Voice::normalize(signal, Voice::kVoiceRate);
    return signal;
}

// How far `treated` lies behind `plain`, in seconds (within ±60 ms, to a
// quarter millisecond): the shift that best lines up their loudness over
// every millisecond, which a change of level, pitch or timbre leaves alone.
double lag(const std::vector<float>& plain, const std::vector<float>& treated) {
    const std::size_t hop = Voice::kVoiceRate / 4000, width = Voice::kVoiceRate / 1000;
    auto loudness = [&](const std::vector<float>& x) {
        std::vector<double> out;
        for (std::size_t i = 0; i + width <= x.size(); i += hop) {
            double sum = 0;
            for (std::size_t k = i; k < i + width; ++k) sum += double(x[k]) * x[k];
            out.push_back(sum);
        }
        return out;
    };
    const std::vector<double> a = loudness(plain), b = loudness(treated);
    const long most = 240;
    long best = 0;
    double bestSum = -1;
    for (long l = -most; l <= most; ++l) {
        double sum = 0;
        for (long k = std::max(0L, -l); k < long(a.size()) && k + l < long(b.size()); ++k) sum += a[std::size_t(k)] * b[std::size_t(k + l)];
        if (sum > bestSum) bestSum = sum, best = l;
    }
    return double(best) * double(hop) / Voice::kVoiceRate;
}

TEST_F(VoiceStream, AStreamedRenderEqualsTheWholeSignalTreated) {
    // Seven seconds of speech (several blocks), and a tone starting 0.3 s
    // late whose echo tail is cut.
    const auto speech = testing::spokenVideo(folder_, "fala.mp4", 1500, "64x64");
    const auto late = make("tarde.mov", {"color=c=gray:size=64x64:rate=10:duration=4"},
                           {"-itsoffset", "0.3", "-f", "lavfi", "-i", "sine=frequency=300:duration=3.7,volume=-12dB",
                            "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-c:a", "pcm_s16le"});
    Voice::VoiceCache cache(folder_ / "voz");
    struct Case {
        std::filesystem::path source;
        std::string chain;
        std::filesystem::path made;
    };
    const Case cases[] = {
        {speech, Voice::cleanupChain(), cache.cleaned(speech, {}).path()},
        {late, Voice::effectChain(VoiceEffect::echo), cache.effected(late, VoiceEffect::echo, false, {}).path()},
    };
    for (const Case& c : cases) {
        const std::vector<float> want = wholeTreatment(c.source, c.chain);
        const std::vector<float> got = media::readAudio(c.made, {Voice::kVoiceRate, 1});
        ASSERT_EQ(got.size(), want.size()) << c.source;
        float worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - want[i]));
        EXPECT_LT(worst, 1e-6f) << c.source;
    }
}

// The treated voice starts where the untreated one did, whatever delay the
// chain has (the clean-up's noise reduction holds 25 ms back).
TEST_F(VoiceStream, TheTreatedVoiceStartsWhereTheUntreatedOneDid) {
    const auto speech = testing::spokenVideo(folder_, "fala.mp4", 1500, "64x64");
    Voice::VoiceCache cache(folder_ / "voz");
    const std::vector<float> plain = untreated(speech);
    struct Case {
        const char* name;
        std::filesystem::path made;
    };
    const Case cases[] = {
        {"limpeza", cache.cleaned(speech, {}).path()},
        {"grave", cache.effected(speech, VoiceEffect::deep, false, {}).path()},
        {"eco", cache.effected(speech, VoiceEffect::echo, false, {}).path()},
        {"rádio", cache.effected(speech, VoiceEffect::radio, true, {}).path()},
    };
    for (const Case& c : cases)
        EXPECT_LE(std::abs(lag(plain, media::readAudio(c.made, {Voice::kVoiceRate, 1}))), 0.001) << c.name;
}

// The peak resident memory of a child process that cleans `source`.
long peakKilobytesCleaning(const std::filesystem::path& source, const std::filesystem::path& folder) {
    return tovik::testing::childPeakKilobytes([&] {
        Voice::VoiceCache(folder).cleaned(source, {});
        return true;
    });
}

TEST_F(VoiceStream, TheMemoryOfACleanUpDoesNotGrowWithTheVoice) {
    // 10 s and 180 s of a tone under noise: the long voice is 35 MB of
    // samples at 48 kHz; holding it even once would show.
    auto sound = [this](const std::string& name, int seconds) {
        const std::string d = std::to_string(seconds);
        return make(name, {"sine=frequency=220:sample_rate=48000:duration=" + d,
                           "anoisesrc=color=pink:amplitude=0.01:sample_rate=48000:duration=" + d},
                    {"-filter_complex", "amix=inputs=2:normalize=0", "-c:a", "pcm_s16le"});
    };
    const long small = peakKilobytesCleaning(sound("curto.wav", 10), folder_ / "voz-curto");
    const long large = peakKilobytesCleaning(sound("longo.wav", 180), folder_ / "voz-longo");
    ASSERT_GT(small, 0);
    ASSERT_GT(large, 0);
    EXPECT_LT(large - small, 12 * 1024) << small << " kB for 10 s, " << large << " kB for 180 s";
}

}  // namespace
}  // namespace tovik
