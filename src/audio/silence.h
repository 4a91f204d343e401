#pragma once
// Audio measurement: the loudness of a sound per 20 ms, the stretches of it
// that hold speech, and the onsets ("beats") of music. The pure parts work on
// sample and level lists; `levels` and `beats` read a file's first audio
// track through the media layer, one chunk at a time for levels (only the
// levels stay in memory) and whole for beats.
//
// Level k covers [0.02·k, 0.02·(k+1)) s of the file's audio and is
// 10·log10(mean square + 1e-10) dB of 320 mono samples at 16 kHz: −100 for
// digital silence, 0 for a full-scale square wave. An unfinished last
// window has no level.
#include "document/silence_levels.h"

#include <atomic>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace tovik::neural {
class VoiceDetector;
}

namespace tovik::Silence {

// Windows a level meter on the speech band takes to settle.
inline constexpr int settleWindows = 5;
// Samples per level window at `levelRate`.
inline constexpr int levelRate = 16000;
inline constexpr int windowSamples = 320;
// The rate music is read at for beats.
inline constexpr int beatRate = 11025;

// Turns a stream of 16 kHz mono samples into levels, carrying the window
// in progress across chunks. With `speechBand` it measures only the sound
// above 200 Hz (a fourth-order high-pass), where speech is heard and a mains
// hum, rumble or the bass of a music bed are not; its first few windows hold
// the filter's settling.
class LevelMeter {
public:
    explicit LevelMeter(bool speechBand = false) : speechBand_(speechBand) {}
    // The samples also go to `detector` (before the speech band's filter).
    void hear(neural::VoiceDetector* detector) noexcept { detector_ = detector; }
    void add(std::span<const float> samples);
    const std::vector<float>& levels() const noexcept { return levels_; }
    std::vector<float> take() { return std::move(levels_); }

private:
    float sum_ = 0;  // single precision, as the levels are defined
    int count_ = 0;
    bool speechBand_;
    neural::VoiceDetector* detector_ = nullptr;
    double band_[2][4] = {};  // per section: the last two inputs and outputs
    std::vector<float> levels_;
};

// The speech-band levels (`LevelMeter(true)`) of the first audio track of
// `file`. Throws TovikError "O vídeo
// não tem áudio", "Não deu para ler o áudio", the media layer's opening
// error unchanged, or "Medição cancelada." once `cancel` is set.
std::vector<float> levels(const std::filesystem::path& file, const std::atomic<bool>* cancel = nullptr);

// The same levels with the voice detector's judgement of each window (the
// greatest probability of the 32 ms chunks it overlaps), read in the same
// pass. Without the shipped detector (not installed) `voice` stays empty
// and the cut rests on the other signals.
Sound sound(const std::filesystem::path& file, const std::atomic<bool>* cancel = nullptr);

// The closed ranges [start, end] in seconds that hold speech: runs of windows
// that are not `voiced` lasting at least `minSilence` seconds split it, and
// each range keeps `pad` seconds of the pause beyond each edge. Ranges
// are ordered and apart: with a pad above half a pause two neighbours would
// overlap and are merged into one, and a pad above `minSilence` may reach
// below 0 or past the end.
//
//   levels  ▇▇▇▇▇▁▁▁▁▁▁▁▇▇▇▇      (pause ≥ minSilence)
//   ranges  [0 ····· a+pad]
//                  [b−pad ··· total]
std::vector<std::pair<double, double>> speech(const std::vector<float>& levels, double minSilence, double pad);
// The same from every signal of a recording: its levels, the voice
// detector's judgement and the words heard (`voiced(sound, heard)`).
std::vector<std::pair<double, double>> speech(const Sound& sound, double minSilence, double pad, const Heard& heard = {});

// Onset times in seconds of mono `samples` at `rate`: frames of 512 samples
// every 256, the rise of their log energy over the previous frame, peaks
// above 1.8 × the local mean + 0.05 that are the largest within three frames,
// at least 0.25 s apart. Frame 0 is never an onset.
std::vector<double> onsets(std::span<const float> samples, double rate);

struct Beats {
    std::vector<double> beats;  // increasing, ≥ 0.25 s apart
    double length = 0;          // seconds of audio read
};

// The onsets of the whole first audio track of `file` read at 11,025 Hz.
// Throws TovikError "A música não tem áudio", "Não deu para ler a música",
// the media layer's opening error unchanged, or "Medição cancelada.".
Beats beats(const std::filesystem::path& file, const std::atomic<bool>* cancel = nullptr);

}  // namespace tovik::Silence
