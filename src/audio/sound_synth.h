#pragma once
// The built-in sound effects (compose/sound_effects.h), computed from their
// recipes of tones, filtered noise and envelopes: 48 kHz mono, length × 48,000
// samples cut to a whole number. Made in memory every time they are needed;
// the noise comes from a generator seeded by the effect's id, so an effect
// sounds the same in every build and every export.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tovik::Sounds {

inline constexpr int kEffectRate = 48000;

// The samples of effect `id` with the noise of `seed`. Throws TovikError
// "Som desconhecido: " + id for an id the table lacks (compared exactly).
std::vector<float> synthesize(std::string_view id, std::uint64_t seed);

// The seed every build uses for `id`.
std::uint64_t effectSeed(std::string_view id);

// The effect's samples, made once per process and shared (read-only).
std::shared_ptr<const std::vector<float>> effect(std::string_view id);

}  // namespace tovik::Sounds
