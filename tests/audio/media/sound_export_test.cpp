// The sound side end to end: treated voices rendered from spoken videos, and
// exports of projects with music and treatment measured on what they wrote.
#include "audio/silence.h"
#include "audio/sound_lanes.h"
#include "audio/sound_synth.h"
#include "compose/audio_mixdown.h"
#include "compose/build.h"
#include "audio/voice.h"
#include "compose/export.h"
#include "document/tovik_error.h"
#include "platform/media/audio_filter.h"
#include "platform/media/audio_reader.h"
#include "platform/media/media_fixture.h"
#include "cache_damage.h"
#include "spoken_video.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tovik {
namespace {

using testing::MediaFolder;

class SoundExport : public MediaFolder {
protected:
    Composer::Services services() {
        Composer::Services s = Sounds::services();
        s.voice = std::make_shared<Voice::VoiceCache>(folder_ / "voz");
        return s;
    }
    std::vector<float> mono(const std::filesystem::path& file) {
        return media::readAudio(file, {Voice::kVoiceRate, 1});
    }
    std::size_t filesIn(const std::filesystem::path& folder) {
        std::size_t n = 0;
        if (std::filesystem::exists(folder))
            for (auto& e : std::filesystem::directory_iterator(folder))
                if (e.path().extension() != ".feito") ++n;  // a finished file's record
        return n;
    }
};

// RMS in dB of [from, to) seconds of `s` at 48 kHz.
double windowDb(const std::vector<float>& s, double from, double to) {
    double sum = 0;
    auto a = std::size_t(from * 48000), b = std::min(s.size(), std::size_t(to * 48000));
    for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return 10 * std::log10(sum / double(b - a) + 1e-20);
}

TEST_F(SoundExport, TheCleanedVoiceIsAtTheTargetLevelAndRenderedOnce) {
    const auto video = testing::spokenVideo(folder_, "fala.mp4", 800);
    Voice::VoiceCache cache(folder_ / "voz");
    std::atomic<int> renders{0};
    Url first, second;
    auto ask = [&](Url& into) {
        bool counted = false;
        into = cache.cleaned(video, [&](double) {
            if (!counted) counted = true, ++renders;
        });
    };
    std::thread a([&] { ask(first); }), b([&] { ask(second); });
    a.join(), b.join();
    EXPECT_EQ(renders.load(), 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(filesIn(folder_ / "voz"), 1u) << "no partial file stays behind";

    const std::vector<float> voice = mono(first.path());
    EXPECT_NEAR(double(voice.size()) / 48000, media::probe(video).audio->duration, 0.05);
    EXPECT_NEAR(*Voice::gatedLevel(voice, 48000), -18, 0.5);

    // The effect on the cleaned voice reuses the cleaned file.
    const Url deep = cache.effected(video, VoiceEffect::deep, true, {});
    EXPECT_EQ(filesIn(folder_ / "voz"), 2u);
    EXPECT_NEAR(double(mono(deep.path()).size()), double(voice.size()), 1);
}

TEST_F(SoundExport, ATreatedVoiceChangedOnDiskIsMadeAgain) {
    const auto tone = make("tom.wav", {"sine=frequency=300:duration=2"}, {"-c:a", "pcm_s16le"});
    const auto longer = make("longo.wav", {"sine=frequency=500:duration=6"}, {"-c:a", "pcm_s16le"});
    Voice::VoiceCache cache(folder_ / "voz");
    int renders = 0;
    auto treated = [&](const std::filesystem::path& source) {
        bool counted = false;
        return cache.cleaned(source, [&](double) {
            if (!counted) counted = true, ++renders;
        });
    };
    const Url made = treated(tone);
    const std::size_t samples = mono(made.path()).size();
    ASSERT_NEAR(double(samples) / 48000, 2, 0.05);
    treated(tone);
    EXPECT_EQ(renders, 1) << "an intact file is used as it is";

    // Replaced by another treated voice (a longer tone), scrambled, cut,
    // emptied or grown to 4 GiB: made again from the source, never played.
    const Url other = treated(longer);
    namespace fs = std::filesystem;
    std::vector<std::function<void()>> changes = {
        [&] { fs::copy_file(other.path(), made.path(), fs::copy_options::overwrite_existing); }};
    std::vector<std::string> names = {"replaced"};
    for (testing::Damage d : testing::kDamages) {
        changes.push_back([&made, d] { testing::damage(made.path(), d); });
        names.push_back(testing::nameOf(d));
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const int before = renders;
        changes[i]();
        EXPECT_EQ(treated(tone), made);
        EXPECT_EQ(renders, before + 1);
        EXPECT_EQ(mono(made.path()).size(), samples);
    }
    EXPECT_EQ(filesIn(folder_ / "voz"), 2u);
}

TEST_F(SoundExport, ALateSoundBecomesLeadingSilenceAndAQuietVoiceGainsAtMost18Decibels) {
    // A −45 dB tone whose track starts 0.5 s into the file.
    const auto late = make("tarde.mp4", {"color=c=gray:size=64x64:rate=10:duration=3"},
                           {"-itsoffset", "0.5", "-f", "lavfi", "-i", "sine=frequency=300:duration=2.5,volume=-24dB",
                            "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-c:a", "pcm_s16le", "-f", "mov"});
    Voice::VoiceCache cache(folder_ / "voz");
    const std::vector<float> voice = mono(cache.effected(late, VoiceEffect::deep, false, {}).path());
    ASSERT_GT(voice.size(), 24000u + 48000u);
    float lead = 0;
    for (std::size_t i = 0; i < 24000; ++i) lead = std::max(lead, std::fabs(voice[i]));
    EXPECT_EQ(lead, 0.f);
    // −21 dB (the tone) − 24 dB = −45 dB, raised by 18 dB only: about −27 dB
    // (the pitch shifter moves the level a little), far from the −18 dB target.
    const float level = *Voice::gatedLevel(voice, 48000);
    EXPECT_LT(level, -24.f);
    EXPECT_GT(level, -31.f);
}

TEST_F(SoundExport, ASourceWithoutSoundLeavesNoFile) {
    const auto mute = make("mudo.mp4", {"color=c=blue:size=64x64:rate=10:duration=1"}, {"-c:v", "libx264"});
    Voice::VoiceCache cache(folder_ / "voz");
    try {
        cache.cleaned(mute, {});
        ADD_FAILURE() << "treated a silent file";
    } catch (const TovikError& e) {
        EXPECT_STREQ(e.what(), "O vídeo não tem áudio");
    }
    EXPECT_EQ(filesIn(folder_ / "voz"), 0u);
}

TEST_F(SoundExport, AnExportWithVoiceTreatmentIsAtTheTargetLevel) {
    const auto video = testing::spokenVideo(folder_, "fala.mp4", 800, "160x284");
    Project p;
    p.source = Url::file(video.string());
    p.clips = {Clip{}};
    p.clips[0].start = 0, p.clips[0].end = testing::probedDuration(video);
    p.voice = true;
    const auto out = folder_ / "tratado.mp4";
    Composer::exportMovie(p, Url::file(out.string()), {}, {}, nullptr, services());
    EXPECT_NEAR(*Voice::gatedLevel(mono(out), 48000), -18, 0.5);
}

TEST_F(SoundExport, MusicFillsThePausesAndDucksUnderTheVoice) {
    const auto video = testing::spokenVideo(folder_, "fala.mp4", 2500, "160x284");
    // A 5 kHz tone: the voice has next to nothing in the narrow band it is measured in.
    const auto music = make("musica.wav", {"sine=frequency=5000:sample_rate=48000:duration=8"});
    const double length = testing::probedDuration(video);
    Project p;
    p.source = Url::file(video.string());
    p.clips = {Clip{}};
    p.clips[0].start = 0, p.clips[0].end = length;
    // One word per stretch of speech, so the captions span the sentences.
    const auto spans = Silence::speech(Silence::levels(video), 0.35, 0.0);
    ASSERT_EQ(spans.size(), 3u);
    for (auto [a, b] : spans) p.words.push_back(Word{"fala", a, b});
    p.music = Music{Url::file(music.string()), 0.2, std::nullopt, std::nullopt};

    const auto out = folder_ / "musica.mp4";
    Composer::exportMovie(p, Url::file(out.string()), {}, {}, nullptr, services());
    const std::vector<float> mix = mono(out);
    const std::vector<float> band = media::filterAudio(
        mix, 48000, "bandpass=f=5000:width_type=h:w=40,bandpass=f=5000:width_type=h:w=40", "filtro");

    // Mid-sentence and mid-pause windows, clear of the 0.3 s ramps and of
    // the fade-out over the last 1.5 s.
    std::vector<double> under, pauses;
    for (auto [a, b] : spans)
        if ((a + b) / 2 + 0.2 < length - 1.5) under.push_back(windowDb(band, (a + b) / 2 - 0.2, (a + b) / 2 + 0.2));
    ASSERT_EQ(under.size(), 2u);
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const double mid = (spans[i - 1].second + spans[i].first) / 2;
        pauses.push_back(windowDb(band, mid - 0.3, mid + 0.3));
    }
    const double lowered = 20 * std::log10(3.0);  // 0.6 in the pauses, 0.2 under speech
    for (double u : under)
        for (double q : pauses) EXPECT_NEAR(q - u, lowered, 1.0) << "pause " << q << " dB, speech " << u << " dB";
    // The pause level is the tone's (−21.07 dB) at gain 0.6, less the band
    // filters' ripple; the tone is mono, so each side carries it 3 dB down.
    for (double q : pauses) EXPECT_NEAR(q, -21.07 + 20 * std::log10(0.6) - 3.01, 1.5);
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

TEST_F(SoundExport, SpeechOfTheBuiltVoiceAndEffectsPlayedFromMemory) {
    const auto video = testing::spokenVideo(folder_, "fala.mp4", 1500, "160x284");
    Project p;
    p.source = Url::file(video.string());
    p.clips = {Clip{}};
    p.clips[0].start = 0, p.clips[0].end = testing::probedDuration(video);
    Overlay ding;
    ding.kind = Overlay::Kind::sound, ding.sound = "ding", ding.sourceStart = 2.0, ding.duration = 0.4;
    p.overlays = {ding};
    Composer::Built built = Composer::build(p, services());

    auto speech = Sounds::VoiceSpeech().speech(built.composition, Composer::kVoiceTrack);
    ASSERT_TRUE(speech);
    EXPECT_EQ(speech->size(), 3u);

    // The ding's lane alone: its samples, untouched, from 2.0 s.
    ASSERT_EQ(built.audioMix->inputs.size(), 2u);
    Composer::AudioMixdown lane(built, {48000, 1}, built.audioMix->inputs[1].trackID);
    lane.seek(Composer::ticks(2.0));
    const std::vector<float> got = lane.read(19200);
    const std::vector<float> want = Sounds::synthesize("ding", Sounds::effectSeed("ding"));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); i += 97) ASSERT_FLOAT_EQ(got[i], want[i]) << i;
}

}  // namespace
}  // namespace tovik

