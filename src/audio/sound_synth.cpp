/*
 * Evaluates one formula per sample, shaping sine tones and pseudo-random noise with envelopes.
 * effect hashes the id into a seed, passes both to synthesize and keeps the result in a
 * process-wide map behind a mutex. The noise depends on the order and number of random draws, so
 * changing either changes how effects sound.
 */
#include "audio/sound_synth.h"

#include "compose/sound_effects.h"
#include "document/tovik_error.h"

#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>

namespace tovik::Sounds {

namespace {

// splitmix64: small, fast and the same on every platform (the standard
// library's distributions are not).
class EffectNoise {
public:
    explicit EffectNoise(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1].
    float unit() { return float(double(next() >> 40) / double((1ull << 24) - 1)); }
    float noise() { return unit() * 2.f - 1.f; }

private:
    std::uint64_t state_;
};

constexpr float kPi = 3.1415925f;
constexpr float kRate = float(kEffectRate);

float tone(float hz, float t) { return std::sin(float(2 * kPi * hz) * t); }

}  // namespace

std::uint64_t effectSeed(std::string_view id) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    // Bytes are taken as unsigned so a non-ASCII id hashes alike whether char is signed or not.
    for (unsigned char c : id) h = (h ^ c) * 0x100000001b3ull;
    return h;
}

std::vector<float> synthesize(std::string_view id, std::uint64_t seed) {
    const std::optional<Composer::SoundEffect> entry = Composer::sound(id);
    if (!entry) throw TovikError("Som desconhecido: " + std::string(id), "não há esse som embutido");
    const auto n = std::size_t(entry->length * kEffectRate);
    EffectNoise random(seed);
    std::array<float, 9> keys{};
    // Key strokes start 0.105 s apart, each up to 0.04 s late. With a 0.025 s burst a stroke ends
    // within 0.065 s of its slot, so strokes never overlap. The draws happen for every id: making
    // them for typing alone would shift the noise of the others.
    for (std::size_t j = 0; j < keys.size(); ++j) keys[j] = 0.105f * float(j) + random.unit() * 0.04f;

    std::vector<float> out(n);
    float K = 0, phi = 0;
    // Sweeps add up phase step by step, because tone multiplies its frequency by the whole elapsed
    // time and so suits only a constant pitch.
    auto advance = [&phi](float hz) { phi += 2 * kPi * hz / kRate; };
    for (std::size_t i = 0; i < n; ++i) {
        const float p = float(i) / float(n);
        const float t = float(i) / kRate;
        const float noise = random.noise();
        float v = 0;
        if (id == "vush" || id == "swipe") {
            const float s = std::sin(kPi * p), e = s * s;
            // A one-pole low-pass whose coefficient follows the envelope: for vush it opens from
            // 0.02 to 0.27 at the middle and closes again, so the noise brightens as it swells.
            K += (noise - K) * (id == "vush" ? 0.02f + 0.25f * e : 0.05f + 0.5f * e);
            v = 1.6f * e * K;
        } else if (id == "ding") {
            v = 0.3f * (tone(1760, t) + 0.4f * tone(2640, t)) * std::exp(-7 * p);
        } else if (id == "boom") {
            advance(62 - 30 * p);
            v = (0.9f * std::sin(phi) + 0.35f * noise * std::exp(-40 * p)) * std::exp(-3.5f * p);
        } else if (id == "riser") {
            advance(180 + 1500 * p * p);
            K += (noise - K) * 0.12f;
            // The swell is loudest near the end, so the last 3% fades out to avoid a click: p =
            // 0.985 gives about 0.5.
            const float g = p < 0.97f ? 1.f : (1 - p) / 0.03f;
            v = p * p * (0.3f * std::sin(phi) + 0.6f * K) * g;
        } else if (id == "click") {
            v = 0.6f * noise * std::exp(-320 * t);
        } else if (id == "camera") {
            const float c = t > 0.11f ? std::exp(-260 * (t - 0.11f)) : 0.f;
            v = 0.6f * noise * (std::exp(-320 * t) + c);
        } else if (id == "typing") {
            float sum = 0;
            for (float k : keys)
                if (k < t && t < k + 0.025f) sum += noise * std::exp(-380 * (t - k));
            v = 0.5f * sum;
        } else if (id == "notify") {
            v = t >= 0.18f ? 0.35f * tone(1320, t) * std::exp(-12 * (t - 0.18f))
                           : 0.35f * tone(880, t) * std::exp(-12 * t);
        } else if (id == "shimmer") {
            v = 0.07f * (tone(2093, t) + tone(2637, t) + tone(3136, t) + tone(4186, t)) * (0.5f + 0.5f * tone(12, t)) *
                std::sin(kPi * p);
        } else if (id == "tick") {
            v = 0.4f * tone(2000, t) * std::exp(-12 * p);
        } else {  // "pop"
            advance(1400 - 800 * p);
            v = 0.6f * std::sin(phi) * std::exp(-6 * p);
        }
        out[i] = v;
    }
    return out;
}

std::shared_ptr<const std::vector<float>> effect(std::string_view id) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const std::vector<float>>, std::less<>> made;
    // Held during synthesis too, so threads asking for the same new id make it once. An unknown id
    // throws before emplace and leaves no entry.
    std::lock_guard hold(lock);
    if (auto it = made.find(id); it != made.end()) return it->second;
    auto samples = std::make_shared<const std::vector<float>>(synthesize(id, effectSeed(id)));
    made.emplace(std::string(id), samples);
    return samples;
}

}  // namespace tovik::Sounds
