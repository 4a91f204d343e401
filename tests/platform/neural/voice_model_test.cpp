/*
 * Holds the voice detector to reference probabilities and checks what it refuses to load. Two 16
 * kHz inputs, a speech recording and synthetic music, go through a VoiceDetector built on the
 * shipped model, which yields one probability per full 512 samples. Those values must stay close
 * to the reference tables, and must not depend on how the sound is split between calls to add. The
 * last test writes broken model files to a temporary folder and expects a TovikError for them.
 */
#include "platform/neural/voice_model.h"

#include "document/tovik_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace tovik::neural {
namespace {

namespace fs = std::filesystem;

// Probabilities of the network as the ONNX runtime computes them, made once
// by voice_reference.mjs beside this file (onnxruntime-node 1.22.0, the
// runtime of the npm packages that carry the network) on the same inputs.
const std::vector<float> kGoforward = {
        0.01776f, 0.00982f, 0.00527f, 0.00315f, 0.00273f, 0.00251f, 0.00197f, 0.02824f, 0.01136f, 0.00432f, 0.00191f,
        0.00139f, 0.00133f, 0.00149f, 0.00195f, 0.00542f, 0.92385f, 0.99261f, 0.99442f, 0.99410f, 0.99909f, 0.99908f,
        0.99852f, 0.99824f, 0.99904f, 0.99971f, 0.99934f, 0.99967f, 0.99970f, 0.99950f, 0.99956f, 0.99938f, 0.99915f,
        0.99947f, 0.99880f, 0.99784f, 0.99244f, 0.94611f, 0.80112f, 0.65989f, 0.81261f, 0.96041f, 0.99877f, 0.99956f,
        0.99933f, 0.99974f, 0.99964f, 0.99959f, 0.99956f, 0.99962f, 0.99969f, 0.99971f, 0.99963f, 0.99958f, 0.99966f,
        0.99924f, 0.99930f, 0.99905f, 0.99872f, 0.99904f, 0.99972f, 0.99983f, 0.99981f, 0.99958f, 0.99963f, 0.99950f,
        0.99750f, 0.88610f, 0.36258f, 0.07638f, 0.01915f, 0.01222f, 0.01510f, 0.01896f, 0.01508f, 0.00982f, 0.00824f,
        0.00914f, 0.01064f, 0.00654f, 0.00265f, 0.00182f, 0.00208f, 0.00167f, 0.00213f, 0.00175f, 0.00293f};
// 93 values: the music has 48000 samples, 48000 / 512 = 93.75, and the unfinished last chunk gets
// no probability.
const std::vector<float> kMusic = {
        0.05061f, 0.03419f, 0.09089f, 0.17489f, 0.06511f, 0.02340f, 0.01130f, 0.03255f, 0.00988f, 0.02514f, 0.01319f,
        0.00602f, 0.00159f, 0.00147f, 0.00048f, 0.00276f, 0.00482f, 0.00652f, 0.00608f, 0.00337f, 0.00100f, 0.00070f,
        0.00149f, 0.02496f, 0.01371f, 0.01640f, 0.01119f, 0.00364f, 0.00201f, 0.00144f, 0.00206f, 0.01701f, 0.02166f,
        0.01297f, 0.00959f, 0.00247f, 0.00202f, 0.00088f, 0.00246f, 0.03501f, 0.04551f, 0.01868f, 0.01841f, 0.00608f,
        0.00667f, 0.00194f, 0.01026f, 0.00725f, 0.01636f, 0.00780f, 0.00544f, 0.00106f, 0.00210f, 0.00086f, 0.00875f,
        0.00360f, 0.01197f, 0.00637f, 0.00180f, 0.00055f, 0.00099f, 0.00033f, 0.00800f, 0.00948f, 0.01378f, 0.00550f,
        0.00326f, 0.00111f, 0.00096f, 0.00091f, 0.00348f, 0.00235f, 0.00339f, 0.00524f, 0.00128f, 0.00045f, 0.00030f,
        0.00051f, 0.03207f, 0.02433f, 0.01132f, 0.00580f, 0.00147f, 0.00075f, 0.00078f, 0.00208f, 0.00346f, 0.00612f,
        0.00510f, 0.00179f, 0.00215f, 0.00057f, 0.00086f};

// ADD_FAILURE marks the test as failed but does not end it, so a caller must still return when the
// pointer is null.
std::shared_ptr<const VoiceModel> model() {
    auto m = VoiceModel::shipped();
    if (!m) ADD_FAILURE() << "the voice detector is not installed (scripts/setup puts it in place)";
    return m;
}

// Reads at most 48000 samples (3 s) and divides by 32768, which maps 16-bit values into [-1, 1).
// If the file cannot be opened, the first read fails and the result is empty.
std::vector<float> goforward() {
    std::ifstream in("/usr/share/pocketsphinx/test/data/goforward.raw", std::ios::binary);
    std::vector<float> out;
    std::int16_t s;
    while (out.size() < 48000 && in.read(reinterpret_cast<char*>(&s), 2)) out.push_back(float(s) / 32768.0f);
    return out;
}

// The reference script's music, the same formula.
std::vector<float> music() {
    std::vector<float> out(48000);
    const double chords[3][3] = {{220, 277.18, 329.63}, {196, 246.94, 293.66}, {174.61, 220, 261.63}};
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / 16000;
        double v = 0;
        // Whole seconds pick the chord: samples 0 to 15999 use the first, 16000 starts the second,
        // 32000 the third.
        for (double f : chords[std::size_t(t) % 3])
            for (int k = 1; k <= 4; ++k) v += std::sin(2 * std::numbers::pi * f * k * t) / (k * 8);
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Another width or
        // seed gives other noise, and the reference table no longer applies.
        seed = seed * 1664525u + 1013904223u;
        const double noise = seed / 4294967296.0 * 2 - 1;
        // A noise burst restarts every 4000 samples (0.25 s) and fades to about exp(-10) before
        // the next one.
        v += noise * 0.5 * std::exp(-double(i % 4000) / 16000 * 40);
        // The tones sum to at most about 0.78 and the noise to 0.5, so the scaled result stays
        // within about 0.39.
        out[i] = float(v * 0.3);
    }
    return out;
}

