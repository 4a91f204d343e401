#pragma once
// The sound of a Built: every audio track read from its sources (sped-up and
// slowed-down stretches keep their pitch), weighted by the mix's gains and
// summed, as interleaved float PCM. Reads run forward from a position; each
// track keeps its source reader open between reads, so export pulls the mix
// in small steps at the cost of one decode of each source.
#include "compose/built.h"
#include "platform/media/audio_reader.h"

#include <memory>
#include <optional>
#include <vector>

namespace tovik::Composer {

class AudioMixdown {
public:
    // `onlyTrack`: the sound of that one audio track, ungained by the others.
    explicit AudioMixdown(const Built& built, media::AudioFormat format = {48000, 2},
                          std::optional<int> onlyTrack = std::nullopt);
    ~AudioMixdown();

    // The next read starts at composition tick `t`.
    void seek(Ticks t);
    // The next `frames` frames of the mix; past the end of every track, silence.
    std::vector<float> read(std::size_t frames);

private:
    struct TrackPlayer;
    const Built& built_;
    media::AudioFormat format_;
    std::int64_t position_ = 0;  // in frames
    std::vector<std::unique_ptr<TrackPlayer>> players_;
};

}  // namespace tovik::Composer
