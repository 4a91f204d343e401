#pragma once
// Pure work on audio level series: one level in dB per 20 ms window, index n
// covering n × 0.02 s to (n + 1) × 0.02 s of its file. The speech engine
// measures the series; the document and the engines read them.
#include <utility>
#include <vector>

namespace tovik::Silence {

// Length of one level window in seconds.
inline constexpr double window = 0.02;

// One file's sound as the pause cut reads it, per level window: the level in
// dB and the voice detector's probability that a voice is heard there (empty
// when no detector ran; shorter than the levels only by its last chunk).
struct Sound {
    Sound() = default;
    // A sound measured without the detector converts from its levels.
    Sound(std::vector<float> levels, std::vector<float> voice = {})
        : levels(std::move(levels)), voice(std::move(voice)) {}
    std::vector<float> levels;
    std::vector<float> voice;
};

// Spans of a file, in its seconds, where a recogniser heard a word.
using Heard = std::vector<std::pair<double, double>>;

// The adaptive silence level in dB of a series: 14 dB over its quiet tenth or
// 16 dB under its loud tenth, whichever is higher, kept within −50 to −28.
// −28 for an empty series; NaN levels are left out.
float threshold(const std::vector<float>& levels);

// Per window, whether it holds speech, judged against the noise floor around
// it (the quiet tenth of the 3 s about it) rather than one level for the whole
// series, so a floor that changes, a hum or a music bed does not hide the quiet
// parts of speech. Speech is a stretch that rises well over the floor somewhere
// and reaches out, on both sides, for as long as its level stays above the
// floor (a soft onset, a fading last syllable). Where the floor is too high to
// see a fading edge through (music), the stretch reaches a little further.
// Over a stretch with no contrast at all (a steady tone, silence) a window is
// speech when it reaches `threshold`. NaN reads as digital silence.
//
//   levels  ▁▁▂▅▇▇▆▇▅▃▂▁▁▁▁
//   voiced    ^^^^^^^^^^^      (from where it leaves the floor to where it returns)
std::vector<bool> voiced(const std::vector<float>& levels);

// Per window, whether it may hold a voice by any of three signals: the level
// (`voiced` above), the detector (its probability reaches 0.5 and the run
// lasts while it stays above 0.35) and the words heard (a word counts where
// the detector or the level gives it some support, as a recogniser also hears
// words in music). Each run of voice then follows the level down at its edges
// for as long as the sound stays over the floor nearby. A pause is what none
// of them holds.
std::vector<bool> voiced(const Sound& sound, const Heard& heard = {});

}  // namespace tovik::Silence
