#pragma once
// The sound lanes of a build: the music with its swells in the pauses, the
// automatic sound effects, the sound overlays spread over lanes, and the
// sound of media overlays lowered under speech. Each adds audio tracks to
// the composition and returns their gains. Also the speech ranges of the
// built voice track that the media sound ducks under.
#include "compose/services.h"

#include <memory>
#include <utility>
#include <vector>

namespace tovik::Sounds {

// A gain that moves from `from` at `t0` to `to` at `t1` (timeline seconds).
struct DuckRamp {
    double t0 = 0, t1 = 0, from = 0, to = 0;
    friend bool operator==(const DuckRamp&, const DuckRamp&) = default;
};

// The swells of music in the pauses of `speech` (ascending closed ranges)
// longer than one second, up to `until`: `low` under speech, `high` in the
// pauses, 0.3 s to rise and to fall. A pause at the very start is a marker
// (0, 0.001, high, high): the music starts high.
std::vector<DuckRamp> duckRamps(const std::vector<std::pair<double, double>>& speech, double until, double low,
                                double high);

// The caption spans the music ducks under: captions less than 1.0 s apart
// make one span.
std::vector<std::pair<double, double>> captionSpans(const Project& project);

class SoundTracks : public Composer::SoundLanes {
public:
    // Files are probed with `probe` (local files through platform/media when absent).
    explicit SoundTracks(std::shared_ptr<const Composer::MediaProbe> probe = nullptr);

    // Throws TovikError "A música não tem áudio" for a music file without
    // sound or 0.1 s or shorter, and the probe's error for one that does not open.
    std::optional<Composer::AudioMixInput> music(const Project& project, Composer::Composition& composition,
                                                 double total) override;
    std::optional<Composer::AudioMixInput> effects(const Project& project, Composer::Composition& composition,
                                                   double total) override;
    // Throws TovikError "Som desconhecido: " + id for a sound the table lacks.
    std::vector<Composer::AudioMixInput> soundLayer(const Project& project, Composer::Composition& composition,
                                                    double total) override;
    std::vector<Composer::AudioMixInput> mediaSound(const Project& project, Composer::Composition& composition,
                                                    double total,
                                                    const std::vector<std::pair<double, double>>& speech) override;

private:
    std::shared_ptr<const Composer::MediaProbe> probe_;
};

// The speech of the voice track as built: its 20 ms levels (read at 16 kHz
// mono), split by pauses of 0.35 s or more, padded by 0.15 s. Nothing when
// the track cannot be read.
class VoiceSpeech : public Composer::SpeechRanges {
public:
    std::optional<std::vector<std::pair<double, double>>> speech(const Composer::Composition& composition,
                                                                 int voiceTrack) override;
};

// Every standard service with the real sound lanes, speech ranges and voice
// treatment: what the editor builds and exports with.
Composer::Services services();

}  // namespace tovik::Sounds