TEST(VoiceModel, hearsWhatTheOnnxRuntimeHearsInSpeechAndMusic) {
    auto m = model();
    if (!m) return;
    struct Case {
        const char* name;
        std::vector<float> samples;
        const std::vector<float>& expected;
    };
    for (const Case& c : {Case{"speech", goforward(), kGoforward}, Case{"music", music(), kMusic}}) {
        SCOPED_TRACE(c.name);
        VoiceDetector detector(m);
        detector.add(c.samples);
        const std::vector<float>& got = detector.probabilities();
        // The sizes must match before the loop indexes both vectors. A mismatch ends the whole
        // test, so the music is not tried after a failure in the speech.
        ASSERT_EQ(got.size(), c.expected.size());
        // The tolerance is absolute: a reference of 0.92385 accepts about 0.92185 to 0.92585.
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], c.expected[k], 2e-3) << "chunk " << k;
    }
}

TEST(VoiceModel, judgesTheSameWhateverPiecesTheSoundComesIn) {
    auto m = model();
    if (!m) return;
    const std::vector<float> sound = goforward();
    VoiceDetector whole(m), pieces(m);
    whole.add(sound);
    std::span<const float> rest(sound);
    // Sizes run 1, 4, 13, 40, 121, 364, 96, 289, 868 and so on, never above 997, so pieces end
    // inside chunks and some span more than one.
    for (std::size_t size = 1; !rest.empty(); size = size * 3 % 997 + 1) {
        const std::size_t n = std::min(size, rest.size());
        pieces.add(rest.first(n));
        rest = rest.subspan(n);
    }
    // Exact equality, with no tolerance: splitting the input must not change a single bit of the
    // arithmetic.
    EXPECT_EQ(whole.probabilities(), pieces.probabilities());
    EXPECT_EQ(whole.probabilities().size(), sound.size() / 512);
}

TEST(VoiceModel, refusesFilesThatAreNotTheNetwork) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("voice_model_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto shipped = shippedVoiceModel();
    ASSERT_TRUE(shipped);
    std::ifstream in(*shipped, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'}},
        {"cut short", std::vector<char>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.name) + ".onnx");
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the model opens it.
        std::ofstream(file, std::ios::binary).write(c.bytes.data(), std::streamsize(c.bytes.size()));
        try {
            VoiceModel model(file);
            ADD_FAILURE() << "loaded";
        } catch (const TovikError& e) {
            // The sentence carries only the file name, such as "empty.onnx", not its folder.
            EXPECT_STREQ(e.what(), ("Não deu para carregar o detector de voz " + file.filename().string()).c_str());
        }
    }
    // The whole file under another digest is refused before it is read.
    EXPECT_THROW(VoiceModel(*shipped, std::string(64, '0')), TovikError);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tovik::neural