namespace tovik {
namespace {

TEST_F(SoundExport, AMediaOverlaysSoundDucksUnderTheMeasuredSpeech) {
    const auto video = testing::spokenVideo(folder_, "fala.mp4", 2500, "160x284");
    const auto broll = make("broll.mp4",
                            {"color=c=red:size=64x64:rate=10:duration=12", "sine=frequency=5000:sample_rate=48000:duration=12"},
                            {"-c:v", "libx264", "-c:a", "aac", "-b:a", "256k", "-shortest"});
    const double length = testing::probedDuration(video);
    Project p;
    p.source = Url::file(video.string());
    p.clips = {Clip{}};
    p.clips[0].start = 0, p.clips[0].end = length;
    Overlay o;
    o.kind = Overlay::Kind::media, o.media = Url::file(broll.string()), o.sourceStart = 0, o.duration = length;
    o.mediaVolume = 0.8;
    p.overlays = {o};

    const auto out = folder_ / "broll-sob-fala.mp4";
    Composer::exportMovie(p, Url::file(out.string()), {}, {}, nullptr, services());
    const std::vector<float> band = media::filterAudio(
        mono(out), 48000, "bandpass=f=5000:width_type=h:w=40,bandpass=f=5000:width_type=h:w=40", "filtro");
    const auto spans = Silence::speech(Silence::levels(video), 0.35, 0.15);
    ASSERT_EQ(spans.size(), 3u);
    // 0.32 of the media volume under speech: 9.9 dB down.
    const double mid = (spans[1].first + spans[1].second) / 2;
    const double pause = (spans[0].second + spans[1].first) / 2;
    const double drop = windowDb(band, pause - 0.3, pause + 0.3) - windowDb(band, mid - 0.2, mid + 0.2);
    EXPECT_NEAR(drop, -20 * std::log10(0.32), 1.0);
}

}  // namespace
}  // namespace tovik
